// SPDX-License-Identifier: GPL-3.0-or-later
#include "verify/player_rules.h"

#include <dvdread/nav_read.h>

#include <cstdint>
#include <cstdio>

#include "verify/dvdread_handles.h"

namespace tavrel::verify {
namespace {

// Reads a disc's information files and NAV packs through libdvdread and collects the places where
// playback times or video attributes disagree or a VOBU is too short. checkPlayerRules() compares
// the attributes while it opens each titleset and gathers the menu and title domains into a list,
// then runs the time and length checks over that list. The domains only borrow pointers into the
// open information files, so those handles must stay open until the last check is done.
constexpr int kPciStartByte = 45;

// Text beyond 255 characters is cut. The values pass through C varargs, so a std::string has to
// come in as c_str().
std::string format(const char* pattern, auto... values) {
    char text[256];
    std::snprintf(text, sizeof text, pattern, values...);
    return text;
}

// One menu or title domain: its PGCs, its VOBUs and where its VOBs are read from.
struct Domain {
    std::string where;  // "titleset 1 titles", "titleset 1 menus", "manager menus"
    int titleNumber = 0;
    dvd_read_domain_t files = DVD_READ_TITLE_VOBS;
    std::vector<const pgc_t*> pgcs;
    const vobu_admap_t* vobus = nullptr;
};

void addPgcs(Domain& domain, const pgcit_t* table) {
    if (!table) return;
    for (int i = 0; i < table->nr_of_pgci_srp; ++i)
        if (table->pgci_srp[i].pgc) domain.pgcs.push_back(table->pgci_srp[i].pgc);
}

// The language units share one list, so positions in it run on from one unit to the next.
void addMenuPgcs(Domain& domain, const pgci_ut_t* units) {
    if (!units) return;
    for (int i = 0; i < units->nr_of_lus; ++i) addPgcs(domain, units->lu[i].pgcit);
}

int bcdValue(uint8_t byte) { return (byte >> 4) * 10 + (byte & 0x0F); }

// Whole frames of a BCD playback time; its frame byte's top bits give 30 (11) or 25 (01) a
// second.
long long framesOf(const dvd_time_t& time) {
    // Anything but 01 counts as 30 a second. 00:01:02 with frame byte 0xD2 has top bits 11 and BCD
    // frames 12, so 62 * 30 + 12 = 1872.
    const int perSecond = (time.frame_u >> 6) == 1 ? 25 : 30;
    const long long seconds =
        bcdValue(time.hour) * 3600LL + bcdValue(time.minute) * 60 + bcdValue(time.second);
    return seconds * perSecond + bcdValue(time.frame_u & 0x3F);
}

void checkPgcTimes(const Domain& domain, std::vector<WalkProblem>& problems) {
    for (std::size_t i = 0; i < domain.pgcs.size(); ++i) {
        const pgc_t& pgc = *domain.pgcs[i];
        if (!pgc.cell_playback || pgc.nr_of_cells == 0) continue;
        long long cells = 0;
        for (int c = 0; c < pgc.nr_of_cells; ++c)
            cells += framesOf(pgc.cell_playback[c].playback_time);
        const long long whole = framesOf(pgc.playback_time);
        // Both sides are whole frames, so there is no tolerance: a single frame of difference is
        // reported.
        if (whole != cells)
            problems.push_back({format("%s, PGC %zu", domain.where.c_str(), i + 1),
                                format("playback time of %lld frames, its %d cells add up to %lld",
                                       whole, int(pgc.nr_of_cells), cells)});
    }
}

std::string describe(const video_attr_t& video) {
    static const char* const kWidths[] = {"720", "704", "352", "352"};
    const bool pal = video.video_format == 1;
    // Only picture size 3 has half the lines: 288 for PAL and 240 for NTSC, against 576 and 480
    // for the others.
    const int height = (video.picture_size == 3 ? 1 : 2) * (pal ? 288 : 240);
    return format("MPEG-%d %s %sx%d %s", video.mpeg_version + 1, pal ? "PAL" : "NTSC",
                  kWidths[video.picture_size & 3], height,
                  video.display_aspect_ratio == 3 ? "16:9" : "4:3");
}

bool sameLook(const video_attr_t& a, const video_attr_t& b) {
    return a.mpeg_version == b.mpeg_version && a.video_format == b.video_format &&
           a.picture_size == b.picture_size && a.display_aspect_ratio == b.display_aspect_ratio;
}

void checkVideoAttributes(const std::string& where, const video_attr_t& block,
                          const video_attr_t& titles, std::vector<WalkProblem>& problems) {
    if (!sameLook(block, titles))
        problems.push_back({where, "video attributes say " + describe(block) + ", the titles are " +
                                       describe(titles)});
}

struct Vobu {
    uint32_t sector = 0;
    // Signed and wider than the 32-bit times they are filled from, so a VOBU that ends before it
    // starts gets a negative length instead of a huge one.
    int64_t start = 0, end = 0;
    int vob = 0, cell = 0;
};

void checkVobuLengths(dvd_reader_t* dvd, const Domain& domain, std::vector<WalkProblem>& problems) {
    if (!domain.vobus || domain.vobus->last_byte < VOBU_ADMAP_SIZE) return;
    // last_byte is the offset of the table's last byte, hence the + 1. Two 4-byte sectors give
    // last_byte = VOBU_ADMAP_SIZE + 7, and 8 / 4 = 2.
    const std::size_t count = (domain.vobus->last_byte + 1 - VOBU_ADMAP_SIZE) / 4;
    VobFile file(DVDOpenFile(dvd, domain.titleNumber, domain.files));
    if (!file) {
        problems.push_back({domain.where, "cannot open its VOBs"});
        return;
    }
    std::vector<Vobu> vobus;
    unsigned char pack[DVD_VIDEO_LB_LEN];
    for (std::size_t i = 0; i < count; ++i) {
        const uint32_t sector = domain.vobus->vobu_start_sectors[i];
        // A failed read and a pack without the start code 00 00 01 BF count alike. Either one ends
        // the check of this domain before any length is judged.
        if (DVDReadBlocks(file.get(), static_cast<int>(sector), 1, pack) != 1 || pack[38] != 0 ||
            pack[39] != 0 || pack[40] != 1 || pack[41] != 0xBF) {
            problems.push_back({domain.where, format("no NAV pack at sector %u", sector)});
            return;
        }
        pci_t pci;
        dsi_t dsi;
        // The start code at byte 38 takes 4 bytes, the packet length 2 and the substream number 1,
        // so the PCI data begin at 38 + 7 = 45.
        navRead_PCI(&pci, pack + kPciStartByte);
        navRead_DSI(&dsi, pack + DSI_START_BYTE);
        vobus.push_back({sector, pci.pci_gi.vobu_s_ptm, pci.pci_gi.vobu_e_ptm,
                         dsi.dsi_gi.vobu_vob_idn, dsi.dsi_gi.vobu_c_idn});
    }
    // Each round takes one run of neighbouring VOBUs with the same VOB and cell number, from first
    // to last inclusive.
    for (std::size_t first = 0; first < vobus.size();) {
        std::size_t last = first;
        while (last + 1 < vobus.size() && vobus[last + 1].vob == vobus[first].vob &&
               vobus[last + 1].cell == vobus[first].cell)
            ++last;
        const int64_t cellLength = vobus[last].end - vobus[first].start;
        // A cell shorter than the minimum as a whole cannot hold a long enough VOBU, so it is
        // passed over. A VOBU of 0.2 s is reported in a cell of 1 s, but not when it is the entire
        // cell.
        for (std::size_t v = first; v <= last && cellLength >= kShortestVobuTicks; ++v) {
            const int64_t length = vobus[v].end - vobus[v].start;
            if (length < kShortestVobuTicks)
                problems.push_back(
                    {format("%s, VOB %d, cell %d", domain.where.c_str(), vobus[v].vob,
                            vobus[v].cell),
                     format("the VOBU at sector %u lasts %.3f s, less than 0.4 s in a cell of "
                            "%.3f s",
                            vobus[v].sector, length / 90000.0, cellLength / 90000.0)});
        }
        first = last + 1;
    }
}

}  // namespace

std::vector<WalkProblem> checkPlayerRules(const std::string& disc) {
    std::vector<WalkProblem> problems;
    const Disc dvd = openDiscQuietly(disc);
    // A disc or manager file that does not open gives an empty list, the same result as a disc
    // without problems.
    if (!dvd) return problems;
    Ifo manager(ifoOpen(dvd.get(), 0));
    if (!manager || !manager->vmgi_mat) return problems;

    std::vector<Domain> domains;
    Domain managerMenus{"manager menus", 0, DVD_READ_MENU_VOBS, {}, manager->menu_vobu_admap};
    addMenuPgcs(managerMenus, manager->pgci_ut);
    domains.push_back(managerMenus);

    // Keeps the titleset files open for the pointers in domains. Declared after dvd, they are also
    // closed before the disc is.
    std::vector<Ifo> titlesets;
    for (int n = 1; n <= manager->vmgi_mat->vmg_nr_of_title_sets; ++n) {
        Ifo titleset(ifoOpen(dvd.get(), n));
        if (!titleset || !titleset->vtsi_mat) continue;
        const video_attr_t& titles = titleset->vtsi_mat->vts_video_attr;
        const std::string name = format("titleset %d", n);
        // The manager menus are compared with the first titleset's titles only.
        if (n == 1)
            checkVideoAttributes("VIDEO_TS.IFO, manager menus", manager->vmgi_mat->vmgm_video_attr,
                                 titles, problems);
        checkVideoAttributes(format("VTS_%02d_0.IFO, titleset menus", n),
                             titleset->vtsi_mat->vtsm_video_attr, titles, problems);
        Domain menus{name + " menus", n, DVD_READ_MENU_VOBS, {}, titleset->menu_vobu_admap};
        addMenuPgcs(menus, titleset->pgci_ut);
        Domain titleDomain{name + " titles", n, DVD_READ_TITLE_VOBS, {}, titleset->vts_vobu_admap};
        addPgcs(titleDomain, titleset->vts_pgcit);
        domains.push_back(menus);
        domains.push_back(titleDomain);
        // Moving the handle leaves the file's data at the same address, so the pointers already
        // stored in domains stay valid. titleset itself is empty afterwards, so this comes last.
        titlesets.push_back(std::move(titleset));
    }
    for (const Domain& domain : domains) {
        checkPgcTimes(domain, problems);
        checkVobuLengths(dvd.get(), domain, problems);
    }
    return problems;
}

}  // namespace tavrel::verify
