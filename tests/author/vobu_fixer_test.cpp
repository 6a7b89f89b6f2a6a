// SPDX-License-Identifier: GPL-3.0-or-later
#include "author/vobu_fixer.h"

#include <dvdread/nav_read.h>
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "base/fatal_error.h"
#include "support/file_size_limit.h"
#include "support/temp_folder.h"

namespace tavrel::author {
namespace {

// Checks how the values of a nav pack are worked out from the VOBU records of a VOB, and how they
// are written into the finished VOB files. Domain builds the records in memory; a test then
// changes what it needs, such as video flags, packet times, buttons or picture attributes, and
// calls navPackValues for one VOBU index. Expected distances follow from Domain's layout, where
// VOBU i starts at sector 5 * i. The last tests run fixVobus on a temporary folder and check the
// bytes written or the FatalError thrown.
constexpr uint32_t kVideo = 0x80000000;
// The flags share a word with the sector distance, so expected entries are written as flag |
// distance: kBetween | 95 is 95 sectors ahead with video passed over on the way.
constexpr uint32_t kBetween = 0x40000000;

// A still-picture song as the multiplexer makes it: VOBUs half a second apart, five sectors
// each, video only in the first one; cells split at cellStarts (VOBU indexes).
struct Domain {
    StreamDescription streams;
    // Points to the object that streams.vobs owns, so tests can change the records after
    // construction.
    VobDescription* vob = nullptr;

    // cellStarts must begin with 0 and rise, or some VOBUs get no cell limits. Domain(20, {0, 10})
    // gives the cells 0 to 9 and 10 to 19; the last cell runs to count - 1.
    Domain(int count, std::vector<int> cellStarts = {0}) {
        auto description = std::make_unique<VobDescription>();
        vob = description.get();
        vob->vobId = 1;
        int cell = 0;
        for (int i = 0; i < count; ++i) {
            VobuRecord r;
            r.sector = 5 * i;
            r.lastSector = 5 * i + 4;
            r.fileSector = 5 * i;
            r.fileNumber = 1;
            r.startTime = 45000LL * i;
            r.endTime = 45000LL * (i + 1);
            r.hasVideo = i == 0;
            // cell counts from 0 and moves on at the VOBU where the next cell starts: with {0,
            // 10}, VOBU 9 gets id 257 and VOBU 10 gets 258. The size check comes first so that the
            // last cell does not read past the list.
            if (cell + 1 < static_cast<int>(cellStarts.size()) && i == cellStarts[cell + 1]) ++cell;
            r.cellId = 256 + cell + 1;
            vob->vobus.push_back(r);
        }
        for (size_t c = 0; c < cellStarts.size(); ++c) {
            const int first = cellStarts[c];
            const int last = c + 1 < cellStarts.size() ? cellStarts[c + 1] - 1 : count - 1;
            for (int i = first; i <= last; ++i) {
                vob->vobus[i].firstVobuInCell = first;
                vob->vobus[i].lastVobuInCell = last;
            }
        }
        vob->cellCount = static_cast<int>(cellStarts.size());
        streams.video.frameRate.index = 4;
        // Moving the unique_ptr leaves the object where it is, so vob stays valid.
        streams.vobs.push_back(std::move(description));
    }
};

TEST(VobuFixer, SearchEntriesInsideOneCell) {
    Domain d(40);
    // With this, VOBU 20 has video on both sides: VOBU 30 is 150 - 100 = 50 sectors ahead, VOBU 0
    // is 100 back.
    d.vob->vobus[30].hasVideo = true;
    const NavPackValues mid = navPackValues(d.streams, *d.vob, 20);
    EXPECT_EQ(mid.next, 5u);
    EXPECT_EQ(mid.previous, 5u);
    EXPECT_EQ(mid.nextVideo, kVideo | 50);
    EXPECT_EQ(mid.previousVideo, kVideo | 100);
    // Forward order 240, 120, 60, 20, 15 ... 1 half-seconds; index 18 is 0.5 s.
    EXPECT_EQ(mid.forward[18], 5u);
    EXPECT_EQ(mid.forward[4], 75u);  // 15 half-seconds: VOBU 35, no between test below 20
    // 20 half-seconds run past the cell's last VOBU 39, four beyond VOBU 35, with video at VOBU
    // 30 in between.
    EXPECT_EQ(mid.forward[3], kBetween | 95);
    EXPECT_EQ(mid.forward[2], 95u);  // same target as the step before: no test
    EXPECT_EQ(mid.backward[0], 5u);
    EXPECT_EQ(mid.backward[14], 75u);           // 15 half-seconds back: VOBU 5
    EXPECT_EQ(mid.backward[15], kVideo | 100);  // 20 back: VOBU 0, which holds video
    EXPECT_EQ(mid.backward[16], kNoVobu);       // 60 back: before the cell
    EXPECT_EQ(mid.cellElapsed, 0x000010C0u);    // 10 s at 30-frame timing
    EXPECT_EQ(mid.vobStart, 0u);
    EXPECT_EQ(mid.vobEnd, 40u * 45000);

    const NavPackValues last = navPackValues(d.streams, *d.vob, 39);
    EXPECT_EQ(last.next, kNoVobu);
    EXPECT_EQ(last.nextVideo, kNoVideoVobu);
    for (int k = 0; k < kSearchSteps; ++k) {
        SCOPED_TRACE(k);
        EXPECT_EQ(last.forward[k], kNoVobu);
    }
    const NavPackValues first = navPackValues(d.streams, *d.vob, 0);
    EXPECT_EQ(first.previous, kNoVobu);
    EXPECT_EQ(first.previousVideo, kNoVideoVobu);
    EXPECT_EQ(first.backward[0], kNoVobu);
    EXPECT_EQ(first.forward[18], 5u);
}

TEST(VobuFixer, EntriesStopAtCellBoundaries) {
    // VOBU 9 ends the first cell and VOBU 10 opens the second, so each has a neighbour in the VOB
    // that its entries must not reach.
    Domain d(20, {0, 10});
    const NavPackValues end = navPackValues(d.streams, *d.vob, 9);
    EXPECT_EQ(end.next, kNoVobu);
    EXPECT_EQ(end.forward[18], kNoVobu);
    EXPECT_EQ(end.cellNumber, 1);
    const NavPackValues start = navPackValues(d.streams, *d.vob, 10);
    EXPECT_EQ(start.previous, kNoVobu);
    EXPECT_EQ(start.previousVideo, kNoVideoVobu);  // VOBU 0 holds video but lies in cell 1
    EXPECT_EQ(start.backward[0], kNoVobu);
    EXPECT_EQ(start.cellNumber, 2);
    EXPECT_EQ(start.cellElapsed, 0x000000C0u);
    const NavPackValues later = navPackValues(d.streams, *d.vob, 12);
    EXPECT_EQ(later.cellElapsed, 0x000001C0u);  // 1 s into cell 2
}

TEST(VobuFixer, PalTimingInCellElapsedTime) {
    Domain d(30);
    d.streams.video.frameRate.index = 3;
    // The low byte holds the frame-rate code in its top two bits, 0x40 here and 0xC0 for index 4,
    // and the frames in BCD below them.
    EXPECT_EQ(navPackValues(d.streams, *d.vob, 20).cellElapsed, 0x00001040u);
    // 1:02:05 and 12.5 frames, rounded by half a frame.
    d.vob->vobus[21].startTime = 90000LL * 3725 + 45000;
    EXPECT_EQ(navPackValues(d.streams, *d.vob, 21).cellElapsed, 0x01020553u);
    d.streams.video.frameRate.index = 4;
    // At index 4 a frame lasts 3003 ticks and thirty of them 90090, so this is 59 s and 7 frames:
    // 0xC0 | 0x07 is 0xC7.
    d.vob->vobus[21].startTime = 90090LL * 59 + 3003 * 7;
    EXPECT_EQ(navPackValues(d.streams, *d.vob, 21).cellElapsed, 0x000059C7u);
}

TEST(VobuFixer, AudioAndSubpictureSynchronisation) {
    Domain d(12, {0, 6});  // the song's cell begins at VOBU 6
    AudioAttributes mp2;
    mp2.format.index = kAudioMp2;
    mp2.streamNumber = 1;
    d.streams.audio.push_back(mp2);
    SubpictureAttributes picture;
    picture.streamId = 1;
    d.streams.subpictures.push_back(picture);
    // One audio packet per VOBU, starting 1000 ticks early in the last sector of the VOBU before.
    std::vector<PacketTime>& audio = d.vob->channels[8];
    // The fields are start time, end time and sector. For VOBU 5 the loop below adds a packet from
    // 224000 to 270000 in sector 24, which spans the VOBU's start at 225000.
    audio.push_back({0, 45000, 1});
    for (int i = 1; i < 12; ++i)
        audio.push_back({45000LL * i - 1000, 45000LL * (i + 1), 5 * i - 1});
    // The page's sub-picture packet in the first VOBU, shown for five seconds until the next
    // unit (in VOBU 10) replaces it.
    d.vob->channels[32].push_back({0, 450000, 2});
    d.vob->channels[32].push_back({450000, 450000, 51});

    const NavPackValues first = navPackValues(d.streams, *d.vob, 0);
    ASSERT_EQ(first.audioSync.size(), 1u);
    EXPECT_EQ(first.audioSync[0], 1);
    ASSERT_EQ(first.subpictureSync.size(), 1u);
    EXPECT_EQ(first.subpictureSync[0], 0u);  // the packet is in this VOBU

    const NavPackValues fifth = navPackValues(d.streams, *d.vob, 5);
    EXPECT_EQ(fifth.audioSync[0], 0x8001);                 // one sector back
    // Bit 31 means backwards here, not video. The distance runs between VOBU starts, 25 - 0, and
    // not to the packet's own sector 2.
    EXPECT_EQ(fifth.subpictureSync[0], 0x80000000u | 25);  // still showing, five VOBUs back

    // The last unit stays on to the end.
    EXPECT_EQ(navPackValues(d.streams, *d.vob, 10).subpictureSync[0], 0u);
    EXPECT_EQ(navPackValues(d.streams, *d.vob, 11).subpictureSync[0], 0x80000000u | 5);

    // Still shown in the next cell, and found from there.
    EXPECT_EQ(navPackValues(d.streams, *d.vob, 7).subpictureSync[0], 0x80000000u | 35);
    d.vob->channels[32].clear();
    EXPECT_EQ(navPackValues(d.streams, *d.vob, 0).subpictureSync[0], kNoSubpictureSync);

    AudioAttributes unused;
    unused.format.index = kAudioAc3;
    unused.streamNumber = 1;
    d.streams.audio.push_back(unused);
    // No packets were recorded for this stream, yet it keeps its place in audioSync.
    EXPECT_EQ(navPackValues(d.streams, *d.vob, 3).audioSync[1], kNoAudioSync);
}

TEST(VobuFixer, ButtonsOfMenuPgcOrOfTheVob) {
    Domain d(3);
    Pgc menu;
    for (int i = 0; i < 8; ++i) {
        ButtonDescription b;
        b.x1 = 10 * i;
        // Byte 5 carries the button's number, so a command given to the wrong button would show.
        b.commands.push_back({0x30, 0x03, 0, 0, 0, static_cast<uint8_t>(i + 1), 0, 0});
        menu.buttons.push_back(b);
    }
    d.vob->firstPgc = &menu;
    d.vob->buttonColourTable = {0xBA, 0x98, 0xFF, 0xF0};
    const NavPackValues values = navPackValues(d.streams, *d.vob, 2);
    EXPECT_TRUE(values.highlight);
    ASSERT_EQ(values.buttons.size(), 8u);
    // Buttons count from 1 and form a ring: up and left from the first lead to the last, down and
    // right from the last to the first.
    EXPECT_EQ(values.buttons[0].up, 8);
    EXPECT_EQ(values.buttons[0].left, 8);
    EXPECT_EQ(values.buttons[7].down, 1);
    EXPECT_EQ(values.buttons[7].right, 1);
    EXPECT_EQ(values.buttons[4].command[5], 5);
    EXPECT_EQ(values.highlightStart, 0u);
    EXPECT_EQ(values.colourTable[0], 0xBA);

    Pgc title;
    // Neither this PGC nor the VOB has buttons yet; the seven added to the VOB below are then used
    // instead.
    d.vob->firstPgc = &title;
    EXPECT_FALSE(navPackValues(d.streams, *d.vob, 0).highlight);
    d.vob->buttons.resize(7);
    EXPECT_EQ(navPackValues(d.streams, *d.vob, 1).buttons.size(), 7u);
}

TEST(VobuFixer, WidePicturesGetLetterboxedButtonsInGroupsOfEighteen) {
    Domain d(3);
    d.vob->buttons.resize(20);
    EXPECT_EQ(navPackValues(d.streams, *d.vob, 0).letterboxHeight, 0);
    EXPECT_EQ(navPackValues(d.streams, *d.vob, 0).buttons.size(), 20u);
    d.streams.video.tvFormat.index = kPal;
    d.streams.video.aspectRatio.index = kAspect16x9;
    const NavPackValues values = navPackValues(d.streams, *d.vob, 0);
    EXPECT_EQ(values.letterboxHeight, 576);
    ASSERT_EQ(values.buttons.size(), 18u);
    EXPECT_EQ(values.buttons[17].down, 1);  // the ring closes inside the group
}

TEST(VobuFixer, RewritesOnlyTheNavPacksInPlace) {
    // testing means tavrel::testing here, because lookup reaches the enclosing tavrel before the
    // global namespace with GoogleTest's own.
    testing::TempFolder folder;
    Domain d(4);
    // The file holds nothing but 0xEE, so a 0xBA or a clock of 1234 found in it later must come
    // from these records.
    for (auto& r : d.vob->vobus) {
        r.headerCopy[0] = 0x00;
        r.headerCopy[3] = 0xBA;
        r.scr = 1234;
    }
    const std::string base = folder.file("VTS_01");
    const std::string untouched(4 * 5 * 2048, '\xEE');
    testing::writeFile(base + "_1.VOB", untouched);
    std::vector<std::pair<int, int>> progress;
    fixVobus(d.streams, base,
             [&](int phase, int percent) { progress.emplace_back(phase, percent); });
    const std::string after = testing::readFile(base + "_1.VOB");
    ASSERT_EQ(after.size(), untouched.size());
    for (int v = 0; v < 4; ++v) {
        SCOPED_TRACE(v);
        const auto* pack = reinterpret_cast<const uint8_t*>(after.data()) + 5 * 2048 * v;
        EXPECT_EQ(pack[3], 0xBA);
        dsi_t dsi;
        // The DSI data begin at byte 1031: the pack's second packet starts at 1024, followed by
        // six header bytes and the substream number.
        navRead_DSI(&dsi, const_cast<uint8_t*>(pack) + 1031);
        EXPECT_EQ(dsi.dsi_gi.nv_pck_lbn, 5u * v);
        EXPECT_EQ(dsi.dsi_gi.nv_pck_scr, 1234u);
        EXPECT_EQ(dsi.dsi_gi.vobu_ea, 4u);
        EXPECT_EQ(after.substr(5 * 2048 * v + 2048, 4 * 2048), untouched.substr(0, 4 * 2048));
    }
    ASSERT_FALSE(progress.empty());
    EXPECT_EQ(progress.front(), std::make_pair(1, 0));
    EXPECT_EQ(progress.back(), std::make_pair(1, 100));
}

TEST(VobuFixer, MissingOutputFileIsFatal) {
    testing::TempFolder folder;
    Domain d(1);
    EXPECT_THROW(fixVobus(d.streams, folder.file("VTS_09"), {}), base::FatalError);
}

TEST(VobuFixer, FailedWriteNamesTheFile) {
    testing::TempFolder folder;
    Domain d(1);
    const std::string vob = folder.file("VTS_01_1.VOB");
    // Written before the limit below is set, which would stop this write too.
    testing::writeFile(vob, std::string(5 * 2048, '\0'));
    try {
        // Declared inside the try block, so it is destroyed before the checks in the handler run.
        const tavrel::testing::FileSizeLimit full(1);
        fixVobus(d.streams, folder.file("VTS_01"), {});
        ADD_FAILURE() << "a failed write passed";
    } catch (const base::FatalError& e) {
        EXPECT_NE(std::string(e.what()).find(vob), std::string::npos) << e.what();
        EXPECT_NE(std::string(e.what()).find(std::strerror(EFBIG)), std::string::npos) << e.what();
    }
}

}  // namespace
}  // namespace tavrel::author
