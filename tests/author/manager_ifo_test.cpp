// SPDX-License-Identifier: GPL-3.0-or-later
#include "author/manager_ifo.h"

#include <dvdread/dvd_reader.h>
#include <dvdread/ifo_read.h>
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "author/ifo_tables.h"
#include "base/fatal_error.h"
#include "support/file_size_limit.h"
#include "support/temp_folder.h"

namespace tavrel::author {
namespace {

using testing::TempFolder;

uint32_t be32(const std::vector<uint8_t>& b, size_t at) {
    // The bytes are widened before the shift, since a byte promoted to int could overflow into the
    // sign bit at 24.
    return uint32_t(b[at]) << 24 | uint32_t(b[at + 1]) << 16 | uint32_t(b[at + 2]) << 8 | b[at + 3];
}
uint32_t be16(const std::vector<uint8_t>& b, size_t at) { return uint32_t(b[at]) << 8 | b[at + 1]; }

TitlesetSummary summary(std::vector<int> chapters, uint32_t sectors, bool menus) {
    TitlesetSummary s;
    s.hasMenus = menus;
    s.sectorCount = sectors;
    s.category = 0;
    s.chapterCounts = std::move(chapters);
    s.attributes[0] = 0x40;  // MPEG-2 NTSC video word of the menu block
    // The attribute bytes hold two blocks, the menus' at 0 and the titles' at 0x100.
    s.attributes[0x100] = 0x40;
    return s;
}

// A titleset information file as the titleset writer lays it out: VTSI_MAT and the chapter
// table in sector 1, with chapterCounts chapters per title.
std::vector<uint8_t> titlesetIfo(const std::vector<int>& chapterCounts, uint32_t menuStart,
                                 uint32_t lastSector) {
    std::vector<uint8_t> ifo(3 * 2048, 0);
    std::memcpy(ifo.data(), "DVDVIDEO-VTS", 12);
    auto put32 = [&](size_t at, uint32_t v) {
        // Each assignment keeps just the low eight bits of the shifted value, which gives
        // big-endian order.
        ifo[at] = v >> 24, ifo[at + 1] = v >> 16, ifo[at + 2] = v >> 8, ifo[at + 3] = v;
    };
    // This is the number of the last sector and not a count, so 999 has to be read back as 1000
    // sectors.
    put32(0x0C, lastSector);
    put32(0x22, 0x00000000);
    // A menu start of zero stands for a titleset without menus.
    put32(0xC0, menuStart);
    // The pointer to the chapter table is in sectors, so 1 leads to byte 2048.
    put32(0xC8, 1);
    // The summary's attributes begin at byte 0x100 of the file, so this byte comes back as
    // attributes[0x100].
    ifo[0x200] = 0x40;
    const size_t t = 2048;
    const size_t titles = chapterCounts.size();
    ifo[t + 1] = static_cast<uint8_t>(titles);
    // Offsets count from the start of the table, past its 8-byte header and a 4-byte offset per
    // title. For chapters {7, 1, 3} the titles begin at 20, 48 and 52.
    size_t offset = 8 + 4 * titles;
    for (size_t i = 0; i < titles; ++i) {
        put32(t + 8 + 4 * i, static_cast<uint32_t>(offset));
        for (int c = 0; c < chapterCounts[i]; ++c) {
            // A chapter entry is two 16-bit numbers, of which the low bytes are filled: the
            // title's PGC and the program in it.
            ifo[t + offset + 1] = static_cast<uint8_t>(i + 1);
            ifo[t + offset + 3] = static_cast<uint8_t>(c + 1);
            offset += 4;
        }
    }
    // The end byte is inclusive: the {7, 1, 3} table is 64 bytes long and stores 63. The parser
    // needs it to find where the last title's chapters stop.
    put32(t + 4, static_cast<uint32_t>(offset - 1));
    return ifo;
}

TEST(ManagerIfo, ReadsTitlesetSummaryFromItsInformationFile) {
    const std::vector<uint8_t> ifo = titlesetIfo({7, 1, 3}, 3, 999);
    const TitlesetSummary s = parseTitlesetSummary(ifo, "VTS_01_0.IFO");
    EXPECT_TRUE(s.hasMenus);
    EXPECT_EQ(s.sectorCount, 1000u);
    EXPECT_EQ(s.chapterCounts, (std::vector<int>{7, 1, 3}));
    EXPECT_EQ(s.attributes[0x100], 0x40);

    const TitlesetSummary plain = parseTitlesetSummary(titlesetIfo({2}, 0, 9), "VTS_02_0.IFO");
    EXPECT_FALSE(plain.hasMenus);
    EXPECT_EQ(plain.chapterCounts, (std::vector<int>{2}));
}

TEST(ManagerIfo, RefusesDamagedTitlesetFilesNamingThem) {
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
    };
    std::vector<Case> cases;
    // 100 bytes end before the header fields that the parser needs, such as the table pointer at
    // 0xC8.
    cases.push_back({"too short", std::vector<uint8_t>(100, 0)});
    std::vector<uint8_t> wrongId = titlesetIfo({1}, 0, 9);
    // The last character of the identifier is altered, so a comparison of just the first part
    // would not notice it.
    wrongId[11] = 'X';
    cases.push_back({"identifier", wrongId});
    std::vector<uint8_t> farTable = titlesetIfo({1}, 0, 9);
    // This is the low byte of the table pointer. Sector 200 is byte 409600, far past the 6144
    // bytes of the file.
    farTable[0xCB] = 200;
    cases.push_back({"chapter table outside", farTable});
    std::vector<uint8_t> hugeEnd = titlesetIfo({1}, 0, 9);
    // The top byte turns the end byte into 0x7F00000F, close to the largest signed 32-bit value,
    // so adding to it carelessly could overflow.
    hugeEnd[2048 + 4] = 0x7F;
    cases.push_back({"end byte beyond file", hugeEnd});
    std::vector<uint8_t> badOffset = titlesetIfo({2, 2}, 0, 9);
    // The low byte of the second title's offset changes from 24 to 1, while the first title starts
    // at 16. Chapter counts come from the distance between offsets, which would be negative here.
    badOffset[2048 + 15] = 0x01;  // second title's offset before the first
    cases.push_back({"offsets out of order", badOffset});
    std::vector<uint8_t> noChapter = titlesetIfo({1}, 0, 9);
    // The title's one entry takes bytes 12 to 15. An end byte of 14 leaves three of its four
    // bytes, which is less than one chapter.
    noChapter[2048 + 7] = 14;  // end byte inside the only title's first entry
    cases.push_back({"title without a chapter", noChapter});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        try {
            parseTitlesetSummary(c.bytes, "/x/VTS_01_0.IFO");
            // This records a failure without throwing, so the loop goes on to the remaining cases.
            ADD_FAILURE() << "accepted";
        } catch (const base::FatalError& e) {
            EXPECT_NE(std::string(e.what()).find("/x/VTS_01_0.IFO"), std::string::npos) << e.what();
        }
    }
}

TEST(ManagerIfo, LaysOutTablesByHand) {
    // One titleset of 3 titles (4, 2, 1 chapters), 500 sectors, with menus; no manager menus.
    std::vector<TitlesetSummary> sets = {summary({4, 2, 1}, 500, true)};
    // Its menus' video: MPEG-2, PAL, 16:9, pan-scan refused, 704 wide; then an audio count.
    sets[0].attributes[0] = 0x5E;
    sets[0].attributes[1] = 0x04;
    sets[0].attributes[3] = 0x01;
    // Without manager menus but with menus in titleset 1, the default is the jump to that
    // titleset's root menu, which is compared byte by byte below.
    const std::vector<CommandBytes> fp = defaultFirstPlay(false, sets);
    const std::vector<uint8_t> ifo = buildManagerIfo(sets, fp, std::nullopt);
    ASSERT_EQ(ifo.size(), 3u * 2048);  // VMGI_MAT, TT_SRPT, VMG_VTS_ATRT
    EXPECT_EQ(std::string(ifo.begin(), ifo.begin() + 12), "DVDVIDEO-VMG");
    struct Field {
        size_t offset;
        int size;
        uint32_t value;
    };
    // The first-play PGC starts at 0x400 and its commands 0xEC further on. One 8-byte command
    // after an 8-byte header ends at 0x400 + 0xEC + 16 - 1 = 0x4FB, the value at 0x80. In the last
    // table an entry has 4 bytes of end position, 4 of category and 768 of attributes, 776 in all.
    // Behind the header and one offset it ends at 12 + 776 - 1 = 787.
    const Field fields[] = {
        // 3 IFO sectors, no VIDEO_TS.VOB, so 16 blank sectors, 3 BUP sectors: 22 - 1.
        {0x0C, 4, 21},
        {0x1C, 4, 2},  // IFO sectors - 1
        {0x20, 2, 0x0011},
        {0x26, 2, 1},
        {0x28, 2, 1},
        {0x3E, 2, 1},
        {0x80, 4, 0x4FB},
        {0x84, 4, 0x400},
        {0xC0, 4, 0},
        {0xC4, 4, 1},
        {0xC8, 4, 0},
        {0xD0, 4, 2},
        {0xD8, 4, 0},
        {0xDC, 4, 0},
        // Without manager menus, first play's video attributes are the titleset's menus'.
        {0x100, 4, 0x5E040000},
        {0x404, 4, 0xC0},
        {0x4E4, 2, 0xEC},
        {0x4EC, 2, 1},
        {0x4EE, 2, 0},
        {0x4F2, 2, 15},
        // TT_SRPT: 3 titles, end byte 8 + 36 - 1; title 2: 2 chapters, titleset 1, title 2,
        // titleset start = IFO, 16 blank sectors, BUP.
        {2048, 2, 3},
        {2052, 4, 43},
        {2048 + 8 + 12, 4, 0x3C010002},
        {2048 + 8 + 12 + 6, 2, 0x0102},
        {2048 + 8 + 12 + 8, 4, 22},
        // VMG_VTS_ATRT: 1 titleset, end byte 787, offset 12, entry end byte 775.
        {4096, 2, 1},
        {4100, 4, 787},
        {4104, 4, 12},
        {4108, 4, 775},
    };
    for (const Field& f : fields) {
        SCOPED_TRACE(f.offset);
        EXPECT_EQ(f.size == 4 ? be32(ifo, f.offset) : be16(ifo, f.offset), f.value);
    }
    EXPECT_EQ(std::string(ifo.begin() + 0x40, ifo.begin() + 0x40 + 17), "Tavrel DVD Author");
    // The provider name is padded with zeros, so the byte after its 17 characters must be clear.
    EXPECT_EQ(ifo[0x40 + 17], 0);
    const uint8_t rootMenu[8] = {0x30, 0x06, 0x00, 0x01, 0x01, 0x83, 0x00, 0x00};
    EXPECT_EQ(std::memcmp(&ifo[0x4F4], rootMenu, 8), 0);
    EXPECT_EQ(ifo[4108 + 4 + 4 + 0x100], 0x40);  // attribute bytes copied after the category
}

TEST(ManagerIfo, FirstPlayCommandBySituation) {
    const CommandBytes titleMenu = {0x30, 0x06, 0, 0, 0, 0x42, 0, 0};
    const CommandBytes rootMenu = {0x30, 0x06, 0, 0x01, 0x01, 0x83, 0, 0};
    const CommandBytes titleOne = {0x30, 0x02, 0, 0, 0, 0x01, 0, 0};
    // The choice has an order: the title menu if the manager has menus, else the root menu of the
    // first titleset, else title 1.
    EXPECT_EQ(defaultFirstPlay(true, {summary({1}, 10, true)}).front(), titleMenu);
    EXPECT_EQ(defaultFirstPlay(false, {summary({1}, 10, true)}).front(), rootMenu);
    // Menus in a later titleset do not count: the second one has them here, and the command still
    // starts title 1.
    EXPECT_EQ(defaultFirstPlay(false, {summary({1}, 10, false), summary({1}, 10, true)}).front(),
              titleOne);
    EXPECT_EQ(defaultFirstPlay(false, {}).front(), titleOne);

    // A first-play PGC may carry pre commands and nothing else. Post commands or a source raise a
    // fatal error.
    Pgc onlyPre;
    onlyPre.preCommands.push_back(titleOne);
    EXPECT_EQ(firstPlayCommandsOf(onlyPre).size(), 1u);
    Pgc withPost;
    withPost.preCommands.push_back(titleOne);
    withPost.postCommands.push_back(titleOne);
    EXPECT_THROW(firstPlayCommandsOf(withPost), base::FatalError);
    Pgc withSource;
    withSource.sources.push_back(std::make_unique<Source>());
    EXPECT_THROW(firstPlayCommandsOf(withSource), base::FatalError);
}

TEST(ManagerIfo, LibdvdreadReadsTheManagerTables) {
    TempFolder folder;
    std::filesystem::create_directories(folder.file("VIDEO_TS"));
    // The first titleset has no menus, so the default command is the jump to title 1 that is
    // checked at the end.
    const std::vector<TitlesetSummary> sets = {summary({7}, 300, false),
                                               summary({2, 3}, 120, true)};
    const std::vector<uint8_t> ifo =
        buildManagerIfo(sets, defaultFirstPlay(false, sets), std::nullopt);
    writeFileAndBackup(folder.file("VIDEO_TS/VIDEO_TS.IFO"), folder.file("VIDEO_TS/VIDEO_TS.BUP"),
                       ifo);
    EXPECT_EQ(testing::readFile(folder.file("VIDEO_TS/VIDEO_TS.IFO")),
              testing::readFile(folder.file("VIDEO_TS/VIDEO_TS.BUP")));

    // The library finds the VIDEO_TS folder below the given path, and it serves as a reader
    // independent of the code that wrote the tables.
    dvd_reader_t* dvd = DVDOpen(folder.path().c_str());
    ASSERT_NE(dvd, nullptr);
    ifo_handle_t* vmg = ifoOpen(dvd, 0);
    // The pointer checks are ASSERTs, because going on after a failure would dereference null.
    ASSERT_NE(vmg, nullptr);
    ASSERT_NE(vmg->tt_srpt, nullptr);
    ASSERT_EQ(vmg->tt_srpt->nr_of_srpts, 3);
    const title_info_t* t = vmg->tt_srpt->title;
    EXPECT_EQ(t[0].nr_of_ptts, 7);
    EXPECT_EQ(t[0].title_set_nr, 1);
    // Two IFOs of 3 sectors with 16 blank sectors between them (no VIDEO_TS.VOB).
    EXPECT_EQ(t[0].title_set_sector, 22u);
    EXPECT_EQ(t[1].title_set_nr, 2);
    // Titles are numbered across the disc in the table but restart in each titleset, so the disc's
    // second title is title 1 of titleset 2.
    EXPECT_EQ(t[1].vts_ttn, 1);
    EXPECT_EQ(t[2].vts_ttn, 2);
    EXPECT_EQ(t[2].nr_of_ptts, 3);
    // The second titleset follows the 300 sectors of the first, 22 + 300.
    EXPECT_EQ(t[2].title_set_sector, 322u);
    ASSERT_NE(vmg->vts_atrt, nullptr);
    EXPECT_EQ(vmg->vts_atrt->nr_of_vtss, 2);
    EXPECT_EQ(vmg->vmgi_mat->vmg_nr_of_title_sets, 2);
    ASSERT_NE(vmg->first_play_pgc, nullptr);
    ASSERT_NE(vmg->first_play_pgc->command_tbl, nullptr);
    ASSERT_EQ(vmg->first_play_pgc->command_tbl->nr_of_pre, 1);
    EXPECT_EQ(vmg->first_play_pgc->command_tbl->pre_cmds[0].bytes[1], 0x02);  // JumpTT 1
    ifoClose(vmg);
    DVDClose(dvd);
}

TEST(ManagerIfo, RefusesTitlesetFilesItCannotReadWhole) {
    TempFolder folder;
    const std::string huge = folder.file("VTS_01_0.IFO");
    testing::writeFile(huge, "");
    std::filesystem::resize_file(huge, 64u * 1024 * 1024);  // sparse, nothing to read
    const std::string directory = folder.file("VTS_02_0.IFO");
    // On Linux a directory can be opened for reading and fails at the read, so this covers an
    // error that comes after a successful open.
    std::filesystem::create_directory(directory);
    for (const std::string& path : {huge, directory}) {
        SCOPED_TRACE(path);
        try {
            readTitlesetSummary(path);
            ADD_FAILURE() << "accepted";
        } catch (const base::FatalError& e) {
            EXPECT_NE(std::string(e.what()).find(path), std::string::npos) << e.what();
        }
    }
}

TEST(ManagerIfo, FailedWriteNamesTheFile) {
    TempFolder folder;
    const std::string ifo = folder.file("VIDEO_TS.IFO"), backup = folder.file("VIDEO_TS.BUP");
    const std::string noFolder = folder.file("gone/VIDEO_TS.BUP");
    const struct {
        const char* what;
        std::string backup;
        std::string message;
    } cases[] = {
        {"a full disc", backup, "Error writing data to " + ifo + ": File too large"},
        {"a backup that cannot be made", noFolder,
         "Error opening " + noFolder + ": No such file or directory"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The file is removed so that a round starts without the one written before. Removing a
        // file that does not exist is not an error here.
        std::filesystem::remove(ifo);
        try {
            // The tiny limit makes the first file's 2048 bytes fail. The large one lets them
            // through, so that the second case gets as far as opening the backup.
            const tavrel::testing::FileSizeLimit full(c.backup == backup ? 1 : 1 << 20);
            writeFileAndBackup(ifo, c.backup, std::vector<uint8_t>(2048, 1));
            ADD_FAILURE() << "a failed write passed";
        } catch (const base::FatalError& e) {
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
        }
    }
}

TEST(ManagerIfo, TitlesetSequenceRules) {
    TempFolder folder;
    std::filesystem::create_directories(folder.file("VIDEO_TS"));
    EXPECT_THROW(readTitlesets(folder.path(), 1), base::FatalError);  // none at all
    testing::writeFile(folder.file("VIDEO_TS/VTS_02_0.IFO"), [] {
        // The bytes are held in a named vector so that both iterators come from the same object.
        // Two separate calls would give a range across two vectors.
        auto b = titlesetIfo({1}, 0, 9);
        return std::string(b.begin(), b.end());
    }());
    try {
        // Titleset 2 exists without titleset 1, and the numbering must start at 1 and have no
        // gaps.
        readTitlesets(folder.path(), 2);
        ADD_FAILURE() << "accepted a gap";
    } catch (const base::FatalError& e) {
        EXPECT_EQ(std::string(e.what()),
                  "ERR:  Titleset #2 (VTS_02_0.IFO) does not immediately follow the last titleset");
    }
    // The test's information file carries no titleset number, so a copy under the other name
    // serves as titleset 1.
    std::filesystem::copy_file(folder.file("VIDEO_TS/VTS_02_0.IFO"),
                               folder.file("VIDEO_TS/VTS_01_0.IFO"));
    EXPECT_EQ(readTitlesets(folder.path(), 2).size(), 2u);
}

}  // namespace
}  // namespace tavrel::author
