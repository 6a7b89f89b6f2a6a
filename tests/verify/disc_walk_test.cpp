// SPDX-License-Identifier: GPL-3.0-or-later
// The disc walker on discs tavrel-cli builds, and on copies damaged byte by byte from the DVD
// formats (NAV pack PCI, the titleset's chapter table) so each kind of fault shows once.
#include "verify/disc_walk.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <functional>

#include "support/process.h"
#include "support/temp_folder.h"
#include "support/tone_disc.h"

namespace {

namespace fs = std::filesystem;
using tavrel::testing::readFile;
using tavrel::testing::TempFolder;
using tavrel::testing::writeFile;
using tavrel::verify::walkDisc;
using tavrel::verify::WalkReport;

std::string problemsText(const WalkReport& report) {
    std::string text;
    for (const auto& p : report.problems) text += p.where + ": " + p.what + "\n";
    return text;
}

class DiscWalk : public ::testing::Test {
protected:
    void SetUp() override { setenv("TAVREL_CONFIG_DIR", m_work.file("config").c_str(), 1); }

    // albums[i] songs of `seconds` in album i + 1; returns the disc folder.
    std::string build(const std::vector<int>& albums, double seconds = 0.5,
                      const std::vector<std::string>& options = {}) {
        std::vector<tavrel::testing::ToneAlbum> tones;
        for (int songs : albums) tones.push_back({songs, seconds});
        return tavrel::testing::buildToneDisc(m_work, tones, options);
    }

    // Calls patch on the PCI (the bytes from offset 45 of the pack) of every NAV pack of file,
    // with the VOB id from its DSI.
    static void patchNavPacks(const std::string& file,
                              const std::function<void(uint8_t* pci, int index, int vob)>& patch) {
        std::string bytes = readFile(file);
        int index = 0;
        for (size_t at = 0; at + 2048 <= bytes.size(); at += 2048) {
            auto* p = reinterpret_cast<uint8_t*>(bytes.data() + at);
            if (p[38] == 0 && p[39] == 0 && p[40] == 1 && p[41] == 0xBF && p[44] == 0)
                patch(p + 45, index++, p[1055] << 8 | p[1056]);
        }
        writeFile(file, bytes);
    }

    TempFolder m_work;
};

TEST_F(DiscWalk, DiscsAsBuiltHaveNoProblem) {
    struct Case {
        std::vector<int> albums;
        int pages;     // menu pages and songs
        int chapters;  // songs
    } cases[] = {{{8}, 8, 8}, {{1, 2, 1, 1, 1, 1, 1}, 10, 8}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pages);
        // Songs of two VOBUs at least: one of a single VOBU has run no command of its own when
        // a chapter key leads to it.
        const WalkReport report = walkDisc(build(c.albums, 1.0));
        ASSERT_TRUE(report.opened) << report.error;
        EXPECT_EQ(problemsText(report), "");
        EXPECT_EQ(report.pages, c.pages);
        EXPECT_EQ(report.chapters, c.chapters);
        EXPECT_GT(report.buttons, c.pages);
        EXPECT_FALSE(report.truncated);
    }
}

TEST_F(DiscWalk, AHighlightThePageDoesNotHave) {
    // "next" on the first page of 8 songs (LinkPGN 7) asks for button 7 of the second page, which
    // has song 7, song 8 and "previous".
    const std::string disc = build({8});
    patchNavPacks(disc + "VIDEO_TS/VTS_01_1.VOB", [](uint8_t* pci, int, int) {
        const int buttons = pci[113];  // hl_gi at PCI offset 96, btn_ns at 17
        for (int b = 0; b < buttons; ++b) {
            uint8_t* command = pci + 142 + 18 * b + 10;
            if (command[0] == 0x20 && command[1] == 0x06 && command[7] == 7) command[6] = 7 << 2;
        }
    });
    const WalkReport report = walkDisc(disc);
    EXPECT_NE(problemsText(report).find(
                  "title 1, chapter 7: highlighted button 7 of 3 after button 7 of title 1, "
                  "chapter 1\n"),
              std::string::npos)
        << problemsText(report);
}

TEST_F(DiscWalk, ChapterKeysToAPageWithFewerButtons) {
    // Seven songs: page 1 holds songs 1-6 and "next" (7 buttons), page 2 song 7 and "previous".
    // "next chapter" on song 6 with "next" selected runs no command of the disc; only the cell
    // command of song 7's first cell selects a button page 2 has.
    const std::string disc = build({7}, 1.5);
    const WalkReport built = walkDisc(disc);
    EXPECT_EQ(problemsText(built), "");
    // next on every chapter (the last one starts the title again), previous on 2..7.
    EXPECT_EQ(built.chapterKeys, 13);

    // The same disc without those commands: byte 3 of the cell playback entry of every cell
    // that starts a program (the PGC's program map) becomes 0.
    for (const char* name : {"VTS_01_0.IFO", "VTS_01_0.BUP"}) {
        const std::string path = disc + "VIDEO_TS/" + name;
        std::string ifo = readFile(path);
        ASSERT_GT(ifo.size(), 4096u);
        auto at = [&](size_t offset) { return static_cast<uint8_t>(ifo[offset]); };
        auto be16 = [&](size_t offset) { return size_t(at(offset)) << 8 | at(offset + 1); };
        auto be32 = [&](size_t offset) { return be16(offset) << 16 | be16(offset + 2); };
        const size_t table = be32(0xCC) * 2048;  // VTS_PGCIT
        const size_t pgc = table + be32(table + 8 + 4);
        const size_t programMap = pgc + be16(pgc + 0xE6);
        const size_t cellTable = pgc + be16(pgc + 0xE8);
        ASSERT_EQ(at(pgc + 2), 7) << "programs";
        ASSERT_EQ(at(pgc + 3), 14) << "cells";
        for (int p = 0; p < 7; ++p) {
            const size_t entry = cellTable + 24 * (at(programMap + p) - 1);
            ASSERT_NE(at(entry + 3), 0) << "program " << p + 1;
            ifo[entry + 3] = 0;
        }
        writeFile(path, ifo);
    }
    const std::string text = problemsText(walkDisc(disc));
    EXPECT_NE(text.find("title 1, chapter 7: highlighted button 7 of 2 after next chapter on "
                        "title 1, chapter 6\n"),
              std::string::npos)
        << text;
}

TEST_F(DiscWalk, ChapterKeysOnMpegAudioDiscs) {
    // Seven songs in MP2 audio: their first VOBUs are cells of their own as on the other
    // formats, so the chapter keys land on a button the page has.
    for (const char* tv : {"ntsc", "pal"}) {
        SCOPED_TRACE(tv);
        const WalkReport report = walkDisc(build({7}, 1.5, {"--tv", tv, "--audio", "mp2"}));
        ASSERT_TRUE(report.opened) << report.error;
        EXPECT_EQ(problemsText(report), "");
        EXPECT_EQ(report.chapterKeys, 13);
    }
}

TEST_F(DiscWalk, VobuTimesRunningBackwards) {
    // The second VOBU of the second song is made to start 0.1 s before the first one ends.
    const std::string disc = build({2}, 2.0);
    uint32_t firstEnd = 0;
    int vobus = 0;
    patchNavPacks(disc + "VIDEO_TS/VTS_01_1.VOB", [&](uint8_t* pci, int, int vob) {
        auto be32 = [](const uint8_t* p) {
            return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
        };
        if (vob != 2) return;
        if (++vobus == 1) firstEnd = be32(pci + 16);
        if (vobus == 2) {
            const uint32_t start = firstEnd - 9000;
            pci[12] = uint8_t(start >> 24);
            pci[13] = uint8_t(start >> 16);
            pci[14] = uint8_t(start >> 8);
            pci[15] = uint8_t(start);
        }
    });
    const WalkReport report = walkDisc(disc);
    const std::string text = problemsText(report);
    EXPECT_NE(text.find("VOBU times: backwards: VOBU at sector"), std::string::npos) << text;
    EXPECT_NE(text.find("starts before the VOBU before it ends"), std::string::npos) << text;
}

TEST_F(DiscWalk, ADeadEndAndAWrongTarget) {
    // Song 1's button on the first song page becomes Exit (30 01: playback stops); the title 3
    // entry of the chapter table points at program 2, so album 3 starts with its second song.
    const std::string disc = build({1, 1, 2});
    patchNavPacks(disc + "VIDEO_TS/VTS_01_1.VOB", [](uint8_t* pci, int index, int) {
        if (index != 0) return;
        uint8_t* command = pci + 142 + 10;
        const uint8_t exitCommand[8] = {0x30, 0x01, 0, 0, 0, 0, 0, 0};
        std::copy(exitCommand, exitCommand + 8, command);
    });
    for (const char* name : {"VTS_01_0.IFO", "VTS_01_0.BUP"}) {
        const std::string path = disc + "VIDEO_TS/" + name;
        std::string ifo = readFile(path);
        ASSERT_GT(ifo.size(), 4096u);
        auto at = [&](size_t offset) { return static_cast<uint8_t>(ifo[offset]); };
        // VTS_PTT_SRPT in sector 1: u16 titles, u16, u32 end, u32 offset per title.
        const size_t table = 2048;
        const size_t third = table + (size_t(at(table + 16)) << 24 | size_t(at(table + 17)) << 16 |
                                      size_t(at(table + 18)) << 8 | at(table + 19));
        ASSERT_EQ(at(third + 3), 1) << "chapter 1 is program 1";
        ifo[third + 3] = 2;
        writeFile(path, ifo);
    }
    const WalkReport report = walkDisc(disc);
    const std::string text = problemsText(report);
    EXPECT_NE(text.find("title 1, chapter 1: dead end: button 1 (30 01 00 00 00 00 00 00): "
                        "playback stops\n"),
              std::string::npos)
        << text;
    // libdvdnav no longer knows which title it plays there.
    const size_t wrong =
        text.find("menu 1 of titleset 1: wrong target: button 3 (30 03 00 00 00 03 00 00) leads to ");
    ASSERT_NE(wrong, std::string::npos) << text;
    EXPECT_EQ(text.substr(text.find('\n', wrong) - 29, 29), "instead of title 3, chapter 1")
        << text;
}

TEST_F(DiscWalk, DamagedInformationFilesAndBackupsThatDiffer) {
    // libdvdread reads the backup of a damaged file and would walk these discs without a fault.
    const std::string built = build({2});
    const std::string videoTs = built + "VIDEO_TS/";
    const std::string ifo = readFile(videoTs + "VTS_01_0.IFO");
    struct Case {
        std::string file;
        std::string bytes;
        std::string problem;
    } cases[] = {
        {"VIDEO_TS.IFO", std::string(4096, '\x5A'),
         "VIDEO_TS.IFO: is damaged: not a DVD-Video information file"},
        {"VTS_01_0.IFO", ifo.substr(0, 100), "VTS_01_0.IFO: is damaged: cut short: 100 bytes"},
        // A reserved byte of the header: only the comparison can tell.
        {"VTS_01_0.BUP", ifo.substr(0, 0x1F0) + "\x7F" + ifo.substr(0x1F1),
         "VTS_01_0.IFO: differs from its backup VTS_01_0.BUP"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const std::string disc = m_work.file("damaged/");
        fs::remove_all(disc);
        fs::copy(built, disc, fs::copy_options::recursive);
        writeFile(disc + "VIDEO_TS/" + c.file, c.bytes);
        const WalkReport report = walkDisc(disc);
        EXPECT_TRUE(report.opened) << report.error;
        EXPECT_NE(problemsText(report).find(disc + "VIDEO_TS/" + c.problem), std::string::npos)
            << problemsText(report);
        const tavrel::testing::ProcessResult verify =
            tavrel::testing::runProcess({TAVREL_CLI_PATH, "verify", disc});
        EXPECT_EQ(verify.exitStatus, 1);
        EXPECT_NE(verify.output.find(disc + "VIDEO_TS/" + c.problem), std::string::npos)
            << verify.output;
    }
}

TEST_F(DiscWalk, SomethingThatIsNoDisc) {
    writeFile(m_work.file("not.iso"), std::string(100000, 'x'));
    const WalkReport report = walkDisc(m_work.file("not.iso"));
    EXPECT_FALSE(report.opened);
    EXPECT_FALSE(report.error.empty());
}

}  // namespace
