// SPDX-License-Identifier: GPL-3.0-or-later
// The player rules on discs tavrel-cli builds, and on copies whose information files or NAV
// packs were changed byte by byte from the DVD formats so that each fault shows once.
#include "verify/player_rules.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <functional>

#include "support/process.h"
#include "support/temp_folder.h"
#include "support/tone_disc.h"

namespace {

using tavrel::testing::readFile;
using tavrel::testing::TempFolder;
using tavrel::testing::ToneAlbum;
using tavrel::testing::writeFile;
using tavrel::verify::checkPlayerRules;

std::string problemsText(const std::vector<tavrel::verify::WalkProblem>& problems) {
    std::string text;
    for (const auto& p : problems) text += p.where + ": " + p.what + "\n";
    return text;
}

bool mentions(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

uint32_t be32(const std::string& bytes, size_t at) {
    auto b = [&](size_t i) { return uint32_t(static_cast<uint8_t>(bytes[at + i])); };
    return b(0) << 24 | b(1) << 16 | b(2) << 8 | b(3);
}

void put32(std::string& bytes, size_t at, uint32_t value) {
    for (int i = 0; i < 4; ++i) bytes[at + i] = char(value >> (24 - 8 * i));
}

class PlayerRules : public ::testing::Test {
protected:
    void SetUp() override { setenv("TAVREL_CONFIG_DIR", m_work.file("config").c_str(), 1); }

    std::string build(const std::vector<ToneAlbum>& albums,
                      const std::vector<std::string>& options = {}) {
        m_disc = tavrel::testing::buildToneDisc(m_work, albums, options);
        return m_disc;
    }

    // Changes an information file and its backup alike.
    void patchIfo(const std::string& name, const std::function<void(std::string&)>& patch) {
        for (const char* extension : {".IFO", ".BUP"}) {
            const std::string path = m_disc + "VIDEO_TS/" + name + extension;
            std::string bytes = readFile(path);
            ASSERT_GT(bytes.size(), 2048u) << path;
            patch(bytes);
            writeFile(path, bytes);
        }
    }

    TempFolder m_work;
    std::string m_disc;
};

TEST_F(PlayerRules, VideoAttributesOfEveryDomainCarryTheTitlesStandard) {
    // One album: no manager menus and no titleset menus, yet both blocks must read as PAL.
    build({{2, 0.5}}, {"--tv", "pal"});
    std::string titles;
    patchIfo("VTS_01_0", [&](std::string& ifo) {
        titles = ifo.substr(0x200, 2);
        ifo.replace(0x100, 2, titles);
    });
    patchIfo("VIDEO_TS", [&](std::string& ifo) { ifo.replace(0x100, 2, titles); });
    EXPECT_FALSE(mentions(problemsText(checkPlayerRules(m_disc)), "video attributes"));

    patchIfo("VTS_01_0", [](std::string& ifo) { ifo.replace(0x100, 2, 2, '\0'); });
    patchIfo("VIDEO_TS", [](std::string& ifo) { ifo.replace(0x100, 2, 2, '\0'); });
    const std::string text = problemsText(checkPlayerRules(m_disc));
    EXPECT_TRUE(mentions(text,
                         "VIDEO_TS.IFO, manager menus: video attributes say MPEG-1 NTSC 720x480 "
                         "4:3, the titles are MPEG-2 PAL 720x576 4:3\n"))
        << text;
    EXPECT_TRUE(mentions(text, "VTS_01_0.IFO, titleset menus: video attributes say MPEG-1 NTSC"))
        << text;

    // The command line lists the same lines among its problems.
    const tavrel::testing::ProcessResult verified =
        tavrel::testing::runProcess({TAVREL_CLI_PATH, "verify", m_disc});
    EXPECT_EQ(verified.exitStatus, 1);
    EXPECT_TRUE(mentions(verified.output, text)) << verified.output;
}

TEST_F(PlayerRules, AShortVobuInALongerCell) {
    // Two albums: the menu page's cell is one still VOBU, short and allowed.
    build({{1, 3.0}, {1, 0.5}});
    EXPECT_FALSE(mentions(problemsText(checkPlayerRules(m_disc)), "menus, VOB"));

    // The second VOBU of the first song (PCI at pack offset 45, VOBU end time at PCI offset 16)
    // made to end 0.016 s after it starts.
    const std::string vob = m_disc + "VIDEO_TS/VTS_01_1.VOB";
    std::string bytes = readFile(vob);
    int navPacks = 0;
    uint32_t sector = 0;
    for (size_t at = 0; at + 2048 <= bytes.size(); at += 2048) {
        const auto* p = reinterpret_cast<const uint8_t*>(bytes.data() + at);
        if (!(p[38] == 0 && p[39] == 0 && p[40] == 1 && p[41] == 0xBF && p[44] == 0)) continue;
        if (++navPacks != 2) continue;
        sector = uint32_t(at / 2048);
        put32(bytes, at + 45 + 16, be32(bytes, at + 45 + 12) + 1440);
        break;
    }
    ASSERT_EQ(navPacks, 2);
    writeFile(vob, bytes);
    const std::string text = problemsText(checkPlayerRules(m_disc));
    EXPECT_TRUE(mentions(text, ": the VOBU at sector " + std::to_string(sector) +
                                   " lasts 0.016 s, less than 0.4 s in a cell of "))
        << text;
}

TEST_F(PlayerRules, PgcTimeIsTheSumOfItsCellTimes) {
    // Seven songs of lengths that are no whole number of frames: each cell's time is rounded on
    // its own, and the PGC's time must add up the same.
    std::vector<ToneAlbum> albums{{7, 1.37, 2.11}};
    build(albums, {"--audio", "mp2", "--tv", "ntsc"});
    EXPECT_FALSE(mentions(problemsText(checkPlayerRules(m_disc)), "playback time"))
        << problemsText(checkPlayerRules(m_disc));

    // The first title PGC's time (PGC offset 4) a frame off.
    patchIfo("VTS_01_0", [](std::string& ifo) {
        const size_t table = size_t(be32(ifo, 0xCC)) * 2048;  // VTS_PGCIT
        const size_t pgc = table + be32(ifo, table + 8 + 4);
        const char frame = ifo[pgc + 7];
        ifo[pgc + 7] = char((frame & 0x0F) < 9 ? frame + 1 : frame - 1);
    });
    const std::string text = problemsText(checkPlayerRules(m_disc));
    EXPECT_TRUE(mentions(text, "titleset 1 titles, PGC 1: playback time of ")) << text;
}

}  // namespace
