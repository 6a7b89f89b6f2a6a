// SPDX-License-Identifier: GPL-3.0-or-later
#include "pipeline/build_driver.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <filesystem>
#include <mutex>
#include <regex>
#include <thread>
#include <utility>

#include "base/log.h"
#include "fake_engines.h"
#include "support/scripted_host.h"
#include "support/temp_folder.h"

namespace tavrel::pipeline {
namespace {

using base::Answer;
using tavrel::testing::ScriptedHost;
using tavrel::testing::TempFolder;

// The audio list as the driver sees it, with its content open to the tests. The sizes are set by
// hand and do not follow from the songs, so a test can ask for a huge disc with five short songs.
class FakeList : public AudioListAccess {
public:
    BuildDisc content;
    int sizeMiB = 1;
    int removeCalls = 0;
    BuildDisc disc() const override { return content; }
    void removeEmptyAlbums() override {
        // Counts the call and really removes the albums, so title numbers and page entries
        // afterwards follow the shortened list.
        ++removeCalls;
        std::erase_if(content.albums, [](const BuildAlbum& a) { return a.songs.empty(); });
    }
    // Keeps the shape the driver passed in, for the test that compares it with the shape used in
    // the conversion.
    void countLpcmAs(const LpcmShape& lpcm) override { countedLpcm = lpcm; }
    int estimatedSizeMiB() const override { return sizeMiB; }
    long long estimatedSectors() const override { return sectors; }
    // 512 sectors of 2048 bytes are 1 MiB, in line with sizeMiB. The two are separate values:
    // sizeMiB feeds the free space questions, sectors the question about a single-layer disc.
    long long sectors = 512;
    LpcmShape countedLpcm;
};

// Lists the regular files at any depth. With the error code a missing folder gives an empty list
// instead of an exception, so a comparison with an empty list holds both for a folder that has
// gone and for one that is left without files.
std::vector<std::string> filesIn(const std::string& folder) {
    std::vector<std::string> files;
    std::error_code ec;
    for (const auto& e : std::filesystem::recursive_directory_iterator(folder, ec))
        if (e.is_regular_file()) files.push_back(e.path().string());
    return files;
}

// Counts host calls that do not come from the thread that created it: the program's windows
// may only be touched from their own thread.
struct ThreadCheckingHost : ScriptedHost {
    // Taken when the host is constructed, which the fixture does on the test's thread, the same
    // one that calls start().
    const std::thread::id thread = std::this_thread::get_id();
    // Atomic because a foreign call, by its nature, comes from another thread, and several workers
    // could make one together.
    std::atomic<int> foreignCalls{0};
    // Only counts and does not fail on the spot, so the call goes on as usual and the test
    // compares the total with zero after the build.
    void check() {
        if (std::this_thread::get_id() != thread) ++foreignCalls;
    }
    void dispatchPendingEvents() override {
        check();
        ScriptedHost::dispatchPendingEvents();
    }
    void setProgressStatus(const std::string& status) override {
        check();
        ScriptedHost::setProgressStatus(status);
    }
    void setProgressValue(int percent) override {
        check();
        ScriptedHost::setProgressValue(percent);
    }
    base::Answer ask(const std::string& text, const std::string& caption,
                     base::QuestionButtons buttons, base::MessageIcon icon) override {
        check();
        // Runs before the scripted answer is taken, so a flag it sets is already up when the
        // driver gets the answer.
        if (onAsk) onAsk(*this);
        return ScriptedHost::ask(text, caption, buttons, icon);
    }
    // Called as a question is asked: a Ctrl-C meanwhile, say.
    std::function<void(ScriptedHost&)> onAsk;
};

// The percentages of the statuses that begin with `prefix`, in the order shown.
std::vector<int> percentsOf(const std::vector<std::string>& statuses, const std::string& prefix) {
    // The number is read from behind the dots: "Generating DVD movie...50%" gives 50, as stoi
    // stops at the percent sign. A status with another beginning is left out, so one step can be
    // looked at alone.
    std::vector<int> percents;
    for (const std::string& status : statuses)
        if (status.rfind(prefix, 0) == 0)
            percents.push_back(std::stoi(status.substr(status.find("...") + 3)));
    return percents;
}

// Holds the first `count` conversions until all of them are in progress together, so a test
// knows the workers really overlap; then until `release` says so.
struct ConversionGate {
    // Guards the counters below, which the workers change while the driver's thread reads them
    // through together().
    std::mutex mutex;
    std::condition_variable changed;
    int count = 0;
    int started = 0;
    int inProgress = 0;
    // Lets the conversions go at once unless a test replaces it. It is called from the workers
    // without the lock, so what it reads must bear that.
    std::function<bool()> release = [] { return true; };

    // Called at the start of a conversion, on the worker's thread. The first `count` callers wait
    // for one another and then for `release`, all others go straight through.
    void enter() {
        std::unique_lock lock(mutex);
        // With a count of 4 the fifth caller raises started to 5 and returns here, so the
        // remaining songs are converted without waiting.
        if (++started > count) return;
        ++inProgress;
        changed.notify_all();
        // One deadline covers both waits, so a conversion is held for about ten seconds at the
        // longest and the test cannot hang.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        changed.wait_until(lock, deadline, [&] { return inProgress >= count; });
        // The lock has to be given up before the wait for release. Otherwise together(), called
        // from the driver's thread, would block, and the Cancel that brings the release about
        // could never be raised.
        lock.unlock();
        while (!release() && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // The number of callers held so far. It is not lowered when they leave, so it can still be
    // read after the build.
    int together() {
        std::lock_guard lock(mutex);
        return inProgress;
    }
};

// A ready-made build of one album with five songs, which runs to its end unless a test changes
// something. The tests alter the request, the list, the engines' hooks or the host's answers first
// and then call start().
struct BuildDriverFlow : ::testing::Test {
    TempFolder root;
    ThreadCheckingHost host;
    FakeList list;
    testing::FakeEngines engines;
    // The driver works on the three members above for its whole life. They must stay declared
    // before it, so that they are constructed first and destroyed last.
    BuildDriver driver{host, list, engines};
    BuildRequest request;

    void SetUp() override {
        // Folder paths end in a slash, and the tests append names such as "VIDEO_TS" to them
        // directly. Neither folder exists yet, so the build has to create them.
        request.outputFolder = root.path() + "out/";
        request.temporaryFolder = root.path() + "tmp/";
        request.audioFormat = AudioFormat::Ac3;
        // One job converts the songs one after another, which makes counts such as "two songs
        // started" exact. The tests about several workers raise it.
        request.jobs = 1;
        list.content.albums.push_back({"Album 1 - A", {}});
        for (int s = 0; s < 5; ++s)
            list.content.albums[0].songs.push_back({"Song " + std::to_string(s), "/m/s.mp3", 10.0});
        // The number of entries on a menu page: albums on the album list, songs on an album's
        // page. The list is read at the time of the call, so albums added by a test or removed by
        // the driver are taken into account.
        engines.entryCount = [this](const PageRequest& page) {
            return page.albumList
                       ? static_cast<int>(list.content.albums.size())
                       : static_cast<int>(list.content.albums[page.albumIndex].songs.size());
        };
        // Answers in place of the real disk: the first number names the device, the second is the
        // free space in MiB. Both folders are on device 1 with 1048576 MiB free, so no question
        // about space comes up.
        driver.setDiskSpaceQuery([](const std::string&) {
            return std::optional<DiskSpace>(DiskSpace{1, 1 << 20});
        });
    }

    std::vector<std::string> messageTexts() const {
        std::vector<std::string> texts;
        for (const auto& m : host.messages) texts.push_back(m.text);
        return texts;
    }
};

// Each case spoils one thing in a request that would otherwise build, then expects one message, no
// conversion and no progress window. The texts are compared in full.
TEST_F(BuildDriverFlow, RefusesBeforeStepOneWithTheExactTexts) {
    struct Case {
        const char* name;
        std::function<void(BuildRequest&, FakeList&)> setUp;
        const char* message;
    } cases[] = {
        {"hd to hd", [](BuildRequest& r, FakeList&) { r.mode = BuildMode::FolderToFolder; },
         "Can not copy dvd movie from hd to hd."},
        {"folder to recorder",
         [](BuildRequest& r, FakeList&) { r.mode = BuildMode::FolderToRecorder; },
         "No DVD writer available!"},
        {"list to recorder", [](BuildRequest& r, FakeList&) { r.mode = BuildMode::ListToRecorder; },
         "No DVD writer available!"},
        {"empty list", [](BuildRequest&, FakeList& l) { l.content.albums.clear(); },
         "No audio files in the audio list."},
        {"albums without songs",
         [](BuildRequest&, FakeList& l) {
             // Two albums, but no song in either: the driver must treat this like an empty list.
             l.content.albums = {{"Album 1 - A", {}}, {"Album 2 - B", {}}};
         },
         "No audio files in the audio list."},
        {"no output folder", [](BuildRequest& r, FakeList&) { r.outputFolder.clear(); },
         "Please select a destinate folder and press \"Start\"."},
        {"no temporary folder", [](BuildRequest& r, FakeList&) { r.temporaryFolder.clear(); },
         "Please select a temporary folder and press \"Start\"."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedHost caseHost;
        // Copies of the list and the request, with a host, engines and driver of their own, keep
        // one case's changes and messages out of the next.
        FakeList caseList = list;
        testing::FakeEngines caseEngines;
        BuildDriver caseDriver(caseHost, caseList, caseEngines);
        BuildRequest caseRequest = request;
        c.setUp(caseRequest, caseList);
        EXPECT_EQ(caseDriver.start(caseRequest), BuildOutcome::Refused);
        ASSERT_EQ(caseHost.messages.size(), 1u);
        EXPECT_EQ(caseHost.messages[0].text, c.message);
        EXPECT_EQ(caseHost.messages[0].caption, "");
        EXPECT_TRUE(caseEngines.converted.empty());
        EXPECT_FALSE(caseHost.progressShown);
        EXPECT_FALSE(caseDriver.running());
    }
}

TEST_F(BuildDriverFlow, CreatesMissingFoldersAndRemovesThoseItLeavesEmpty) {
    // Several levels are missing in both paths, so every one of them has to be created, and for
    // the temporary path removed again.
    request.outputFolder = root.path() + "a/b/c/";
    request.temporaryFolder = root.path() + "t/u/";
    EXPECT_EQ(driver.start(request), BuildOutcome::Completed);
    EXPECT_TRUE(std::filesystem::is_directory(root.path() + "a/b/c/VIDEO_TS"));
    // The work folder has gone, and with it the temporary folder the build made.
    EXPECT_FALSE(std::filesystem::exists(root.path() + "t"));

    // A build that stops leaves none of the folders it made; those that were there stay.
    std::filesystem::create_directories(root.path() + "there");
    request.outputFolder = root.path() + "there/x/y/";
    request.temporaryFolder = root.path() + "there/t/";
    // On one shared device the disc is needed twice, 200 MiB against 150 free, so the driver asks.
    // The No stops the build after its folders were made.
    list.sizeMiB = 100;
    driver.setDiskSpaceQuery([](const std::string&) {
        return std::optional<DiskSpace>(DiskSpace{7, 150});
    });
    host.answers = {Answer::No};
    EXPECT_EQ(driver.start(request), BuildOutcome::Refused);
    // Both x/y and t have to go, while "there" itself was made before the build and stays.
    EXPECT_TRUE(std::filesystem::is_empty(root.path() + "there"));
}

TEST_F(BuildDriverFlow, AFolderThatCannotBeMadeStopsTheBuild) {
    // A regular file stands where a folder is needed, so "file/out/" cannot be created below it.
    testing::touch(root.path() + "file");
    request.outputFolder = root.path() + "file/out/";
    EXPECT_EQ(driver.start(request), BuildOutcome::Refused);
    ASSERT_EQ(host.messages.size(), 1u);
    // Only the beginning is compared, which leaves room for a reason after the folder's name.
    EXPECT_EQ(host.messages[0].text.rfind("Could not create the folder " + request.outputFolder, 0),
              0u)
        << host.messages[0].text;
    EXPECT_TRUE(engines.converted.empty());
}

// The same driver is started twice: Cancel must leave everything as it was, Ok must replace the
// old disc.
TEST_F(BuildDriverFlow, OldDiscFilesAreAskedAboutAndDeletedOnOk) {
    std::filesystem::create_directories(request.outputFolder + "VIDEO_TS");
    // The list has one album, so the new disc has no title set 3. If this file is gone afterwards,
    // the build deleted it and did not merely write over it.
    testing::touch(request.outputFolder + "VIDEO_TS/VTS_03_1.VOB");
    // Not a disc file, so it must survive even when the user agrees to the deletion.
    testing::touch(request.outputFolder + "VIDEO_TS/keep.txt");
    host.answers = {Answer::Cancel};
    EXPECT_EQ(driver.start(request), BuildOutcome::Refused);
    ASSERT_EQ(host.questions.size(), 1u);
    EXPECT_EQ(host.questions[0].text, "Found VOB or IFO files in output folder " +
                                          request.outputFolder + ",delete all of them?");
    EXPECT_EQ(host.questions[0].caption, "Warning");
    EXPECT_TRUE(std::filesystem::exists(request.outputFolder + "VIDEO_TS/VTS_03_1.VOB"));
    EXPECT_TRUE(engines.converted.empty());

    host.answers = {Answer::Ok};
    EXPECT_EQ(driver.start(request), BuildOutcome::Completed);
    EXPECT_FALSE(std::filesystem::exists(request.outputFolder + "VIDEO_TS/VTS_03_1.VOB"));
    EXPECT_TRUE(std::filesystem::exists(request.outputFolder + "VIDEO_TS/keep.txt"));
}

// 100 MiB would fit into the 150 that are free, but the intermediate files and the disc lie on the
// same device 7, so the need is 200. Two separate checks of 100 would miss this.
TEST_F(BuildDriverFlow, SharedFileSystemNeedsTwiceTheRoom) {
    list.sizeMiB = 100;
    driver.setDiskSpaceQuery([](const std::string&) {
        return std::optional<DiskSpace>(DiskSpace{7, 150});
    });
    host.answers = {Answer::No};
    EXPECT_EQ(driver.start(request), BuildOutcome::Refused);
    ASSERT_EQ(host.questions.size(), 1u);
    EXPECT_EQ(host.questions[0].text,
              "The output and temporary folders share one device, which does not have enough "
              "free space 200Mb,\nDo you want to continue?");
    EXPECT_TRUE(engines.converted.empty());
}

TEST_F(BuildDriverFlow, SeparateFileSystemsAreCheckedEach) {
    list.sizeMiB = 100;
    // Copied, so that the query can tell the two folders apart by comparing names.
    const std::string temp = request.temporaryFolder;
    // The temporary folder is one MiB short, 99 against 100, while the output folder has enough
    // with 150. So there is one question, and it names the temporary folder.
    driver.setDiskSpaceQuery([temp](const std::string& folder) {
        return std::optional<DiskSpace>(folder == temp ? DiskSpace{1, 99} : DiskSpace{2, 150});
    });
    host.answers = {Answer::Yes};
    EXPECT_EQ(driver.start(request), BuildOutcome::Completed);
    ASSERT_EQ(host.questions.size(), 1u);
    EXPECT_EQ(host.questions[0].text,
              "The temporary folder does not have enough free space 100Mb,\nDo you want to "
              "continue?");
}

TEST_F(BuildDriverFlow, ABuildShowsItsStepsAndEndsWithTheCompletionMessage) {
    // An empty album between two filled ones: it is removed before the build, so the titles are
    // numbered 1 and 2 without a gap.
    list.content.albums.push_back({"Album 2 - Empty", {}});
    list.content.albums.push_back({"Album 3 - B", {{"Last", "/m/l.mp3", 10.0}}});
    int64_t now = 0;
    // The clock counts milliseconds, and each reading is 1800500 later than the one before. Start
    // and end must be the only readings: two give 1800.5 seconds, shown as 00:30:00, while a third
    // in between would make it 01:00:01.
    driver.setClock([&now] { return now += 1800 * 1000 + 500; });  // 30 minutes per call
    EXPECT_EQ(driver.start(request), BuildOutcome::Completed);

    // The driver has to remove the empty albums once, not again at each step.
    EXPECT_EQ(list.removeCalls, 1);
    EXPECT_EQ(engines.authoring.titleNumbers, (std::vector<int>{1, 2}));
    EXPECT_EQ(host.captions, (std::vector<std::string>{"Step 1 of 4", "Step 2 of 4", "Step 3 of 4",
                                                       "Step 4 of 4"}));
    ASSERT_FALSE(host.statuses.empty());
    EXPECT_EQ(host.statuses.front(), "Converting audio files to AC3 files...0%");
    // Looks for a status anywhere in the list, since the number of statuses between the expected
    // ones is left open.
    auto has = [&](const std::string& status) {
        return std::find(host.statuses.begin(), host.statuses.end(), status) != host.statuses.end();
    };
    EXPECT_TRUE(has("Converting audio files to AC3 files...50%"));
    EXPECT_TRUE(has("Converting audio files to AC3 files...100%"));
    EXPECT_TRUE(has("Converting AC3 files to vob files...0%"));
    EXPECT_TRUE(has("Converting AC3 files to vob files...100%"));
    EXPECT_TRUE(has("Generating DVD movie...100%"));
    EXPECT_TRUE(has("Fixing DVD movie...0%"));
    EXPECT_EQ(host.statuses.back(), "Fixing DVD movie...100%");
    for (int p : host.percents) EXPECT_TRUE(p >= 0 && p <= 100) << p;

    EXPECT_EQ(host.soundsPlayed, 1);
    EXPECT_TRUE(host.mainWindowEnabled);
    EXPECT_FALSE(host.progressShown);
    ASSERT_EQ(host.messages.size(), 1u);
    EXPECT_EQ(host.messages[0].text, "Mission accomplished! Total Time:00:30:00");
    EXPECT_EQ(host.messages[0].icon, base::MessageIcon::Information);
    // Clean-up leaves nothing of the build in the temporary folder.
    EXPECT_EQ(filesIn(request.temporaryFolder), std::vector<std::string>{});
}

TEST_F(BuildDriverFlow, ASecondBuildRunsItsPercentagesFromZeroAgain) {
    ASSERT_EQ(driver.start(request), BuildOutcome::Completed);
    // Drops what the first build showed, so that the checks below see the second one alone.
    host.percents.clear();
    host.statuses.clear();
    ASSERT_EQ(driver.start(request), BuildOutcome::Completed);
    // The step-1 percentages of the second build: 0 first, rising to 100.
    std::vector<int> conversion;
    for (size_t i = 0; i < host.statuses.size(); ++i)
        if (host.statuses[i].rfind("Converting audio", 0) == 0)
            conversion.push_back(
                std::stoi(host.statuses[i].substr(host.statuses[i].find("...") + 3)));
    // At least one value must lie between the first and the last, otherwise the check for rising
    // order would say little.
    ASSERT_GE(conversion.size(), 3u);
    EXPECT_EQ(conversion.front(), 0);
    EXPECT_EQ(conversion.back(), 100);
    // Repeated values pass here. The test with several workers is stricter and allows none.
    EXPECT_TRUE(std::is_sorted(conversion.begin(), conversion.end()));
    // The second step has a percentage of its own, which must start from zero again too.
    EXPECT_NE(std::find(host.statuses.begin(), host.statuses.end(),
                        "Converting AC3 files to vob files...0%"),
              host.statuses.end());
}

TEST_F(BuildDriverFlow, CancelDuringTheSecondSongStopsAfterIt) {
    // The condition holds for as long as the second song is the latest one started, so the flag
    // goes up again at a later dispatch after the first question was answered No.
    host.onDispatch = [this](ScriptedHost& h) {
        if (engines.converted.size() == 2) h.cancelled = true;
    };
    host.answers = {Answer::No, Answer::Yes};  // the first Cancel is taken back
    EXPECT_EQ(driver.start(request), BuildOutcome::Cancelled);
    // A song is recorded when its conversion starts, so a third entry would mean the build went on
    // after the Yes.
    EXPECT_EQ(engines.converted.size(), 2u);
    EXPECT_EQ(host.questions.size(), 2u);
    EXPECT_EQ(host.questions[0].text, base::kCancelQuestion);
    // The song in progress must be told to stop, not merely left to run to its end.
    EXPECT_GE(engines.aborts.load(), 1);
    EXPECT_FALSE(host.progressShown);
    EXPECT_TRUE(host.mainWindowEnabled);
    EXPECT_FALSE(host.cancelEnabled);
    // The cancel came in the first step, so the authoring must not have begun and no VIDEO_TS
    // folder may be there.
    EXPECT_EQ(engines.authoring.runs, 0);
    EXPECT_FALSE(std::filesystem::exists(request.outputFolder + "VIDEO_TS"));
    EXPECT_TRUE(host.messages.empty());
    EXPECT_EQ(filesIn(request.temporaryFolder), std::vector<std::string>{});
}

TEST_F(BuildDriverFlow, WorkersConvertTogetherWhileTheTextsRiseFromZeroToHundred) {
    list.content.albums.push_back({"Album 2 - B", {}});
    // Uneven lengths from 1 to 60 seconds, so that progress counted by duration moves in unequal
    // steps and songs need not finish in disc order.
    const double durations[] = {30.0, 5.0, 12.5, 60.0, 1.0, 20.0, 7.0};
    for (int s = 0; s < 7; ++s)
        list.content.albums[1].songs.push_back({"B" + std::to_string(s), "/m/b.mp3", durations[s]});
    request.jobs = 4;
    ConversionGate gate;
    // The same number as the jobs: the first four conversions wait for one another. A higher count
    // could not be reached by four workers and would run into the deadline.
    gate.count = 4;
    engines.onConvert = [&](const std::string&) { gate.enter(); };
    ASSERT_EQ(driver.start(request), BuildOutcome::Completed);

    EXPECT_EQ(gate.together(), 4);
    // The workers may not call the host themselves. Progress must reach the thread that called
    // start() and be shown from there.
    EXPECT_EQ(host.foreignCalls.load(), 0);
    // Five songs of the first album and seven of the second, each converted exactly once.
    EXPECT_EQ(engines.converted.size(), 12u);
    for (const char* prefix :
         {"Converting audio files to AC3 files...", "Converting AC3 files to vob files..."}) {
        SCOPED_TRACE(prefix);
        const std::vector<int> shown = percentsOf(host.statuses, prefix);
        ASSERT_GE(shown.size(), 2u);
        EXPECT_EQ(shown.front(), 0);
        EXPECT_EQ(shown.back(), 100);
        // adjacent_find with greater_equal looks for a value that is not below its successor.
        // Finding none means the percentages rise strictly: 40, 40 would fail just as 40, 39
        // would.
        EXPECT_TRUE(std::adjacent_find(shown.begin(), shown.end(), std::greater_equal<int>()) ==
                    shown.end());
    }
    // The authoring still takes the songs in disc order.
    std::vector<std::string> vobs;
    // The names begin with the album's and the song's index, both from zero. Entry 5 is therefore
    // "1_0_B0.vob", the first song after the five of album 0, whichever worker finished first.
    for (const auto& [vob, sub] : engines.authoring.titleVobs)
        vobs.push_back(std::filesystem::path(vob).filename().string());
    ASSERT_EQ(vobs.size(), 12u);
    EXPECT_EQ(vobs.front(), "0_0_Song 0.vob");
    EXPECT_EQ(vobs[5], "1_0_B0.vob");
    EXPECT_EQ(vobs.back(), "1_6_B6.vob");
    EXPECT_EQ(filesIn(request.temporaryFolder), std::vector<std::string>{});
}

TEST_F(BuildDriverFlow, CancelWithSeveralSongsInProgressLeavesNoConvertedSongAndNoVob) {
    // Adds seven songs to make twelve, so nine are still waiting when the three workers are held
    // in the gate.
    for (int s = 5; s < 12; ++s)
        list.content.albums[0].songs.push_back({"Song " + std::to_string(s), "/m/s.mp3", 10.0});
    request.jobs = 3;
    ConversionGate gate;
    gate.count = 3;
    // The three songs in progress go on until Cancel has aborted them.
    gate.release = [&] { return engines.aborts.load() > 0; };
    engines.onConvert = [&](const std::string&) { gate.enter(); };
    // Runs on the driver's thread while the workers are held. Cancel is raised only once all three
    // conversions are in the gate, so the count of songs started is exact.
    host.onDispatch = [&](ScriptedHost& h) {
        if (gate.together() == 3) h.cancelled = true;
    };
    host.answers = {Answer::Yes};
    EXPECT_EQ(driver.start(request), BuildOutcome::Cancelled);

    EXPECT_EQ(host.questions.size(), 1u);
    EXPECT_EQ(engines.converted.size(), 3u);  // no song started after Cancel
    EXPECT_GE(engines.aborts.load(), 1);
    EXPECT_EQ(host.foreignCalls.load(), 0);
    // An aborted conversion must not be passed on to the multiplexer as if it were finished.
    EXPECT_TRUE(engines.multiplexedVobs.empty());  // the three were aborted
    EXPECT_EQ(engines.authoring.runs, 0);
    EXPECT_FALSE(std::filesystem::exists(request.outputFolder + "VIDEO_TS"));
    EXPECT_EQ(filesIn(request.temporaryFolder), std::vector<std::string>{});
    // Neither half a disc nor a staging file may remain in the output folder.
    EXPECT_EQ(filesIn(request.outputFolder), std::vector<std::string>{});
    EXPECT_FALSE(host.progressShown);
    EXPECT_TRUE(host.mainWindowEnabled);
}

TEST_F(BuildDriverFlow, ADiscLargerThanASingleLayerIsAskedAboutBeforeStepOne) {
    // The limit itself still fits: 4700372992 bytes are 2295104 sectors of 2048, and that disc is
    // built without a question. One sector more brings the question up.
    struct Case {
        long long sectors;
        std::deque<Answer> answers;
        size_t questions;
        BuildOutcome outcome;
    } cases[] = {
        {kSingleLayerDiscBytes / 2048, {}, 0, BuildOutcome::Completed},  // exactly full
        {kSingleLayerDiscBytes / 2048 + 1, {Answer::No}, 1, BuildOutcome::Refused},
        {kSingleLayerDiscBytes / 2048 + 1, {Answer::Yes}, 1, BuildOutcome::Completed},
    };
    int run = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sectors);
        // A new folder for each run. In a used one the disc of an earlier case would bring up the
        // question about old files and upset the count.
        request.outputFolder = root.path() + "out" + std::to_string(run++) + "/";
        host.questions.clear();
        engines.converted.clear();
        list.sectors = c.sectors;
        // Assigned, not appended, so an answer left over from the case before cannot be taken for
        // this one.
        host.answers = c.answers;
        EXPECT_EQ(driver.start(request), c.outcome);
        ASSERT_EQ(host.questions.size(), c.questions);
        if (c.questions == 1) {
            // One sector over the limit the text names 4700375040 bytes. sizeMiB stays at 1, so
            // this cannot be a question about free space.
            EXPECT_EQ(host.questions[0].text,
                      "The disc needs about " + std::to_string(c.sectors * 2048) +
                          " bytes, more than a single-layer DVD holds (4700372992 bytes),\n"
                          "Do you want to continue?");
        }
        // Songs are converted exactly when the build was not refused, which shows that the
        // question comes before the first step.
        EXPECT_EQ(engines.converted.empty(), c.outcome == BuildOutcome::Refused);
    }
}

TEST_F(BuildDriverFlow, SourceQualityGivesTheDiscTheLpcmShapeAllItsSongsAllow) {
    // The shapes the fake engines report for each path, as sample rate and bits. "/m/cd.wav" is
    // not listed, and its case expects 48000 and 16.
    engines.lpcmShapes = {{"/m/hi.flac", {96000, 24}}, {"/m/mid.flac", {96000, 16}}};
    // The disc has a single shape, so one lesser song lowers it for all: four songs of 96000/24
    // with one of 96000/16 give 96000/16. Standard quality and AC3 give 48000/16 whatever the
    // songs offer.
    struct Case {
        AudioFormat format;
        LpcmQuality quality;
        const char* otherSong;
        LpcmShape shape;
    } cases[] = {
        {AudioFormat::Lpcm, LpcmQuality::Source, "/m/hi.flac", {96000, 24}},
        {AudioFormat::Lpcm, LpcmQuality::Source, "/m/mid.flac", {96000, 16}},
        {AudioFormat::Lpcm, LpcmQuality::Source, "/m/cd.wav", {48000, 16}},
        {AudioFormat::Lpcm, LpcmQuality::Standard, "/m/hi.flac", {48000, 16}},
        {AudioFormat::Ac3, LpcmQuality::Source, "/m/hi.flac", {48000, 16}},
    };
    int run = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.otherSong);
        request.outputFolder = root.path() + "out" + std::to_string(run++) + "/";
        request.audioFormat = c.format;
        request.lpcmQuality = c.quality;
        for (auto& song : list.content.albums[0].songs) song.path = "/m/hi.flac";
        // Only the last song differs, so a driver that looked at the first song alone would choose
        // a wrong shape.
        list.content.albums[0].songs.back().path = c.otherSong;
        // A shape no case expects. If the driver did not call countLpcmAs, this value or that of
        // the case before would remain and could hide it.
        list.countedLpcm = {1, 1};
        engines.convertedLpcm.clear();
        EXPECT_EQ(driver.start(request), BuildOutcome::Completed);
        // The estimate behind the size questions counts it, and every song is converted to it.
        EXPECT_EQ(list.countedLpcm, c.shape);
        // Five entries, one for each song, so the better songs are converted to the common shape
        // as well.
        EXPECT_EQ(engines.convertedLpcm, std::vector<LpcmShape>(5, c.shape));
    }
}

TEST_F(BuildDriverFlow, PagesNobodyCanReadAreAskedAboutBeforeStepOne) {
    // Each problem is a question of its own, asked in the order given, and the first No ends the
    // build: with two problems, No means one question and Yes followed by No means two.
    struct Case {
        std::vector<std::string> problems;
        std::deque<Answer> answers;
        size_t questions;
        BuildOutcome outcome;
    } cases[] = {
        {{}, {}, 0, BuildOutcome::Completed},
        {{"Black pages", "Dark text"}, {Answer::No}, 1, BuildOutcome::Refused},
        {{"Black pages", "Dark text"}, {Answer::Yes, Answer::No}, 2, BuildOutcome::Refused},
        {{"Dark text"}, {Answer::Yes}, 1, BuildOutcome::Completed},
    };
    // The check of the pages must be made for the TV mode of this request, and pagesCheckedFor
    // shows which one it was given.
    request.tvMode = TvMode::Ntsc;
    int run = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(run);
        request.outputFolder = root.path() + "out" + std::to_string(run++) + "/";
        host.questions.clear();
        engines.converted.clear();
        engines.unreadablePages = c.problems;
        host.answers = c.answers;
        EXPECT_EQ(driver.start(request), c.outcome);
        EXPECT_EQ(engines.pagesCheckedFor, TvMode::Ntsc);
        ASSERT_EQ(host.questions.size(), c.questions);
        // Only the questions that were asked are compared. After a No the later problems have no
        // question to match.
        for (size_t q = 0; q < c.questions; ++q)
            EXPECT_EQ(host.questions[q].text, c.problems[q] + "; build anyway?");
        EXPECT_EQ(engines.converted.empty(), c.outcome == BuildOutcome::Refused);
    }
}

TEST_F(BuildDriverFlow, AnEngineErrorEndsTheBuildCleanly) {
    // The hook fails inside the authoring step, after the conversions. The user's message drops
    // the "ERR:" prefix, the spaces after it and the newline, so "cannot open x.vob" is what
    // remains.
    engines.authoring.onRun = [] { base::fatal("ERR:  cannot open %s\n", "x.vob"); };
    // A copy, since the list must come out of a failed build with the same albums and songs.
    const BuildDisc before = list.content;
    {
        // Swallows the log lines of the expected error. The sink is limited to this block, so the
        // build further down logs as usual.
        const base::ScopedLogSink quiet([](const std::string&) {});
        EXPECT_EQ(driver.start(request), BuildOutcome::Failed);
    }
    ASSERT_EQ(host.messages.size(), 1u);
    EXPECT_EQ(host.messages[0].text, "cannot open x.vob");
    EXPECT_EQ(host.messages[0].caption, "Error");
    // The sound belongs to a completed build and must not be played after an error.
    EXPECT_EQ(host.soundsPlayed, 0);
    EXPECT_TRUE(host.mainWindowEnabled);
    EXPECT_FALSE(host.progressShown);
    EXPECT_FALSE(driver.running());
    EXPECT_EQ(filesIn(request.temporaryFolder), std::vector<std::string>{});
    EXPECT_EQ(list.content.albums.size(), before.albums.size());
    EXPECT_EQ(list.content.albums[0].songs.size(), before.albums[0].songs.size());
    // The driver is ready for the next build.
    engines.authoring.onRun = nullptr;
    host.messages.clear();
    EXPECT_EQ(driver.start(request), BuildOutcome::Completed);
}

TEST_F(BuildDriverFlow, AnUnreadableSongStopsTheBuildNamingTheFile) {
    list.content.albums[0].songs[2].path = "/m/unreadable.mp3";
    EXPECT_EQ(driver.start(request), BuildOutcome::Failed);
    // With one job the songs go in order, so the third is the last one started and the two after
    // it are never tried.
    EXPECT_EQ(engines.converted.size(), 3u);
    ASSERT_EQ(host.messages.size(), 1u);
    // Only the path is looked for, the wording around it is left open.
    EXPECT_NE(host.messages[0].text.find("/m/unreadable.mp3"), std::string::npos);
    EXPECT_EQ(filesIn(request.temporaryFolder), std::vector<std::string>{});
}

TEST_F(BuildDriverFlow, FilesInTheTemporaryFolderAreNeverOverwrittenOrDeleted) {
    // Names the intermediates of this very build would have had in the temporary folder, one of
    // them the song itself, and a link that would lead a write elsewhere.
    std::filesystem::create_directories(request.temporaryFolder);
    const std::string own = request.temporaryFolder + "0_1_Song 0.ac3";
    // The name an intermediate of the first song would have: album 0, song 0, "Song 0". A build
    // that wrote straight into the temporary folder would replace this file.
    const std::string lookalike = request.temporaryFolder + "0_0_Song 0.ac3";
    const std::string subpicture = request.temporaryFolder + "Album 1 - A_1_sub.vob";
    const std::string elsewhere = root.path() + "elsewhere.txt";
    testing::touch(own, "the user's song");
    testing::touch(lookalike, "a file of the user");
    testing::touch(elsewhere, "not to be written");
    // Opening this name for writing would follow the link and change the file outside the
    // temporary folder.
    std::filesystem::create_symlink(elsewhere, request.temporaryFolder + "0_2_Song 2.ac3");
    // The second song is now read from the temporary folder itself, so cleaning up by name pattern
    // would delete the user's source.
    list.content.albums[0].songs[1].path = own;
    EXPECT_EQ(driver.start(request), BuildOutcome::Completed);
    EXPECT_EQ(tavrel::testing::readFile(own), "the user's song");
    EXPECT_EQ(tavrel::testing::readFile(lookalike), "a file of the user");
    EXPECT_EQ(tavrel::testing::readFile(elsewhere), "not to be written");
    EXPECT_FALSE(std::filesystem::exists(subpicture));
    // The build's own files went to a private folder, which is gone.
    std::vector<std::string> left;
    // Lists all entries, not only regular files, so a work folder left behind would show up even
    // if it were empty.
    for (const auto& e : std::filesystem::directory_iterator(request.temporaryFolder))
        left.push_back(e.path().filename().string());
    std::sort(left.begin(), left.end());
    // Exactly the three entries made above, the link among them. The order is that of the sort,
    // because directory order is unspecified.
    EXPECT_EQ(left,
              (std::vector<std::string>{"0_0_Song 0.ac3", "0_1_Song 0.ac3", "0_2_Song 2.ac3"}));
    // The prefix is compared from the first character, so each file must lie in a folder of that
    // prefix directly under the temporary folder.
    for (const std::string& vob : engines.multiplexedVobs)
        EXPECT_EQ(vob.find(request.temporaryFolder + kWorkFolderPrefix), 0u) << vob;
}

TEST_F(BuildDriverFlow, ListsPastTheDiscLimitsAreRefusedBeforeAnyFileIsWritten) {
    struct Case {
        int albums, songs;
        const char* message;
    } cases[] = {
        {120, 1, "The audio list has 120 albums; a disc holds at most 99."},
        {1, 120, "Album 1 has 120 songs; an album holds at most 99."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        ScriptedHost caseHost;
        FakeList caseList;
        // Gives 120 albums of one song, then one album of 120 songs, so each case passes one limit
        // only.
        for (int a = 0; a < c.albums; ++a) {
            caseList.content.albums.push_back({"Album", {}});
            for (int s = 0; s < c.songs; ++s)
                caseList.content.albums.back().songs.push_back({"S", "/m/s.mp3", 1.0});
        }
        // Empty albums do not count: they are removed before the build.
        caseList.content.albums.push_back({"Empty", {}});
        testing::FakeEngines caseEngines;
        BuildDriver caseDriver(caseHost, caseList, caseEngines);
        EXPECT_EQ(caseDriver.start(request), BuildOutcome::Refused);
        ASSERT_EQ(caseHost.messages.size(), 1u);
        EXPECT_EQ(caseHost.messages[0].text, c.message);
        EXPECT_TRUE(caseEngines.converted.empty());
        // The limits have to be checked before the folders are made, as neither of them may exist
        // after the refusal.
        EXPECT_FALSE(std::filesystem::exists(request.outputFolder));
        EXPECT_FALSE(std::filesystem::exists(request.temporaryFolder));
    }
    // Right at each limit the build goes ahead.
    engines.progressCallsPerSong = 1;
    // 99 is still allowed for either number. These builds use the fixture's driver, whose
    // entryCount follows list.content.
    for (const auto& [albums, songs] : {std::pair{99, 1}, std::pair{1, 99}}) {
        SCOPED_TRACE(std::to_string(albums) + " albums of " + std::to_string(songs));
        list.content.albums.assign(albums, {"Album", {}});
        for (BuildAlbum& album : list.content.albums)
            album.songs.assign(songs, {"S", "/m/s.mp3", 0.01});
        // The names "out99" and "out1" keep the two builds apart, so the second finds no old disc
        // to ask about.
        request.outputFolder = root.path() + "out" + std::to_string(albums) + "/";
        EXPECT_EQ(driver.start(request), BuildOutcome::Completed);
    }
}

// The old disc the user agreed to lose stays until the new one is complete.
TEST_F(BuildDriverFlow, AFailedOrCancelledBuildLeavesTheOldDiscAndNoHalfOne) {
    // The setUp functions change the fixture itself, not copies, so the loop has to put every hook
    // and flag back before each case.
    struct Case {
        const char* name;
        std::function<void()> setUp;
        BuildOutcome outcome;
    } cases[] = {
        {"full disc while authoring",
         [this] {
             // No answers are set here: the single Ok from the loop agrees to the deletion, and
             // the build then fails during the authoring.
             engines.authoring.onRun = [] {
                 base::fatal("ERR:  Error writing VTS_01_1.VOB: No space left on device\n");
             };
         },
         BuildOutcome::Failed},
        {"cancelled during the conversion",
         [this] {
             host.onDispatch = [](ScriptedHost& h) { h.cancelled = true; };
             // The Ok answers the question about the old files, the Yes the one about cancelling.
             // In the other order the build would take a different path.
             host.answers = {Answer::Ok, Answer::Yes};
         },
         BuildOutcome::Cancelled},
        // A Ctrl-C in the first moments: before the build, or while its checks ask.
        {"cancelled before the build began",
         [this] {
             // Set before start() is called, so the driver must not clear the flag when it begins.
             host.cancelled = true;
             host.answers = {Answer::Ok, Answer::Yes};
         },
         BuildOutcome::Cancelled},
        {"cancelled while the checks asked",
         [this] {
             // Raised while the question about the old disc is being asked. The Ok still counts,
             // and the cancel has to be noticed afterwards.
             host.onAsk = [](ScriptedHost& h) { h.cancelled = true; };
             host.answers = {Answer::Ok, Answer::Yes};
         },
         BuildOutcome::Cancelled},
    };
    base::ScopedLogSink quiet([](const std::string&) {});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::create_directories(request.outputFolder + "VIDEO_TS");
        // Writes "old" again for each case, so the comparison below does not depend on what the
        // case before left.
        testing::touch(request.outputFolder + "VIDEO_TS/VIDEO_TS.IFO", "old");
        testing::touch(request.outputFolder + "VIDEO_TS/VTS_01_1.VOB", "old");
        host.answers = {Answer::Ok};
        // This and the resets that follow must come before setUp(), which installs the hooks of
        // the new case.
        engines.authoring.onRun = nullptr;
        host.onDispatch = nullptr;
        host.onAsk = nullptr;
        host.cancelled = false;
        c.setUp();
        EXPECT_EQ(driver.start(request), c.outcome);
        // The content is compared, not just the presence, since a new file under the same name
        // would also exist.
        EXPECT_EQ(tavrel::testing::readFile(request.outputFolder + "VIDEO_TS/VIDEO_TS.IFO"), "old");
        EXPECT_EQ(tavrel::testing::readFile(request.outputFolder + "VIDEO_TS/VTS_01_1.VOB"), "old");
        std::vector<std::string> left;
        for (const auto& e : std::filesystem::directory_iterator(request.outputFolder))
            left.push_back(e.path().filename().string());
        // Nothing may stand beside VIDEO_TS, such as a folder in which the new disc was being put
        // together.
        EXPECT_EQ(left, std::vector<std::string>{"VIDEO_TS"});
        EXPECT_EQ(filesIn(request.temporaryFolder), std::vector<std::string>{});
    }
}

// 3725 seconds are one hour, two minutes and five seconds. Hours take at least two digits and are
// neither cut at 99 nor turned into days.
TEST(ElapsedTime, IsHoursMinutesSeconds) {
    EXPECT_EQ(formatElapsed(0), "00:00:00");
    EXPECT_EQ(formatElapsed(3725), "01:02:05");
    EXPECT_EQ(formatElapsed(100 * 3600), "100:00:00");
}

}  // namespace
}  // namespace tavrel::pipeline
