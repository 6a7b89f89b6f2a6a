// SPDX-License-Identifier: GPL-3.0-or-later
// The disc id, play times and default texts, with values worked out by hand from the CDDB
// formula.
#include "cd/disc_record.h"

#include <gtest/gtest.h>

#include "cd/cd_drive.h"
#include "disc_fixtures.h"
#include "support/cd_image.h"
#include "support/temp_folder.h"

namespace tavrel::cd {
namespace {

TEST(DiscRecord, DiscIdOfThreeTracks) {
    // s = 2, 242, 482; digit sums 2 + 8 + 14 = 24; t = 722 - 2 = 720 = 0x2d0; n = 3.
    DiscRecord disc = discWithStarts({0, 18000, 36000, 54000});
    // The id and the length are both filled in by this call; discIdText() and cdPlayerKey() then
    // format the same number in lower and upper case hex.
    ComputeDiscId(disc);
    EXPECT_EQ(disc.discId, 0x1802d003u);
    EXPECT_EQ(disc.discIdText(), "1802d003");
    EXPECT_EQ(disc.cdPlayerKey(), "1802D003");
    // The length is the lead-out with its 150-sector pregap, (54000 + 150) / 75 = 722, and so is 2
    // seconds more than the t that goes into the id.
    EXPECT_EQ(disc.discLength, 722);
}

// Here the starts come from an image on disk through readToc instead of a fixture, so the cue
// sheet, the table of contents and the formula have to agree.
TEST(DiscRecord, DiscIdOfAGeneratedImage) {
    testing::TempFolder folder;
    auto image = testing::writeCdImage(folder.path(), "tones", {{300}, {225}, {375}});
    auto cd = CdDisc::open(image.cue, nullptr);
    ASSERT_TRUE(cd);
    DiscRecord disc;
    ASSERT_TRUE(cd->readToc(disc, nullptr));
    ComputeDiscId(disc);
    // Starts 0, 300, 525, lead-out 900: s = 150/75 = 2, 450/75 = 6, 675/75 = 9, digit sum 17
    // = 0x11; t = 1050/75 - 2 = 12 = 0x0c; n = 3.
    EXPECT_EQ(disc.discId, 0x11000c03u);
    EXPECT_EQ(disc.discLength, 14);
}

TEST(DiscRecord, PlayTimes) {
    const struct {
        int sectors;
        // Text is minutes, seconds and leftover sectors: 13499 = 179 * 75 + 74 gives 2:59.74.
        // Minutes don't roll over into hours, so 4500 seconds stay 75:00.
        const char* text;
    } cases[] = {{0, "0:00.00"}, {74, "0:00.74"}, {13499, "2:59.74"}, {4500 * 75, "75:00.00"}};
    for (const auto& c : cases) EXPECT_EQ(playTimeText(c.sectors), c.text) << c.sectors;
    // A track of exactly 13500 sectors is 13499 long.
    DiscRecord disc = discWithStarts({0, 13500});
    EXPECT_EQ(playTimeText(disc.trackLength(0)), "2:59.74");
    // Whole seconds are rounded down: 13499 / 75 is 179, although the track fills exactly 180
    // seconds on the disc.
    EXPECT_EQ(disc.trackLength(0) / kSectorsPerSecond, 179);
}

TEST(DiscRecord, DefaultTextsNameDataTracks) {
    DiscRecord disc = discWithStarts({0, 300, 600, 900});
    // The flag has to be set before the reset, which picks "DataTrack" or "AudioTrack" from it.
    // The old title of the first track shows that the reset overwrites names instead of filling
    // gaps.
    disc.entries[1].flags = kDataTrackFlag;
    disc.entries[0].title = "old";
    ResetDiscTexts(disc);
    EXPECT_EQ(disc.artist, "no artist");
    EXPECT_EQ(disc.title, "no title");
    EXPECT_EQ(disc.entries[0].title, "AudioTrack 01");
    EXPECT_EQ(disc.entries[1].title, "DataTrack 02");
    EXPECT_EQ(disc.entries[2].title, "AudioTrack 03");
    EXPECT_EQ(disc.genreCode, 17);
    EXPECT_EQ(disc.year.size(), 4u);
    EXPECT_EQ(disc.submittedVia, "Tavrel(CDDB) 1.0");
}

TEST(DiscRecord, RenameTrackKeepsANameForBlankText) {
    const struct {
        std::string typed;
        std::string title;  // afterwards
        bool renamed;
    } cases[] = {
        {"Intro", "Intro", true},
        {"AudioTrack 01", "AudioTrack 01", false},  // unchanged
        {"", "AudioTrack 01", false},
        {" \t ", "AudioTrack 01", false},
        {"\x01\x1f", "AudioTrack 01", false},  // nothing left once cleaned
        {"Tab\there\n", "Tabhere", true},
        {"AC/DC", "AC/DC", true},  // the file name, not the title, loses the "/"
        {std::string(300, 'x'), std::string(255, 'x'), true},
    };
    // Each case starts from a fresh disc with default texts, so "AudioTrack 01" is both the name
    // to keep and the one that counts as unchanged. The second track is checked too, since a
    // rename may touch one entry only.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        DiscRecord disc = discWithStarts({0, 300, 600});
        ResetDiscTexts(disc);
        EXPECT_EQ(RenameTrack(disc, 0, c.typed), c.renamed);
        EXPECT_EQ(disc.entries[0].title, c.title);
        EXPECT_EQ(disc.entries[1].title, "AudioTrack 02");
    }
    // With one track, index 1 is the lead-out: an entry that exists but is no track, so it's
    // refused like the index below zero and its title stays empty.
    DiscRecord disc = discWithStarts({0, 300});
    ResetDiscTexts(disc);
    EXPECT_FALSE(RenameTrack(disc, 1, "the lead-out"));
    EXPECT_FALSE(RenameTrack(disc, -1, "x"));
    EXPECT_EQ(disc.leadOut().title, "");
}

}  // namespace
}  // namespace tavrel::cd
