// SPDX-License-Identifier: GPL-3.0-or-later
// Ripping generated images: WAV files equal to the source PCM sample for sample, progress texts,
// cancel, damaged images, full disks and names that try to leave the folder.
#include "cd/track_ripper.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>

#include <filesystem>

#include "support/cd_image.h"
#include "support/scripted_host.h"
#include "support/temp_folder.h"

namespace tavrel::cd {
namespace {

using testing::CdImage;
using testing::namesIn;
using testing::readFile;
using testing::ScriptedHost;
using testing::TempFolder;

// Holds an image on disk, the disc opened from it and a scripted host that records what the ripper
// shows. A test calls open first, may then change titles or the image, and calls rip. The folder
// is declared before the output path because that path is built from it.
struct RipFixture : ::testing::Test {
    TempFolder folder;
    std::string out = folder.path() + "out/";
    CdImage image;
    std::unique_ptr<CdDisc> cd;
    DiscRecord disc;
    ScriptedHost host;

    // Returns nothing because the ASSERT macros need a void function. A failed one leaves this
    // method but not the test that called it.
    void open(const std::vector<testing::ImageTrack>& tracks) {
        image = testing::writeCdImage(folder.path(), "disc", tracks);
        std::string error;
        cd = CdDisc::open(image.cue, &error);
        ASSERT_TRUE(cd) << error;
        ASSERT_TRUE(cd->readToc(disc, &error)) << error;
        ComputeDiscId(disc);
        // Titles become file names, so the defaults are set here and a test changes them
        // afterwards; in the other order the reset would undo them.
        ResetDiscTexts(disc);
    }
    // Track numbers are indexes from 0, so 1 means "track 02" in names and messages. The disc must
    // be open, since the pointer is followed unchecked.
    RipOutcome rip(const std::vector<int>& tracks) {
        return RipSelectedTracks(*cd, disc, tracks, out, host);
    }
};

TEST_F(RipFixture, WavFilesHoldTheTracksSampleForSample) {
    // Three audio tracks, one of them only 10 sectors long, and a data track.
    open({{300}, {10}, {150, true}, {225}});
    disc.artist = "Band";
    disc.entries[0].title = "Opening";
    // The data track at index 2 counts as failed but doesn't stop the rip: the one after it is
    // still written.
    RipOutcome outcome = rip({0, 1, 2, 3});
    EXPECT_FALSE(outcome.cancelled);
    EXPECT_EQ(outcome.failed, 1);
    ASSERT_EQ(outcome.ripped.size(), 3u);
    EXPECT_EQ(namesIn(out),
              (std::vector<std::string>{"AudioTrack 02.wav", "AudioTrack 04.wav", "Opening.wav"}));
    // The results have no gap for the skipped data track, so the third result belongs to index 3
    // of the image.
    const int tracks[] = {0, 1, 3};
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        const std::string bytes = readFile(outcome.ripped[i].path);
        const std::string& pcm = image.trackBytes[tracks[i]];
        // The file is a 44-byte WAV header followed by the samples, with no sector missing or
        // added at a track's end. The size is checked first, so a wrong length is reported as
        // such.
        ASSERT_EQ(bytes.size(), 44 + pcm.size());
        EXPECT_TRUE(bytes == testing::cdWavFile(pcm));
    }
    // Lengths count one sector less than the track has: 299 / 75 = 3 s, 9 / 75 = 0 s.
    EXPECT_EQ(outcome.ripped[0].seconds, 3);
    EXPECT_EQ(outcome.ripped[1].seconds, 0);
    ASSERT_EQ(host.messages.size(), 1u);
    EXPECT_EQ(host.messages[0].text, "Track 03 is a data track; it is not ripped.");

    // What the audio list gets: each track's title, file and length.
    EXPECT_EQ(outcome.ripped[0].title, "Opening");
    EXPECT_EQ(outcome.ripped[0].path, out + "Opening.wav");
    EXPECT_EQ(outcome.ripped[2].track, 3);
    EXPECT_EQ(outcome.ripped[2].title, "AudioTrack 04");
}

TEST_F(RipFixture, ProgressCountsTheChosenTracks) {
    open({{300}, {150}, {300}});
    // The middle track is not chosen and must not count: the total is 299 + 299 = 598 sectors, so
    // the first track ends at exactly 50%.
    rip({0, 2});
    ASSERT_FALSE(host.statuses.empty());
    EXPECT_EQ(host.statuses.front(), "Ripping cd tracks...");
    EXPECT_EQ(host.statuses.back(), "Ripping cd tracks...100%");
    // Half way: the first track (299 of 598 sectors) done.
    EXPECT_NE(std::find(host.statuses.begin(), host.statuses.end(), "Ripping cd tracks...50%"),
              host.statuses.end());
    // After the reset to 0, every change is a step forward.
    for (size_t i = 2; i < host.percents.size(); ++i)
        EXPECT_GT(host.percents[i], host.percents[i - 1]);
    // When the rip is over, the window has to be usable again: progress hidden, main window
    // enabled and cancel disabled.
    EXPECT_FALSE(host.progressShown);
    EXPECT_TRUE(host.mainWindowEnabled);
    EXPECT_FALSE(host.cancelEnabled);
}

TEST_F(RipFixture, NothingChosenRipsNothing) {
    open({{150}});
    RipOutcome outcome = rip({});
    EXPECT_TRUE(outcome.ripped.empty());
    EXPECT_EQ(outcome.failed, 0);
    EXPECT_TRUE(host.statuses.empty());
    // With nothing to write, not even the output folder is created, and no status is shown.
    EXPECT_FALSE(std::filesystem::exists(out));
}

TEST_F(RipFixture, CancelInTheSecondTrackKeepsTheFirstWholeAndAddsNoSong) {
    open({{150}, {150}, {150}});
    // The hook runs whenever the ripper lets the host handle events. Three tracks of 149 counted
    // sectors put the first track's end at 33% and the second's at 66%, so a cancel at 50% falls
    // within the second.
    host.onDispatch = [](ScriptedHost& h) {
        if (!h.percents.empty() && h.percents.back() >= 50) h.cancelled = true;
    };
    RipOutcome outcome = rip({0, 1, 2});
    EXPECT_TRUE(outcome.cancelled);
    // The unfinished second file is gone and the finished first one is kept, both on disk and in
    // the outcome.
    ASSERT_EQ(outcome.ripped.size(), 1u);
    EXPECT_EQ(namesIn(out), std::vector<std::string>{"AudioTrack 01.wav"});
    EXPECT_TRUE(readFile(out + "AudioTrack 01.wav") == testing::cdWavFile(image.trackBytes[0]));
    ASSERT_EQ(host.questions.size(), 1u);
    EXPECT_EQ(host.questions[0].text, "Cancel current processing?");
    // The import's way: nothing of a cancelled rip stays.
    removeRippedTracks(outcome);
    EXPECT_TRUE(namesIn(out).empty());
    EXPECT_TRUE(outcome.ripped.empty());
}

TEST_F(RipFixture, CancelAnsweredNoGoesOn) {
    open({{150}, {150}});
    host.answers = {base::Answer::No};
    // Raises the cancel once, at the third progress value; after the question was asked, the first
    // condition keeps it from being raised again. Both tracks must then be finished as if nothing
    // had happened.
    host.onDispatch = [](ScriptedHost& h) {
        if (h.questions.empty() && h.percents.size() == 3) h.cancelled = true;
    };
    RipOutcome outcome = rip({0, 1});
    EXPECT_FALSE(outcome.cancelled);
    EXPECT_EQ(outcome.ripped.size(), 2u);
}

TEST_F(RipFixture, AFailingReadLeavesNoFileAndAddsNothing) {
    open({{150}, {150}});
    // The image is cut after the table of contents was read, so the disc still lists both tracks.
    // Of the 200 sectors left, track 1 takes 150, and track 2 has 50 before its reads fail, so the
    // file is already begun by then.
    std::filesystem::resize_file(image.bin, 200 * cd::kSectorBytes);
    RipOutcome outcome = rip({1});
    EXPECT_EQ(outcome.failed, 1);
    EXPECT_TRUE(outcome.ripped.empty());
    EXPECT_TRUE(namesIn(out).empty());
    ASSERT_EQ(host.messages.size(), 1u);
    EXPECT_NE(host.messages[0].text.find("Could not read track 02"), std::string::npos)
        << host.messages[0].text;
}

TEST_F(RipFixture, NamesNeverLeaveTheFolderNorReplaceAFile) {
    open({{30}, {30}, {30}, {30}});
    // Slashes become "_" and the dots in front are dropped, so this gives "_.._escape". The second
    // title has nothing left after that and falls back to the default name of its track.
    disc.entries[0].title = "../../escape";
    disc.entries[1].title = "..";
    disc.entries[2].title = "Same";
    disc.entries[3].title = "Same\x1b";  // the escape character is dropped
    std::filesystem::create_directories(out);
    // A file that was there before counts as taken, just like one from this rip. The two tracks
    // called "Same" therefore become (2) and (3).
    testing::writeFile(out + "Same.wav", "mine");
    RipOutcome outcome = rip({0, 1, 2, 3});
    ASSERT_EQ(outcome.ripped.size(), 4u);
    EXPECT_EQ(namesIn(out),
              (std::vector<std::string>{"AudioTrack 02.wav", "Same (2).wav", "Same (3).wav",
                                        "Same.wav", "_.._escape.wav"}));
    EXPECT_EQ(readFile(out + "Same.wav"), "mine");
    // Three names in the parent folder show that the first title wrote nothing outside the output
    // folder.
    EXPECT_EQ(namesIn(folder.path()).size(), 3u);  // disc.cue, disc.bin, out
}

TEST_F(RipFixture, AFullDiskLeavesNoPartialFile) {
    // The image is written here, before the limit is set, since the limit would hold for its file
    // as well.
    open({{150}, {150}});
    // The file size limit stands in for a full disk: writes past it fail with EFBIG.
    auto ripOntoFullDisk = [&] {
        ::signal(SIGXFSZ, SIG_IGN);
        // The limit is 102400 bytes, and a track of 150 sectors of 2352 bytes has 352800, so the
        // write fails partway and leaves a partial file to remove. SIGXFSZ is ignored because its
        // default action would end the process before the error could be returned.
        rlimit limit{100 * 1024, 100 * 1024};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        // Both tracks count as failed, yet one message is shown, so a full disk doesn't bring up
        // the same message for each track.
        RipOutcome outcome = rip({0, 1});
        return outcome.failed == 2 && outcome.ripped.empty() && namesIn(out).empty() &&
               host.messages.size() == 1 &&
               host.messages[0].text.find("Could not write") != std::string::npos;
    };
    // The rip runs in a child process, because the lowered limit and the ignored signal would
    // otherwise hold for the tests after this one. The exit code carries the result back, 0 when
    // all conditions were met.
    EXPECT_EXIT(std::exit(ripOntoFullDisk() ? 0 : 1), ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace tavrel::cd
