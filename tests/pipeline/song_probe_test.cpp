// SPDX-License-Identifier: GPL-3.0-or-later
// Song names from the tags that FFmpeg writes into each container.
#include "pipeline/song_probe.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/process.h"
#include "support/temp_folder.h"

using tavrel::testing::runProcess;

namespace {

// A half-second tone at path with the given -metadata arguments.
void makeTagged(const std::string& path, const std::vector<std::string>& metadata) {
    // The extension of path, given last, picks the container and its default encoder, so one tone
    // source serves each format. -nostdin keeps FFmpeg off the test's own input, and -y overwrites
    // without asking.
    std::vector<std::string> argv = {"ffmpeg", "-nostdin", "-loglevel",        "error", "-y", "-f",
                                     "lavfi",  "-i",       "sine=duration=0.5"};
    // FFmpeg applies options to the output that follows them, so the tags must go in before the
    // path.
    for (const std::string& tag : metadata) argv.insert(argv.end(), {"-metadata", tag});
    argv.push_back(path);
    const auto made = runProcess(argv);
    // A failed ASSERT returns from this helper only; the calling test carries on to its own
    // checks.
    ASSERT_EQ(made.exitStatus, 0) << made.errors;
}

TEST(SongProbe, ReadsTitleAndAlbumOfEveryCommonContainer) {
    tavrel::testing::TempFolder dir;
    // ID3v2, Vorbis comments in FLAC and Ogg, MP4 atoms, ASF attributes.
    for (const char* extension : {"mp3", "flac", "m4a", "ogg", "wma"}) {
        SCOPED_TRACE(extension);
        const std::string path = dir.file(std::string("song.") + extension);
        makeTagged(path, {std::string("title=Blue Train ") + extension, "album=Jazz Café"});
        const auto song = tavrel::pipeline::probeSong(path);
        ASSERT_TRUE(song);
        // Encoders pad to whole frames, so a lossy file may last slightly longer than the half
        // second asked for.
        EXPECT_NEAR(song->seconds, 0.5, 0.05);
        EXPECT_EQ(song->titleTag, std::string("Blue Train ") + extension);
        EXPECT_EQ(song->albumTag, "Jazz Café");
        EXPECT_EQ(song->tagProblem, "");
    }
    // No tags is not a failure: the probe still returns a song, with empty names.
    const std::string untagged = dir.file("plain.wav");
    makeTagged(untagged, {});
    const auto plain = tavrel::pipeline::probeSong(untagged);
    ASSERT_TRUE(plain);
    EXPECT_EQ(plain->titleTag, "");
    EXPECT_EQ(plain->albumTag, "");
}

TEST(SongProbe, OutsizedOrControlTagsNeverBecomeNames) {
    tavrel::testing::TempFolder dir;
    const std::string path = dir.file("odd.mp3");
    // Two kinds of bad tag: a title far too long to be a name, and an album holding ESC and BEL.
    // The title is dropped and reported; the album loses just its control bytes, so the printable
    // "[2J" stays.
    makeTagged(path, {"title=" + std::string(100000, 'x'), "album=\x1b[2J Live\x07"});
    const auto song = tavrel::pipeline::probeSong(path);
    ASSERT_TRUE(song);
    EXPECT_EQ(song->titleTag, "");
    EXPECT_NE(song->tagProblem.find(path + ": its title tag is 100000 bytes long"),
              std::string::npos)
        << song->tagProblem;
    EXPECT_EQ(song->albumTag, "[2J Live");

    const std::string blank = dir.file("blank.ogg");
    // A title of spaces alone counts as none, while an album of 300 bytes is shortened to 255
    // instead of being dropped like the 100000-byte title.
    makeTagged(blank, {"title=   ", "album=" + std::string(300, 'a')});
    const auto cut = tavrel::pipeline::probeSong(blank);
    ASSERT_TRUE(cut);
    EXPECT_EQ(cut->titleTag, "");
    EXPECT_EQ(cut->albumTag, std::string(255, 'a'));
}

TEST(SongProbe, AFileWithoutAudioGivesNothing) {
    tavrel::testing::TempFolder dir;
    tavrel::testing::writeFile(dir.file("fake.mp3"), "not audio at all");
    EXPECT_FALSE(tavrel::pipeline::probeSong(dir.file("fake.mp3")));
}

}  // namespace
