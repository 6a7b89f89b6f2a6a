// SPDX-License-Identifier: GPL-3.0-or-later
#include "pipeline/disc_files.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "fake_engines.h"
#include "support/temp_folder.h"

namespace tavrel::pipeline {
namespace {

// Each case lists the files put into VIDEO_TS and the paths expected back, in order. The files of
// VIDEO_TS come first, then the titlesets by number, and within a titleset the IFO, the VOBs and
// the BUP. Names are matched in either case and returned as they are spelled on disk.
TEST(OldDiscFiles, FollowsTheSearchOrderAndFindsEveryTitleset) {
    struct Case {
        const char* name;
        std::vector<std::string> present;
        std::vector<std::string> found;
    } cases[] = {
        {"nothing", {}, {}},
        {"one title VOB of titleset 3", {"VTS_03_1.VOB"}, {"VTS_03_1.VOB"}},
        {"lower case and the hundredth VOB",
         {"vts_09_100.vob", "video_ts.bup"},
         {"video_ts.bup", "vts_09_100.vob"}},
        {"search order",
         {"VTS_01_0.BUP", "VTS_01_1.VOB", "VTS_01_0.IFO", "VIDEO_TS.IFO"},
         {"VIDEO_TS.IFO", "VTS_01_0.IFO", "VTS_01_1.VOB", "VTS_01_0.BUP"}},
        // An old disc may lack any titleset (a failed build, a file removed by hand); its
        // later titlesets are still its files.
        {"titleset 10 with a gap",
         {"VTS_10_0.IFO", "VTS_10_1.VOB"},
         {"VTS_10_0.IFO", "VTS_10_1.VOB"}},
        {"titlesets 10 and 11 after missing ones",
         {"VTS_11_0.IFO", "VTS_10_0.IFO", "VTS_11_1.VOB", "VTS_10_1.VOB"},
         {"VTS_10_0.IFO", "VTS_10_1.VOB", "VTS_11_0.IFO", "VTS_11_1.VOB"}},
        {"the last titleset", {"VTS_99_0.BUP", "VTS_99_1.VOB"}, {"VTS_99_1.VOB", "VTS_99_0.BUP"}},
        {"not a disc file", {"VTS_01_1.VOB.part", "notes.txt"}, {}},
    };
    // A new folder for each case keeps files of an earlier one out of the result.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        tavrel::testing::TempFolder folder;
        std::filesystem::create_directory(folder.file("VIDEO_TS"));
        for (const std::string& name : c.present) testing::touch(folder.file("VIDEO_TS/" + name));
        std::vector<std::string> expected;
        for (const std::string& name : c.found) expected.push_back(folder.file("VIDEO_TS/" + name));
        EXPECT_EQ(findOldDiscFiles(folder.path()), expected);
        // The folder as typed, without its trailing "/", gives the same.
        std::string typed = folder.path();
        // TempFolder's path ends in "/", which is removed here; the returned paths must still have
        // exactly one separator before VIDEO_TS.
        typed.pop_back();
        EXPECT_EQ(findOldDiscFiles(typed), expected);
    }
}

TEST(OldDiscFiles, NoneThroughALinkedVideoTs) {
    tavrel::testing::TempFolder folder;
    std::filesystem::create_directory(folder.file("elsewhere"));
    testing::touch(folder.file("elsewhere/VTS_01_1.VOB"));
    // The link's target holds a well-formed title VOB, so an empty result shows that the link was
    // not followed to files kept elsewhere.
    std::filesystem::create_directory_symlink(folder.file("elsewhere"), folder.file("video_ts"));
    EXPECT_TRUE(findOldDiscFiles(folder.path()).empty());
}

// A disc file name directly in the folder does not count, and a folder that does not exist gives
// an empty list, not an error.
TEST(OldDiscFiles, AFolderWithoutVideoTsHasNone) {
    tavrel::testing::TempFolder folder;
    testing::touch(folder.file("VIDEO_TS.IFO"));
    EXPECT_TRUE(findOldDiscFiles(folder.path()).empty());
    EXPECT_TRUE(findOldDiscFiles(folder.file("missing")).empty());
}

TEST(DiskSpace, TellsFileSystemsApart) {
    tavrel::testing::TempFolder folder;
    std::filesystem::create_directory(folder.file("a"));
    auto here = diskSpace(folder.path());
    auto below = diskSpace(folder.file("a"));
    ASSERT_TRUE(here && below);
    // A subfolder lies on the same file system as its parent, so both must report the same device.
    EXPECT_EQ(here->device, below->device);
    EXPECT_GT(here->freeMiB, 0);
    // On Linux /proc is a file system of its own, which gives a second device without mounting
    // anything.
    auto proc = diskSpace("/proc");
    ASSERT_TRUE(proc);
    EXPECT_NE(proc->device, here->device);
    // A path that does not exist gives no value, which callers must tell apart from a full disk.
    EXPECT_FALSE(diskSpace(folder.file("missing")));
}

}  // namespace
}  // namespace tavrel::pipeline
