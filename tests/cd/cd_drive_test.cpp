// SPDX-License-Identifier: GPL-3.0-or-later
// The table of contents, CD-Text and sector reads of generated CUE/BIN images through libcdio.
#include "cd/cd_drive.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "support/cd_image.h"
#include "support/temp_folder.h"

namespace tavrel::cd {
namespace {

using testing::CdImage;
using testing::ImageTrack;
using testing::TempFolder;
using testing::writeCdImage;

// Writes small CUE/BIN images into a temporary folder, opens them as discs and compares what comes
// back with the known layout and bytes. The tests open through this helper, save where the open
// itself has to fail. It reports a failed open with its error text but still returns the null
// pointer, since gtest's ASSERT macros cannot be used in a function that returns a value. Callers
// therefore assert on the disc before using it.
std::unique_ptr<CdDisc> openOrFail(const std::string& path) {
    std::string error;
    auto disc = CdDisc::open(path, &error);
    EXPECT_TRUE(disc) << error;
    return disc;
}

TEST(CdDrive, ReadsTheTableOfContentsOfAnImage) {
    TempFolder folder;
    CdImage image = writeCdImage(folder.path(), "disc", {{300}, {225, true}, {12}, {375}});
    auto disc = openOrFail(image.cue);
    ASSERT_TRUE(disc);
    DiscRecord record;
    std::string error;
    ASSERT_TRUE(disc->readToc(record, &error)) << error;
    ASSERT_EQ(record.trackCount(), 4);
    // Running sums of the track lengths: 0, 300, 300 + 225 = 525, 525 + 12 = 537, and 537 + 375 =
    // 912 for the lead-out, which is the fifth entry though trackCount() is 4.
    const int starts[] = {0, 300, 525, 537, 912};
    for (int i = 0; i <= 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(record.entries[i].start, starts[i]);
        EXPECT_EQ(record.entries[i].number, i < 4 ? i + 1 : kLeadOutNumber);
        EXPECT_EQ(record.entries[i].isData(), i == 1);
    }
    // Index 2 is the 12-sector track from 525 to 536. The expected 11 is the distance from its
    // first to its last sector, one less than the sector count.
    EXPECT_EQ(record.trackLength(2), 11);
}

TEST(CdDrive, SectorsComeBackAsTheBinHoldsThem) {
    TempFolder folder;
    CdImage image = writeCdImage(folder.path(), "disc", {{30}, {45}});
    auto disc = openOrFail(image.cue);
    ASSERT_TRUE(disc);
    std::string error;
    // Both ends are inclusive: 30 to 74 is 74 - 30 + 1 = 45 sectors, exactly the second track.
    ASSERT_TRUE(disc->startReading(30, 74, &error)) << error;
    std::string bytes;
    // A null pointer ends the loop both at the end of the range and on an error, so readFailed()
    // has to be asked afterwards.
    while (const uint8_t* sector = disc->readSector())
        bytes.append(reinterpret_cast<const char*>(sector), kSectorBytes);
    EXPECT_FALSE(disc->readFailed());
    EXPECT_EQ(disc->sectorsRead(), 45);
    EXPECT_TRUE(bytes == image.trackBytes[1]);
}

TEST(CdDrive, ATruncatedBinFailsTheRead) {
    TempFolder folder;
    CdImage image = writeCdImage(folder.path(), "disc", {{30}, {45}});
    auto disc = openOrFail(image.cue);
    ASSERT_TRUE(disc);
    DiscRecord record;
    ASSERT_TRUE(disc->readToc(record, nullptr));
    // As a drive that fails in the middle of a track: the table was read, the data is gone.
    std::filesystem::resize_file(image.bin, 50 * kSectorBytes);
    // The file now holds the 30 sectors of the first track and 20 of the second, so the range
    // starts on existing data and runs out inside it.
    ASSERT_TRUE(disc->startReading(30, 74, nullptr));
    int sectors = 0;
    while (disc->readSector()) ++sectors;
    EXPECT_TRUE(disc->readFailed());
    EXPECT_LT(sectors, 45);
}

TEST(CdDrive, CdTextOfTheCue) {
    TempFolder folder;
    CdImage image =
        writeCdImage(folder.path(), "disc", {{30, false, "First"}, {45, false, "Zweite"}},
                     {"The Band", "The Album"});
    auto disc = openOrFail(image.cue);
    ASSERT_TRUE(disc);
    CdText text = disc->cdText();
    EXPECT_EQ(text.artist, "The Band");
    EXPECT_EQ(text.title, "The Album");
    EXPECT_EQ(text.trackTitles, (std::vector<std::string>{"First", "Zweite"}));
}

TEST(CdDrive, ACueWithoutItsBinIsNamed) {
    TempFolder folder;
    CdImage image = writeCdImage(folder.path(), "disc", {{30}});
    std::filesystem::rename(image.bin, folder.file("other.bin"));
    std::string error;
    // The CUE still exists, so the missing BIN must be noticed on opening, not at the first read.
    EXPECT_FALSE(CdDisc::open(image.cue, &error));
    EXPECT_NE(error.find(image.bin), std::string::npos) << error;
    EXPECT_FALSE(CdDisc::open(folder.file("none.cue"), &error));
    EXPECT_NE(error.find("none.cue"), std::string::npos) << error;
}

TEST(CdDrive, AnUpperCaseCueFindsItsUpperCaseBin) {
    // libcdio looks for NAME.BIN beside NAME.CUE, as images made on Windows are often named.
    TempFolder folder;
    CdImage image = writeCdImage(folder.path(), "disc", {{30}, {45}});
    std::filesystem::rename(image.cue, folder.file("DISC.CUE"));
    std::filesystem::rename(image.bin, folder.file("DISC.BIN"));
    auto disc = openOrFail(folder.file("DISC.CUE"));
    ASSERT_TRUE(disc);
    DiscRecord record;
    std::string error;
    ASSERT_TRUE(disc->readToc(record, &error)) << error;
    EXPECT_EQ(record.trackCount(), 2);
}

}  // namespace
}  // namespace tavrel::cd
