// SPDX-License-Identifier: GPL-3.0-or-later
#include "verify/disc_info.h"

#include <dvdread/dvd_reader.h>
#include <dvdread/ifo_read.h>
#include <dvdread/nav_read.h>

#include <algorithm>
#include <cstdint>

#include "verify/dvdread_handles.h"

namespace tavrel::verify {
namespace {

// Turns the tables of a DVD folder into a plain description. The manager's information file gives
// the number of titlesets and the list of titles; each titleset's own file then gives its streams,
// menus and chapters, and its VOBs are read only for the button counts. Numbers in the tables
// count from 1 while the arrays start at 0, so an index is checked against its table and then
// lowered by one. A titleset or title that cannot be followed stays in the result with a mark.
int bcd(uint8_t value) { return (value >> 4) * 10 + (value & 0x0F); }

// With the frames: a 9.0 s song's cell may say 8 s and 29 frames.
double seconds(const dvd_time_t& time) {
    // The top two bits of frame_u give the rate, 1 for 25 and 3 for 30 frames a second; with other
    // values the frames are left out. 0xE9 has rate 3 and BCD 29, so with 8 seconds the result is
    // about 8.97.
    const int rate = (time.frame_u >> 6) == 1 ? 25 : (time.frame_u >> 6) == 3 ? 30 : 0;
    const double frames = rate ? double(bcd(time.frame_u & 0x3F)) / rate : 0.0;
    return bcd(time.hour) * 3600 + bcd(time.minute) * 60 + bcd(time.second) + frames;
}

const char* audioFormatName(int format) {
    switch (format) {
        case 0:
            return "AC-3";
        case 2:
            return "MPEG-1 audio";
        case 3:
            return "MPEG-2 audio";
        case 4:
            return "LPCM";
        case 6:
            return "DTS";
        default:
            return "unknown audio";
    }
}

// Keeps apart a sector that has no navigation pack, or cannot be read (-1), and a pack that shows
// no buttons (0).
int buttonsAt(dvd_file_t* file, uint32_t sector) {
    if (!file) return kNoNavigationPack;
    unsigned char block[DVD_VIDEO_LB_LEN];
    if (DVDReadBlocks(file, static_cast<int>(sector), 1, block) != 1) return kNoNavigationPack;
    // Pack header, system header, then the PCI packet: 00 00 01 BF, length, substream 0.
    if (block[38] != 0 || block[39] != 0 || block[40] != 1 || block[41] != 0xBF || block[44] != 0)
        return kNoNavigationPack;
    pci_t pci;
    // The PCI data starts right after the substream byte at 44.
    navRead_PCI(&pci, block + 45);
    return (pci.hli.hl_gi.hli_ss & 3) ? (pci.hli.hl_gi.btn_ns & 0x3F) : 0;
}

void readMenus(ifo_handle_t* vts, dvd_file_t* menuVobs, TitlesetInfo& titleset) {
    const pgci_ut_t* unit = vts->pgci_ut;
    titleset.hasMenuTable = unit && unit->nr_of_lus > 0;
    if (!titleset.hasMenuTable) return;
    for (int l = 0; l < unit->nr_of_lus; ++l) {
        const pgci_lu_t& language = unit->lu[l];
        const pgcit_t* table = language.pgcit;
        if (!table) continue;
        MenuLanguageInfo& info = titleset.menuLanguages.emplace_back();
        // The code holds two letters in one number: 0x656E gives "en".
        info.code = {static_cast<char>(language.lang_code >> 8 & 0xFF),
                     static_cast<char>(language.lang_code & 0xFF)};
        info.menuCount = table->nr_of_pgci_srp;
        for (int m = 0; m < table->nr_of_pgci_srp; ++m) {
            const pgci_srp_t& entry = table->pgci_srp[m];
            const pgc_t* pgc = entry.pgc;
            if (!pgc) continue;
            MenuInfo& menu = info.menus.emplace_back();
            menu.number = m + 1;
            // The high bit marks an entry menu and the low four bits its kind, so 0x83 is the root
            // menu.
            menu.root = (entry.entry_id & 0x80) && (entry.entry_id & 0x0F) == 3;
            menu.cells = pgc->nr_of_cells;
            if (pgc->nr_of_cells > 0 && pgc->cell_playback) {
                // Only the first sector of the first cell is looked at, so buttons that start
                // later in the menu are not counted.
                menu.buttons = buttonsAt(menuVobs, pgc->cell_playback[0].first_sector);
                // A still time of 255 means without end; smaller values run out by themselves.
                menu.still = pgc->cell_playback[0].still_time == 255;
            }
        }
    }
}

// Follows a title from the manager's entry to its number in the titleset, from there to its list
// of chapters, and from each chapter to a program chain and a program in it. A break before the
// first chain ends the title with a reason in found; a break in a single chapter only leaves that
// chapter out.
TitleInfo readTitle(int number, const title_info_t& info, ifo_handle_t* vts,
                    dvd_file_t* titleVobs) {
    TitleInfo title;
    title.number = number;
    const vts_ptt_srpt_t* ptts = vts->vts_ptt_srpt;
    const pgcit_t* titles = vts->vts_pgcit;
    if (!ptts || !titles || info.vts_ttn < 1 || info.vts_ttn > ptts->nr_of_srpts) {
        title.found = TitleInfo::Found::NotInTitleset;
        return title;
    }
    const ttu_t& unit = ptts->title[info.vts_ttn - 1];
    if (unit.nr_of_ptts < 1 || unit.ptt[0].pgcn < 1 || unit.ptt[0].pgcn > titles->nr_of_pgci_srp) {
        title.found = TitleInfo::Found::NoChapters;
        return title;
    }
    const pgc_t* pgc = titles->pgci_srp[unit.ptt[0].pgcn - 1].pgc;
    if (!pgc) {
        title.found = TitleInfo::Found::NoProgramChain;
        return title;
    }
    // This count comes from the manager, while the loop below runs over the titleset's own list,
    // so chapters may hold a different number.
    title.chapterCount = info.nr_of_ptts;
    title.seconds = seconds(pgc->playback_time);
    for (int c = 0; c < unit.nr_of_ptts; ++c) {
        const ptt_info_t& ptt = unit.ptt[c];
        if (ptt.pgcn < 1 || ptt.pgcn > titles->nr_of_pgci_srp) continue;
        const pgc_t* chapterPgc = titles->pgci_srp[ptt.pgcn - 1].pgc;
        if (!chapterPgc || ptt.pgn < 1 || ptt.pgn > chapterPgc->nr_of_programs ||
            !chapterPgc->program_map || !chapterPgc->cell_playback)
            continue;
        // The program map holds the first cell of each program, so a program ends where the next
        // begins, and the last one ends after the last cell. With a map of 1, 3 and four cells,
        // program 1 has cells 1 and 2 and program 2 has cells 3 and 4.
        const int firstCell = chapterPgc->program_map[ptt.pgn - 1];
        const int endCell = ptt.pgn < chapterPgc->nr_of_programs ? chapterPgc->program_map[ptt.pgn]
                                                                 : chapterPgc->nr_of_cells + 1;
        if (firstCell < 1 || endCell > chapterPgc->nr_of_cells + 1 || firstCell >= endCell)
            continue;
        // The button count starts at -1, rises to 0 once a cell has a navigation pack, and the
        // search stops at the first cell that shows buttons.
        ChapterInfo& chapter = title.chapters.emplace_back();
        chapter.number = c + 1;
        for (int cell = firstCell; cell < endCell; ++cell)
            chapter.seconds += seconds(chapterPgc->cell_playback[cell - 1].playback_time);
        // A song's page may show its buttons from its second cell on.
        for (int cell = firstCell; cell < endCell && chapter.buttons <= 0; ++cell)
            chapter.buttons =
                std::max(chapter.buttons,
                         buttonsAt(titleVobs, chapterPgc->cell_playback[cell - 1].first_sector));
    }
    return title;
}

}  // namespace

std::optional<DiscInfo> readDiscInfo(const std::string& folder) {
    // Declared before the handles opened from it, so it is destroyed after them.
    Disc dvd = openDiscQuietly(folder);
    Ifo vmg(dvd ? ifoOpen(dvd.get(), 0) : nullptr);
    if (!vmg || !vmg->vmgi_mat || !vmg->tt_srpt) return std::nullopt;
    DiscInfo disc;
    const tt_srpt_t* titles = vmg->tt_srpt;
    disc.titlesetCount = vmg->vmgi_mat->vmg_nr_of_title_sets;
    disc.titleCount = titles->nr_of_srpts;
    disc.managerMenus = vmg->pgci_ut && vmg->pgci_ut->nr_of_lus > 0;
    for (int t = 1; t <= disc.titlesetCount && t <= 99; ++t) {
        TitlesetInfo& titleset = disc.titlesets.emplace_back();
        // Set before the file is opened, so a titleset that cannot be read is still listed under
        // its number.
        titleset.number = t;
        Ifo vts(ifoOpen(dvd.get(), t));
        if (!vts || !vts->vtsi_mat) continue;
        titleset.readable = true;
        const vtsi_mat_t* mat = vts->vtsi_mat;
        titleset.pal = mat->vts_video_attr.video_format == 1;
        titleset.wide = mat->vts_video_attr.display_aspect_ratio == 3;
        // The table has room for 8 streams, whatever count the file states.
        for (int a = 0; a < mat->nr_of_vts_audio_streams && a < 8; ++a) {
            const audio_attr_t& audio = mat->vts_audio_attr[a];
            // DVD-Video's quantisation codes: 16, 20 and 24 bits (LPCM only).
            const int bits = audio.audio_format == 4 ? 16 + 4 * std::min<int>(audio.quantization, 2)
                                                     : 0;
            // The channel count is stored less one, so 1 means stereo.
            titleset.audio.push_back({audioFormatName(audio.audio_format),
                                      audio.sample_frequency == 1 ? 96000 : 48000, bits,
                                      audio.channels + 1});
        }
        VobFile menuVobs(DVDOpenFile(dvd.get(), t, DVD_READ_MENU_VOBS));
        VobFile titleVobs(DVDOpenFile(dvd.get(), t, DVD_READ_TITLE_VOBS));
        readMenus(vts.get(), menuVobs.get(), titleset);
        // The manager lists the titles of the whole disc in one table; n + 1 is the number on the
        // disc, and the titleset number picks out those that belong here.
        for (int n = 0; n < titles->nr_of_srpts; ++n) {
            const title_info_t& info = titles->title[n];
            if (info.title_set_nr == t)
                titleset.titles.push_back(readTitle(n + 1, info, vts.get(), titleVobs.get()));
        }
    }
    return disc;
}

}  // namespace tavrel::verify
