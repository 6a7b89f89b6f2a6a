// SPDX-License-Identifier: GPL-3.0-or-later
// The burn job's decisions with a fake recorder: which drives are offered, what is asked when
// the disc is not blank, what a failure says, and what cancel does.
#include "burn/burn_routine.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "burn/burn_job.h"
#include "burn/file_list.h"
#include "burn/image_file.h"
#include "burn/recorder_list.h"
#include "fake_drive.h"
#include "support/scripted_host.h"
#include "support/temp_folder.h"
#include "support/video_ts_folder.h"

namespace tavrel::burn {
namespace {

using base::Answer;
using testing::ScriptedHost;
using testing::TempFolder;
namespace fs = std::filesystem;

// Runs the recorder list, BurnFolder and StartBurnJob against two fakes. FakeKit's script decides
// which discs and failures the drive presents and logs the drive steps along with the bytes
// written; ScriptedHost supplies the answers and records messages, questions, statuses and window
// state. The fixture prepares a small video folder, a test adjusts the script and burns, and the
// records are then compared. They pile up over several burns in one test, so they are reset in
// between where that matters.
TEST(RecorderList, OnlyDvdWritersInDiscoveryOrder) {
    FakeKit kit;
    kit.drives = {
        {"/dev/sr0", "LITEON", "CD-RW SOHR-5239", {0x08, 0x09, 0x0A}},  // CD writer only
        {"/dev/sr1",
         "HL-DT-ST",
         "DVDRAM GH24NSD1",
         {0x08, 0x10, 0x11, 0x12, 0x13, 0x14, 0x1A, 0x1B}},
        {"/dev/sr2", "TSSTcorp", "DVD-ROM SH-D163", {0x08, 0x10}},  // reads DVDs only
        {"/dev/sr3", " ", "DVD+RW ONLY", {0x1A}},
    };
    const RecorderList list = RefreshRecorders(kit, 3);
    ASSERT_EQ(list.recorders.size(), 2u);
    EXPECT_EQ(list.recorders[0].address, "/dev/sr1");
    EXPECT_EQ(recorderText(list.recorders[0]), "HL-DT-ST DVDRAM GH24NSD1");
    EXPECT_EQ(recorderText(list.recorders[1]), "DVD+RW ONLY");  // the vendor begins with a blank
    EXPECT_EQ(list.selected, 0);                                // a saved 3 with two recorders
    // A saved index that is still in range is kept.
    EXPECT_EQ(RefreshRecorders(kit, 1).selected, 1);
    // Only the CD writer remains, and a second refresh must notice that, giving an empty list.
    kit.drives.resize(1);
    EXPECT_TRUE(RefreshRecorders(kit, 0).recorders.empty());
}

// Each test gets a new fixture, and so a fresh folder, script and host. The burns within one test
// share them.
class BurnRoutine : public ::testing::Test {
protected:
    void SetUp() override {
        testing::writeSmallVideoTs(m_video, 1 << 20);
        m_request.folder = m_t.file("Music/");
        m_request.recorder = "/dev/sr1";
        // A fixed creation time makes two images of the same folder identical, which the
        // comparisons with expectedImage() depend on.
        m_request.created = 1766016000;
    }
    int burn() { return BurnFolder(m_request, m_kit, m_host); }
    // The image the disc should get, made the same way for an image file.
    std::string expectedImage() {
        BurnFileList list = listDiscFolder(m_request.folder);
        // The volume name "Music" is the last part of the request's folder, the name the job has
        // to arrive at by itself for the bytes to match.
        ImageStream stream(list.files, {"Music", m_request.created});
        EXPECT_TRUE(writeImageFile(stream, m_t.file("expected.iso"), false, {}).written);
        return testing::readFile(m_t.file("expected.iso"));
    }
    std::vector<std::string> messages() const {
        std::vector<std::string> texts;
        for (const auto& m : m_host.messages) texts.push_back(m.text);
        return texts;
    }
    std::vector<std::string> questions() const {
        std::vector<std::string> texts;
        for (const auto& m : m_host.questions) texts.push_back(m.text);
        return texts;
    }
    // The log lives inside the script, so assigning a new script empties it too.
    std::vector<std::string>& log() { return m_kit.script.log; }

    TempFolder m_t;
    // Must stay below m_t, because members are initialised in the order of declaration and this
    // one calls m_t.file().
    std::string m_video = m_t.file("Music/VIDEO_TS/");
    BurnRequest m_request;
    FakeKit m_kit;
    ScriptedHost m_host;
};

const char* const kNoDisc =
    "No disc in the writer,please insert a blank disc to the writer,and then press 'OK'";
const char* const kNotEmpty =
    "Disc is not empty or rewritable,please insert an empty disc or a rewitable disc,and then "
    "press 'OK'";

TEST_F(BurnRoutine, BlankDiscIsWrittenClosedAndEjected) {
    EXPECT_EQ(burn(), 0);
    // The whole sequence is compared, so a step that is added, dropped or moved fails here.
    // Closing has to follow the write, and ejecting comes last.
    EXPECT_EQ(log(), (std::vector<std::string>{"open /dev/sr1", "probe", "ready", "track", "disc",
                                               "underrun?", "underrun on", "speed 0", "write",
                                               "close", "eject"}));
    EXPECT_EQ(m_kit.script.written, expectedImage());
    EXPECT_EQ(messages(), std::vector<std::string>{});
    // Percentages once each, the bar to 100.
    EXPECT_EQ(m_host.statuses, (std::vector<std::string>{
                                   "Writing data,finished 25% ", "Writing data,finished 50% ",
                                   "Writing data,finished 75% ", "Writing data,finished 100% "}));
    EXPECT_EQ(m_host.percents.back(), 100);
}

// Descriptors this process has open.
int openDescriptors() {
    int count = 0;
    // The iterator's own descriptor is counted as well, but in both counts, so it cancels out in
    // the comparison.
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator("/proc/self/fd")) ++count;
    return count;
}

TEST_F(BurnRoutine, EveryFileOpenedForTheImageIsClosedAgain) {
    const int before = openDescriptors();
    EXPECT_EQ(burn(), 0);
    // The second burn breaks off at the write, so the error path has to close its files too. The
    // image file job below covers the third way out.
    m_kit.script.failures["write"] = {9, 0, "x"};
    EXPECT_NE(burn(), 0);
    BurnJob job;
    job.request = m_request;
    job.imagePath = m_t.file("music.iso");
    // An image file needs no drive, so there is no kit to pass.
    EXPECT_EQ(StartBurnJob(job, nullptr, m_host), 0);
    EXPECT_EQ(openDescriptors(), before);
}

TEST_F(BurnRoutine, UsedRewritableDiscIsBlankedFirst) {
    // As these tests use them, the three values say whether a disc is present, how much it holds
    // (0 for an empty one) and whether it can be rewritten.
    m_kit.script.discs = {{true, 1234, true}};
    m_kit.script.underrunSupported = false;
    m_request.writeSpeed = 5540;
    EXPECT_EQ(burn(), 0);
    // With no underrun protection on offer, the step that turns it on is missing. The requested
    // speed reaches the drive as it is, and is set before the blanking.
    EXPECT_EQ(log(), (std::vector<std::string>{"open /dev/sr1", "probe", "ready", "track", "disc",
                                               "underrun?", "speed 5540", "blank", "write", "close",
                                               "eject"}));
    EXPECT_EQ(m_host.statuses.front(), "Blanking...");
    EXPECT_EQ(m_host.statuses[1], "Burning...");
}

TEST_F(BurnRoutine, ARefusedBlankingWritesNothing) {
    m_kit.script.discs = {{true, 1234, true}};
    // A text here forbids blanking and is itself the message shown.
    m_request.refuseBlanking = "The disc holds data.";
    EXPECT_NE(burn(), 0);
    EXPECT_EQ(messages(), std::vector<std::string>{"The disc holds data."});
    EXPECT_EQ(m_kit.script.written, "");
}

TEST_F(BurnRoutine, PromptsUntilAUsableDiscOrCancel) {
    // No disc, then a written DVD-R, then an empty one: two prompts answered OK.
    m_kit.script.discs = {{false, 0, false}, {true, 500, false}, {true, 0, false}};
    EXPECT_EQ(burn(), 0);
    EXPECT_EQ(questions(), (std::vector<std::string>{kNoDisc, kNotEmpty}));
    // The written DVD-R led to a prompt, not to blanking, because it cannot be rewritten.
    EXPECT_EQ(std::count(log().begin(), log().end(), "blank"), 0);

    // Cancel at the prompt ends the job without writing.
    m_kit.script = {};
    m_kit.script.discs = {{true, 500, false}};
    // Questions belong to the host, so a new script does not clear them.
    m_host.questions.clear();
    m_host.answers = {Answer::Cancel};
    EXPECT_EQ(burn(), kBurnNotDone);
    EXPECT_EQ(questions(), std::vector<std::string>{kNotEmpty});
    EXPECT_EQ(m_kit.script.written, "");

    // Where nobody can change the disc (answers come from flags), the prompt is said once.
    m_kit.script = {};
    m_kit.script.discs = {{false, 0, false}};
    m_host.questions.clear();
    m_request.canWaitForDisc = false;
    EXPECT_EQ(burn(), kBurnNotDone);
    // The text now arrives as a message instead of a question. Messages were not cleared before,
    // so this also shows that the earlier runs produced none.
    EXPECT_EQ(questions(), std::vector<std::string>{});
    EXPECT_EQ(messages(), std::vector<std::string>{kNoDisc});
}

TEST_F(BurnRoutine, FailuresSayWhatFailedWithCodeStatusAndText) {
    // Plain values: GCC 12 at -O3 misreads a table of DriveErrors' strings as uninitialised.
    struct Failure {
        // The same values as a DriveError, which is built from them just before each burn.
        long code, systemError;
        const char* text;
    };
    // The step is the name under which the fake drive both logs an action and looks up its
    // failure. The status is what burn() must return, and written tells whether image bytes
    // reached the disc by then.
    struct Case {
        std::string step;
        Failure error;
        std::string message;
        int status;
        bool written;
    };
    const std::vector<Case> cases = {
        {"probe",
         {7, 0, "no answer"},
         "Probe supported write modes failed, exception 7, status 31, text 'no answer'\n",
         31,
         false},
        // Shown as well as printed, unlike the others a job that failed silently.
        {"track",
         {5, 0, "t"},
         "\n\nGet track information failed, exception 5, status 31, text 't'\n",
         31,
         false},
        {"blank",
         {11, 0, "b"},
         "\n\nBlank disc failed, exception 11, status 31, text 'b'\n",
         31,
         false},
        {"disc",
         {3, 5, "I/O error"},
         "Get disc information failed, exception 3, status 5, text 'I/O error'\n",
         5,
         false},
        {"underrun?",
         {4, 0, "x"},
         "Getting buffer underrun protection failed, exception 4, status 31, text 'x'\n",
         31,
         false},
        {"underrun on",
         {4, 0, "y"},
         "Setting buffer underrun protection failed, exception 4, status 31, text 'y'\n",
         31,
         false},
        {"write",
         {9, 0, "write error"},
         "Writting failed, exception 9, status 31, text 'write error'\n",
         31,
         false},
        {"write end",
         {9, 5, "medium error"},
         "Writting failed, exception 9, status 5, text 'medium error'\n",
         5,
         true},
        {"eject",
         {2, 0, "tray"},
         "Ejecting the disc failed, exception 2, status 31, text 'tray'\n",
         31,
         true},
        // The job goes on after these two; a disc that could not be closed still fails it.
        {"speed 0",
         {6, 0, "speed"},
         "Setting maximum supported DVD speed failed, exception 6, status 31, text 'speed'\n",
         0,
         true},
        {"close",
         {8, 0, "close"},
         "Closing disc failed, exception 8, status 31, text 'close'\n",
         31,
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.step);
        m_kit.script = {};
        m_kit.script.failures[c.step] = DriveError{c.error.code, c.error.systemError, c.error.text};
        // Blanking is only reached with a used rewritable disc, so this case has to load one.
        if (c.step == "blank") m_kit.script.discs = {{true, 9, true}};
        m_host.messages.clear();
        // The status is the system error when there is one and 31 otherwise: {3, 5} returns 5 and
        // {7, 0} returns 31. A failed speed setting is only reported, and the burn still returns
        // 0.
        EXPECT_EQ(burn(), c.status);
        EXPECT_EQ(messages(), std::vector<std::string>{c.message});
        // This separates "write", which fails before any byte arrives, from "write end", which
        // fails after the data has been taken.
        EXPECT_EQ(!m_kit.script.written.empty(), c.written);
        if (c.step == "close") {
            // A disc that could not be closed is still ejected.
            EXPECT_EQ(log().back(), "eject");
        }
    }
}

TEST_F(BurnRoutine, APseudoDriveIsNeverASourceFile) {
    const std::string vob = m_video + "VTS_01_1.VOB";
    // The "stdio:" prefix names an ordinary file as the drive, here one that the image would be
    // read from.
    m_request.recorder = "stdio:" + vob;
    const std::string before = testing::readFile(vob);
    EXPECT_EQ(burn(), kBurnNotDone);
    EXPECT_EQ(messages(),
              std::vector<std::string>{vob + " is one of the files the image is made of."});
    // The job refuses before it even opens the drive.
    EXPECT_EQ(log(), std::vector<std::string>{});
    EXPECT_TRUE(testing::readFile(vob) == before);
}

TEST_F(BurnRoutine, NoTrackAtOnceNoRecorderNoFolder) {
    m_kit.script.trackAtOnce = false;
    EXPECT_EQ(burn(), kBurnNotDone);
    EXPECT_EQ(messages(), std::vector<std::string>{"Track-At-Once is unsupported!!!"});

    m_host.messages.clear();
    m_kit.openFailure = DriveError{1, 19, "No such device"};
    // The system error becomes the return value here as well.
    EXPECT_EQ(burn(), 19);
    EXPECT_EQ(messages(),
              std::vector<std::string>{
                  "Construct DVD burner failed, exception 1, status 19, text 'No such device'"});

    m_host.messages.clear();
    // The drive still refuses to open, yet the missing file is what gets reported, so the folder
    // is examined before the drive.
    fs::remove(m_video + "VTS_01_1.VOB");
    EXPECT_EQ(burn(), kBurnNotDone);
    EXPECT_EQ(messages(),
              std::vector<std::string>{"Could not find file " + m_video + "VTS_01_1.VOB"});
}

TEST_F(BurnRoutine, CancelDuringTheWriteIsSilentAndLeavesTheDiscOpen) {
    m_host.onDispatch = [&](ScriptedHost& host) {
        // Cancel is raised only once some bytes are on the disc, so it always falls inside the
        // write.
        if (!m_kit.script.written.empty()) host.cancelled = true;
    };
    EXPECT_EQ(burn(), kBurnNotDone);
    EXPECT_EQ(messages(), std::vector<std::string>{});
    EXPECT_EQ(questions(), std::vector<std::string>{"Cancel current processing?"});
    // Nothing follows the drive's cancel step, so the disc is not ejected either.
    EXPECT_EQ(log().back(), "cancel");
    EXPECT_EQ(std::count(log().begin(), log().end(), "close"), 0);
    EXPECT_LT(m_kit.script.written.size(), expectedImage().size());
}

TEST_F(BurnRoutine, CancelIsConfirmedFirstAndNoTakesItBack) {
    m_host.onDispatch = [&](ScriptedHost& host) {
        // Without the check on questions, the flag would be raised again after the No, and the
        // user asked again.
        if (!m_kit.script.written.empty() && host.questions.empty()) host.cancelled = true;
    };
    m_host.answers = {Answer::No};
    EXPECT_EQ(burn(), 0);
    EXPECT_EQ(questions(), std::vector<std::string>{"Cancel current processing?"});
    EXPECT_EQ(std::count(log().begin(), log().end(), "cancel"), 0);
    // Work resumes where it was: the disc gets the complete image, with nothing lost or doubled
    // around the question.
    EXPECT_EQ(m_kit.script.written, expectedImage());
}

TEST_F(BurnRoutine, CancelBeforeTheWriteStopsBeforeBlankingOrWriting) {
    // This disc would be blanked first, which makes the missing "blank" below meaningful.
    m_kit.script.discs = {{true, 1234, true}};
    m_host.cancelled = true;
    EXPECT_EQ(burn(), kBurnNotDone);
    EXPECT_EQ(std::count(log().begin(), log().end(), "blank"), 0);
    EXPECT_EQ(std::count(log().begin(), log().end(), "write"), 0);
    EXPECT_EQ(messages(), std::vector<std::string>{});
}

TEST_F(BurnRoutine, StartBurnJobFramesTheProgressWindow) {
    BurnJob job;
    job.request = m_request;
    EXPECT_EQ(StartBurnJob(job, &m_kit, m_host), 0);
    EXPECT_EQ(m_host.captions, std::vector<std::string>{"Tavrel"});
    EXPECT_EQ(m_host.statuses.front(), "Burning DVD...");
    // After a burn started on its own, the job cleans up its window: progress hidden, main window
    // usable again, cancel off.
    EXPECT_FALSE(m_host.progressShown);
    EXPECT_TRUE(m_host.mainWindowEnabled);
    EXPECT_FALSE(m_host.cancelEnabled);

    ScriptedHost after;
    job.afterBuild = true;
    m_kit.script = {};
    m_kit.script.failures["write"] = {9, 0, "x"};
    // StartBurnJob reduces failures to -1, where BurnFolder returns 31 for this same one.
    EXPECT_EQ(StartBurnJob(job, &m_kit, after), -1);
    EXPECT_EQ(after.captions, std::vector<std::string>{"Step 5 of 5"});
    EXPECT_TRUE(after.progressShown);  // the pipeline hides it
    // Even on failure a burn that ends a build leaves the window state to its caller.
    EXPECT_FALSE(after.mainWindowEnabled);

    ScriptedHost none;
    job.request.folder.clear();
    EXPECT_EQ(StartBurnJob(job, &m_kit, none), -1);
    ASSERT_EQ(none.messages.size(), 1u);
    EXPECT_EQ(none.messages[0].text, "Please select a dvd video folder and press \"Start\".");
    // The empty folder is refused before the progress window is given a caption.
    EXPECT_TRUE(none.captions.empty());
}

TEST_F(BurnRoutine, ImageFileJobAsksBeforeReplacing) {
    BurnJob job;
    job.request = m_request;
    job.imagePath = m_t.file("music.iso");
    EXPECT_EQ(StartBurnJob(job, nullptr, m_host), 0);
    // The file gets the same bytes as a disc would, since the folder, name and creation time are
    // the same.
    EXPECT_EQ(testing::readFile(job.imagePath), expectedImage());
    EXPECT_EQ(m_host.statuses.back(), "Writing data,finished 100% ");

    m_host.answers = {Answer::Cancel};
    testing::writeFile(job.imagePath, "mine");
    EXPECT_EQ(StartBurnJob(job, nullptr, m_host), -1);
    // A single question after two runs shows that the first, which found no file in the way, did
    // not ask.
    ASSERT_EQ(m_host.questions.size(), 1u);
    EXPECT_EQ(m_host.questions[0].text, job.imagePath + " already exists, replace it?");
    EXPECT_EQ(testing::readFile(job.imagePath), "mine");

    // Not even when told to replace: the image path is one of its own source files.
    ScriptedHost yes;
    job.imagePath = m_video + "VTS_01_1.VOB";
    const std::string vob = testing::readFile(job.imagePath);
    EXPECT_EQ(StartBurnJob(job, nullptr, yes), -1);
    ASSERT_EQ(yes.messages.size(), 1u);
    EXPECT_EQ(yes.messages[0].text, job.imagePath + " is one of the files the image is made of.");
    // The refusal comes before the replace question, so no answer can lead to overwriting a source
    // file.
    EXPECT_TRUE(yes.questions.empty());
    EXPECT_TRUE(testing::readFile(job.imagePath) == vob);
}

}  // namespace
}  // namespace tavrel::burn
