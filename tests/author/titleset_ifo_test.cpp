// SPDX-License-Identifier: GPL-3.0-or-later
#include "author/titleset_ifo.h"

#include <dvdread/dvd_reader.h>
#include <dvdread/ifo_read.h>
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <memory>
#include <set>

#include "author/byte_writer.h"
#include "author/cell_numbering.h"
#include "author/ifo_tables.h"
#include "author/vob_scanner.h"
#include "author/vobu_fixer.h"
#include "base/fatal_error.h"
#include "disc_media.h"
#include "support/file_size_limit.h"
#include "support/log_capture.h"
#include "support/process.h"
#include "support/temp_folder.h"

using namespace tavrel::author;
using namespace tavrel::testing;

namespace {

std::uint32_t be32(const std::string& bytes, std::size_t at) {
    return readBe32(reinterpret_cast<const std::uint8_t*>(bytes.data()) + at);
}

// Sectors of the NAV packs of a program stream file, found from the pack layout alone.
std::vector<std::uint32_t> navSectors(const std::string& path) {
    const std::string bytes = readFile(path);
    std::vector<std::uint32_t> found;
    for (std::size_t at = 0; at + tavrel::base::kSectorBytes <= bytes.size();
         at += tavrel::base::kSectorBytes) {
        const auto* p = reinterpret_cast<const std::uint8_t*>(bytes.data() + at);
        if (readBe32(p) == 0x1BA && readBe32(p + 14) == 0x1BB && readBe32(p + 38) == 0x1BF &&
            readBe32(p + 1024) == 0x1BF)
            found.push_back(static_cast<std::uint32_t>(at / tavrel::base::kSectorBytes));
    }
    return found;
}

double seconds(const dvd_time_t& t) {
    auto bcd = [](int v) { return (v >> 4) * 10 + (v & 15); };
    const double fps = (t.frame_u >> 6) == 3 ? 30000.0 / 1001.0 : 25.0;
    return bcd(t.hour) * 3600 + bcd(t.minute) * 60 + bcd(t.second) + bcd(t.frame_u & 0x3F) / fps;
}

double probeDuration(const std::string& path) {
    const ProcessResult probe = runProcess(
        {"ffprobe", "-v", "error", "-show_entries", "format=duration", "-of", "csv=p=0", path});
    EXPECT_EQ(probe.exitStatus, 0) << probe.errors;
    return probe.output.empty() ? 0 : std::stod(probe.output);
}

std::unique_ptr<Source> wholeVob(const std::string& file, bool withButton) {
    auto source = std::make_unique<Source>();
    source->fileName = file;
    source->cells.push_back(CellDescription{});
    if (withButton) addButton(*source, ButtonDescription{});
    return source;
}

struct Titleset {
    MenuGroup menus;
    PgcGroup titles{DomainKind::Titles};
};

// Two titles as the pipeline makes them (title 1: two songs, title 2: one song, each song VOB
// with its own button), plus one still menu PGC carrying root.
void describe(Titleset& ts, const DiscMedia& media) {
    for (int songs : {2, 1}) {
        Pgc& pgc = *ts.titles.pgcs.emplace_back(std::make_unique<Pgc>());
        for (int i = 0; i < songs; ++i) pgc.sources.push_back(wholeVob(media.songVob, true));
        pgc.postCommands.push_back({0x30, 0x02, 0, 0, 0, 1, 0, 0});
    }
    auto group = std::make_unique<PgcGroup>(DomainKind::TitlesetMenus);
    Pgc& menu = *group->pgcs.emplace_back(std::make_unique<Pgc>());
    menu.sources.push_back(wholeVob(media.menuVob, false));
    addButton(menu, ButtonDescription{});
    addEntry(menu, "root");
    addLanguage(ts.menus, "en", std::move(group));
}

// One title PGC playing the whole of one VOB made of hand-made VOBU records of ten sectors
// each, starting at the given times and lasting `length` ticks; its cells numbered.
void handMadeTitle(Titleset& ts, const std::vector<std::int64_t>& starts, std::int64_t length) {
    Pgc& pgc = *ts.titles.pgcs.emplace_back(std::make_unique<Pgc>());
    pgc.sources.push_back(wholeVob("song.vob", false));
    checkAndLink(ts.titles, ts.titles.streams);
    VobDescription& vob = *ts.titles.streams.vobs[0];
    vob.vobId = 1;
    for (std::size_t i = 0; i < starts.size(); ++i) {
        VobuRecord& v = vob.vobus.emplace_back();
        v.sector = 10 * static_cast<int>(i);
        v.lastSector = v.sector + 9;
        v.startTime = starts[i];
        v.endTime = starts[i] + length;
    }
    numberCells(ts.titles.streams);
}

ScanSettings scanInto(const std::string& base, DomainKind kind) {
    ScanSettings settings;
    settings.outputBase = base;
    settings.kind = kind;
    return settings;
}

void authorTitleset(Titleset& ts, const std::string& base) {
    for (MenuLanguage& language : ts.menus.languages)
        checkAndLink(*language.group, ts.menus.streams);
    checkAndLink(ts.titles, ts.titles.streams);
    scanDomain(ts.menus.streams, scanInto(base, DomainKind::TitlesetMenus));
    numberCells(ts.menus.streams);
    completeAttributes(ts.menus.streams, DomainKind::TitlesetMenus);
    scanDomain(ts.titles.streams, scanInto(base, DomainKind::Titles));
    numberCells(ts.titles.streams);
    completeAttributes(ts.titles.streams, DomainKind::Titles);
    writeTitlesetInformation(base, ts.menus, ts.titles);
    // The scanner leaves the NAV packs to the fixer, as a real run does.
    fixVobus(ts.menus.streams, base, {});
    fixVobus(ts.titles.streams, base, {});
}

struct IfoCloser {
    void operator()(ifo_handle_t* ifo) const { ifoClose(ifo); }
};
struct DvdCloser {
    void operator()(dvd_reader_t* dvd) const { DVDClose(dvd); }
};

}  // namespace

TEST(TitlesetIfo, TitlesetWithoutMenusLeavesMenuFieldsZeroButItsVideoAttributes) {
    LogCapture log;
    TempFolder folder;
    // One title PGC over hand-made VOBU records: 120 VOBUs of half a second of NTSC.
    Titleset ts;
    std::vector<std::int64_t> starts;
    for (int i = 0; i < 120; ++i) starts.push_back(45000 * i);
    handMadeTitle(ts, starts, 45000);
    VideoAttributes& video = ts.titles.streams.video;
    video.frameRate.index = 4;
    video.mpegFormat.index = kMpeg2;
    video.tvFormat.index = kNtsc;
    video.aspectRatio.index = kAspect16x9;
    video.disallow.index = kNoPanscan;
    video.resolution.index = kRes720Full;
    const std::string base = folder.file("VTS_01");
    writeTitlesetInformation(base, ts.menus, ts.titles);

    const std::string ifo = readFile(base + "_0.IFO");
    EXPECT_EQ(ifo, readFile(base + "_0.BUP"));
    ASSERT_EQ(ifo.size() % tavrel::base::kSectorBytes, 0u);
    EXPECT_EQ(ifo.substr(0, 12), "DVDVIDEO-VTS");
    for (std::size_t field : {0xC0, 0xD0, 0xD8, 0xDC}) EXPECT_EQ(be32(ifo, field), 0u) << field;
    // MPEG-2, NTSC, 16:9, pan-scan refused, 720 wide: the title's, and nothing else.
    EXPECT_EQ(ifo.substr(0x100, 2), std::string("\x4E\x00", 2));
    EXPECT_EQ(ifo.substr(0x200, 2), std::string("\x4E\x00", 2));
    EXPECT_EQ(ifo.substr(0x102, 0xFE), std::string(0xFE, '\0'));
    const std::uint32_t ifoSectors =
        static_cast<std::uint32_t>(ifo.size() / tavrel::base::kSectorBytes);
    EXPECT_EQ(be32(ifo, 0x1C), ifoSectors - 1);
    EXPECT_EQ(be32(ifo, 0x0C), 2 * ifoSectors + 1200 - 1);
    EXPECT_EQ(be32(ifo, 0xC4), ifoSectors);
    EXPECT_EQ(be32(ifo, 0xC8), 1u);

    // One minute of NTSC: 5,400,000 / 90,090 = 59 whole seconds, so unit 1 and 59 entries.
    const std::size_t map = be32(ifo, 0xD4) * tavrel::base::kSectorBytes;
    const std::size_t first = map + be32(ifo, map + 8);
    EXPECT_EQ(static_cast<std::uint8_t>(ifo[first]), 1);
    EXPECT_EQ(readBe16(reinterpret_cast<const std::uint8_t*>(ifo.data()) + first + 2), 59u);
    // Entry k is the VOBU playing at k * 90,090 - 3,003 ticks: 87,087 lies in VOBU 1,
    // 5,312,307 in VOBU 118.
    EXPECT_EQ(be32(ifo, first + 4), 10u);
    EXPECT_EQ(be32(ifo, first + 4 + 4 * 58), 1180u);
}

TEST(TitlesetIfo, LibdvdreadReadsWhatTheRulesGive) {
    struct Case {
        bool pal;
        Audio audio;
        int format;        // libdvdread audio_format
        int quantization;  // libdvdread quantization
    };
    const Case cases[] = {
        {false, Audio::Lpcm, 4, 0}, {true, Audio::Ac3, 0, 3}, {false, Audio::Mp2, 2, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.format);
        LogCapture log;
        TempFolder folder;
        DiscMedia media(folder, c.pal, c.audio);
        const std::string disc = folder.file("disc");
        std::filesystem::create_directories(disc + "/VIDEO_TS");
        const std::string base = disc + "/VIDEO_TS/VTS_01";
        Titleset ts;
        describe(ts, media);
        authorTitleset(ts, base);
        EXPECT_EQ(readFile(base + "_0.IFO"), readFile(base + "_0.BUP"));

        std::unique_ptr<dvd_reader_t, DvdCloser> dvd(DVDOpen(disc.c_str()));
        ASSERT_TRUE(dvd);
        std::unique_ptr<ifo_handle_t, IfoCloser> ifo(ifoOpen(dvd.get(), 1));
        ASSERT_TRUE(ifo) << log.log();
        ASSERT_TRUE(ifo->vtsi_mat && ifo->vts_ptt_srpt && ifo->vts_pgcit && ifo->pgci_ut &&
                    ifo->vts_tmapt && ifo->menu_c_adt && ifo->menu_vobu_admap && ifo->vts_c_adt &&
                    ifo->vts_vobu_admap);

        // Titles and chapters.
        ASSERT_EQ(ifo->vts_ptt_srpt->nr_of_srpts, 2);
        ASSERT_EQ(ifo->vts_ptt_srpt->title[0].nr_of_ptts, 2);
        EXPECT_EQ(ifo->vts_ptt_srpt->title[0].ptt[1].pgcn, 1);
        EXPECT_EQ(ifo->vts_ptt_srpt->title[0].ptt[1].pgn, 2);
        ASSERT_EQ(ifo->vts_ptt_srpt->title[1].nr_of_ptts, 1);
        EXPECT_EQ(ifo->vts_ptt_srpt->title[1].ptt[0].pgcn, 2);

        // The song's sectors, as the multiplexer wrote them, repeat three times in the titles.
        const std::vector<std::uint32_t> song = navSectors(media.songVob);
        const std::uint32_t songSectors = static_cast<std::uint32_t>(
            std::filesystem::file_size(media.songVob) / tavrel::base::kSectorBytes);
        ASSERT_FALSE(song.empty());
        ASSERT_EQ(song.front(), 0u);
        std::vector<std::uint32_t> titleNavs;
        for (std::uint32_t copy = 0; copy < 3; ++copy)
            for (std::uint32_t s : song) titleNavs.push_back(copy * songSectors + s);
        EXPECT_EQ(navSectors(base + "_1.VOB"), titleNavs);

        const double songSeconds = probeDuration(media.songVob);
        ASSERT_EQ(ifo->vts_pgcit->nr_of_pgci_srp, 2);
        for (int t = 0; t < 2; ++t) {
            SCOPED_TRACE(t);
            const pgc_t* pgc = ifo->vts_pgcit->pgci_srp[t].pgc;
            EXPECT_EQ(ifo->vts_pgcit->pgci_srp[t].entry_id, 0x81 + t);
            const int cells = t == 0 ? 2 : 1;
            ASSERT_EQ(pgc->nr_of_programs, cells);
            ASSERT_EQ(pgc->nr_of_cells, cells);
            EXPECT_NEAR(seconds(pgc->playback_time), cells * songSeconds, 0.1);
            EXPECT_EQ(pgc->audio_control[0] >> 8, 0x80);
            EXPECT_EQ(pgc->subp_control[0], 0x80000000u);
            EXPECT_EQ(pgc->palette[0], 0x108080u);
            EXPECT_EQ(pgc->command_tbl->nr_of_post, 1);
            for (int i = 0; i < cells; ++i) {
                SCOPED_TRACE(i);
                const std::uint32_t start = (t * 2 + i) * songSectors;
                EXPECT_EQ(pgc->program_map[i], i + 1);
                EXPECT_EQ(pgc->cell_playback[i].first_sector, start);
                EXPECT_EQ(pgc->cell_playback[i].last_sector, start + songSectors - 1);
                EXPECT_EQ(pgc->cell_playback[i].last_vobu_start_sector, start + song.back());
                EXPECT_EQ(pgc->cell_playback[i].stc_discontinuity, 1);
                EXPECT_NEAR(seconds(pgc->cell_playback[i].playback_time), songSeconds, 0.1);
                EXPECT_EQ(pgc->cell_position[i].vob_id_nr, t * 2 + i + 1);
                EXPECT_EQ(pgc->cell_position[i].cell_nr, 1);
            }
            EXPECT_EQ(pgc->cell_playback[0].seamless_play, 0);
            // The title's last cell keeps playing: the PGC has a post command.
            EXPECT_EQ(pgc->cell_playback[cells - 1].still_time, 0);
        }

        // Time map: whole seconds of each title, every entry one of its VOBUs.
        ASSERT_EQ(ifo->vts_tmapt->nr_of_tmaps, 2);
        const std::set<std::uint32_t> vobus(titleNavs.begin(), titleNavs.end());
        for (int t = 0; t < 2; ++t) {
            const vts_tmap_t& map = ifo->vts_tmapt->tmap[t];
            EXPECT_EQ(map.tmu, 1);
            EXPECT_EQ(map.nr_of_entries,
                      static_cast<int>(seconds(ifo->vts_pgcit->pgci_srp[t].pgc->playback_time)));
            for (int k = 0; k < map.nr_of_entries; ++k)
                EXPECT_EQ(vobus.count(map.map_ent[k] & 0x7FFFFFFF), 1u);
        }

        // Cell and VOBU address tables.
        ASSERT_EQ(ifo->vts_c_adt->nr_of_vobs, 3);
        for (int i = 0; i < 3; ++i) {
            const cell_adr_t& a = ifo->vts_c_adt->cell_adr_table[i];
            EXPECT_EQ(a.vob_id, i + 1);
            EXPECT_EQ(a.cell_id, 1);
            EXPECT_EQ(a.start_sector, i * songSectors);
            EXPECT_EQ(a.last_sector, (i + 1) * songSectors - 1);
        }
        const int admap = (ifo->vts_vobu_admap->last_byte + 1 - VOBU_ADMAP_SIZE) / 4;
        ASSERT_EQ(admap, static_cast<int>(titleNavs.size()));
        for (int i = 0; i < admap; ++i)
            EXPECT_EQ(ifo->vts_vobu_admap->vobu_start_sectors[i], titleNavs[i]);

        // Attributes.
        const vtsi_mat_t& mat = *ifo->vtsi_mat;
        EXPECT_EQ(mat.vts_video_attr.mpeg_version, 1);
        EXPECT_EQ(mat.vts_video_attr.video_format, c.pal ? 1 : 0);
        EXPECT_EQ(mat.vts_video_attr.display_aspect_ratio, 0);
        EXPECT_EQ(mat.vts_video_attr.permitted_df, 3);
        EXPECT_EQ(mat.vts_video_attr.picture_size, 0);
        ASSERT_EQ(mat.nr_of_vts_audio_streams, 1);
        EXPECT_EQ(mat.vts_audio_attr[0].audio_format, c.format);
        EXPECT_EQ(mat.vts_audio_attr[0].quantization, c.quantization);
        EXPECT_EQ(mat.vts_audio_attr[0].sample_frequency, 0);
        EXPECT_EQ(mat.vts_audio_attr[0].channels, 1);
        EXPECT_EQ(mat.nr_of_vts_subp_streams, 1);
        EXPECT_EQ(mat.nr_of_vtsm_audio_streams, 0);
        EXPECT_EQ(mat.nr_of_vtsm_subp_streams, 1);
        EXPECT_EQ(mat.vtsm_video_attr.video_format, c.pal ? 1 : 0);

        // The menu domain.
        const std::vector<std::uint32_t> menu = navSectors(base + "_0.VOB");
        const std::uint32_t menuSectors = static_cast<std::uint32_t>(
            std::filesystem::file_size(base + "_0.VOB") / tavrel::base::kSectorBytes);
        EXPECT_EQ(navSectors(media.menuVob), menu);
        const std::uint32_t ifoSectors = mat.vtsi_last_sector + 1;
        EXPECT_EQ(mat.vtsm_vobs, ifoSectors);
        EXPECT_EQ(mat.vtstt_vobs, ifoSectors + menuSectors);
        EXPECT_EQ(mat.vts_last_sector, 2 * ifoSectors + menuSectors + 3 * songSectors - 1);
        ASSERT_EQ(ifo->pgci_ut->nr_of_lus, 1);
        EXPECT_EQ(ifo->pgci_ut->lu[0].lang_code, ('e' << 8) | 'n');
        const pgcit_t* menus = ifo->pgci_ut->lu[0].pgcit;
        ASSERT_EQ(menus->nr_of_pgci_srp, 1);
        EXPECT_EQ(menus->pgci_srp[0].entry_id, 0x83);
        const pgc_t* page = menus->pgci_srp[0].pgc;
        ASSERT_EQ(page->nr_of_cells, 1);
        EXPECT_EQ(page->cell_playback[0].still_time, 255);
        EXPECT_EQ(page->cell_playback[0].last_sector, menuSectors - 1);
        ASSERT_EQ(ifo->menu_c_adt->nr_of_vobs, 1);
        EXPECT_EQ(ifo->menu_c_adt->cell_adr_table[0].last_sector, menuSectors - 1);
        EXPECT_EQ((ifo->menu_vobu_admap->last_byte + 1 - VOBU_ADMAP_SIZE) / 4,
                  static_cast<unsigned>(menu.size()));
    }
}

TEST(TitlesetIfo, TimeGoingBackwardsGivesAnEmptyTimeMap) {
    LogCapture log;
    // Damaged input: the clock of the last VOBU lies ten seconds before the first one's, so the
    // title's playback time comes out negative.
    Titleset ts;
    handMadeTitle(ts, {900000, 1800000, 0}, 45000);
    ts.titles.streams.video.frameRate.index = 3;
    const std::vector<std::uint8_t> ifo = buildTitlesetInformation(ts.menus, ts.titles);

    const std::size_t map = readBe32(ifo.data() + 0xD4) * tavrel::base::kSectorBytes;
    const std::size_t first = map + readBe32(ifo.data() + map + 8);
    EXPECT_EQ(ifo[first], 1);
    EXPECT_EQ(readBe16(ifo.data() + first + 2), 0u);
}

TEST(TitlesetIfo, FullDiscNamesTheFile) {
    LogCapture log;
    TempFolder folder;
    const std::string ifo = folder.file("VTS_01_0.IFO");
    {
        const tavrel::testing::FileSizeLimit full(1);
        EXPECT_THROW(writeFileAndBackup(ifo, folder.file("VTS_01_0.BUP"),
                                        std::vector<std::uint8_t>(tavrel::base::kSectorBytes)),
                     tavrel::base::FatalError);
    }
    EXPECT_NE(log.log().find("ERR:  Error writing data to " + ifo + ": File too large\n"),
              std::string::npos)
        << log.log();
}
