// SPDX-License-Identifier: GPL-3.0-or-later
// Build modes 0 and 2 in the driver with a fake recorder: the step captions, the hand-over to
// the burn job, the clean-up of the temporary disc and the completion message.
#include "pipeline/burn_step.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "burn/fake_drive.h"
#include "fake_engines.h"
#include "pipeline/build_driver.h"
#include "support/scripted_host.h"
#include "support/temp_folder.h"
#include "support/video_ts_folder.h"

namespace tavrel::pipeline {
namespace {

using tavrel::testing::ScriptedHost;
using tavrel::testing::TempFolder;
namespace fs = std::filesystem;

// A fixed list of one album with two songs, enough for a build from a list to run. It holds no
// state, so one test can hand the same object to a second driver.
class OneAlbum : public AudioListAccess {
public:
    BuildDisc disc() const override {
        BuildDisc d;
        d.albums.push_back({"Album 1 - A", {{"One", "/m/1.mp3", 10.0}, {"Two", "/m/2.mp3", 10.0}}});
        return d;
    }
    void removeEmptyAlbums() override {}
    void countLpcmAs(const LpcmShape&) override {}
    int estimatedSizeMiB() const override { return 1; }
    // The two estimates agree: 512 sectors of 2048 bytes are 1,048,576 bytes, or 1 MiB.
    long long estimatedSectors() const override { return 512; }
};

struct BurningBuild : ::testing::Test {
    TempFolder root;
    ScriptedHost host;
    OneAlbum list;
    testing::FakeEngines engines;
    // The driver is built from host, list and engines, so it has to be declared after them.
    BuildDriver driver{host, list, engines};
    burn::FakeKit kit;
    BuildRequest request;

    // Sets up a build from the list to the fake recorder; tests for an image file or a source
    // folder change the request before they start the driver.
    void SetUp() override {
        request.mode = BuildMode::ListToRecorder;
        request.outputFolder = root.path() + "out/";
        request.temporaryFolder = root.path() + "tmp/";
        request.recorderAvailable = true;
        request.burn.kit = &kit;
        request.burn.recorder = "/dev/sr1";
        request.burn.discLabel = "Summer";
        // The authoring writes the disc where the driver told it (a staging folder that becomes
        // the temporary folder's VIDEO_TS when the disc is complete).
        engines.authoring.onRun = [this] {
            // The folder is read when the authoring runs, not when this callback is installed,
            // because the driver chooses it during the build.
            const std::string disc = engines.authoring.outputFolder + "/";
            tavrel::testing::writeSmallVideoTs(disc + "VIDEO_TS/", 64 << 10);
            fs::create_directories(disc + "AUDIO_TS");
        };
    }
    // Comparing the whole list of texts also proves that no further message was shown.
    std::vector<std::string> messageTexts() const {
        std::vector<std::string> texts;
        for (const auto& m : host.messages) texts.push_back(m.text);
        return texts;
    }
};

TEST_F(BurningBuild, StepFiveBurnsTheTemporaryDiscThenRemovesIt) {
    request.deleteTemporaryFiles = true;
    EXPECT_EQ(driver.start(request), BuildOutcome::Completed);
    // Comparing the full list pins the order of the steps and shows that no caption was repeated
    // or added.
    EXPECT_EQ(host.captions, (std::vector<std::string>{"Step 1 of 5", "Step 2 of 5", "Step 3 of 5",
                                                       "Step 4 of 5", "Step 5 of 5"}));
    EXPECT_NE(std::find(host.statuses.begin(), host.statuses.end(), "Burning DVD..."),
              host.statuses.end());
    EXPECT_FALSE(kit.script.written.empty());
    // The eject has to be the last thing logged, after the writing.
    EXPECT_EQ(kit.script.log.back(), "eject");
    EXPECT_FALSE(fs::exists(request.temporaryFolder + "VIDEO_TS"));
    EXPECT_FALSE(fs::exists(request.temporaryFolder + "AUDIO_TS"));
    ASSERT_EQ(host.messages.size(), 1u);
    // Only the beginning is compared, as the time that follows varies from run to run.
    EXPECT_EQ(host.messages[0].text.rfind("Mission accomplished! Total Time:", 0), 0u);
    EXPECT_TRUE(host.mainWindowEnabled);
    EXPECT_FALSE(host.progressShown);
}

TEST_F(BurningBuild, AFailedBurnCleansUpButShowsNoCompletion) {
    // Of these scripted values, 9 comes back in the message as the exception number and "medium
    // error" as the quoted text.
    kit.script.failures["write"] = {9, 0, "medium error"};
    EXPECT_EQ(driver.start(request), BuildOutcome::Failed);
    EXPECT_EQ(
        messageTexts(),
        std::vector<std::string>{"Writting failed, exception 9, status 31, text 'medium error'\n"});
    EXPECT_EQ(host.soundsPlayed, 0);
    // Without "Delete temporary files" the disc stays; the intermediates go in every case.
    EXPECT_TRUE(fs::exists(request.temporaryFolder + "VIDEO_TS/VTS_01_1.VOB"));
    // The loop looks only at the top level: folders may stay, but a loose file left there by an
    // earlier step fails the test.
    for (const auto& e : fs::directory_iterator(request.temporaryFolder))
        EXPECT_TRUE(e.is_directory()) << e.path();
    EXPECT_TRUE(host.mainWindowEnabled);
    EXPECT_FALSE(host.progressShown);
}

TEST_F(BurningBuild, StepFiveCanWriteAnImageFile) {
    // Without a kit the step can't reach a recorder, so completing depends on the image path
    // alone.
    request.burn.kit = nullptr;
    request.burn.imagePath = root.file("summer.iso");
    request.deleteTemporaryFiles = true;
    EXPECT_EQ(driver.start(request), BuildOutcome::Completed);
    // The bound is 300 sectors of 2048 bytes, 614,400 bytes. It rules out an empty or barely begun
    // image without fixing the exact size.
    EXPECT_GT(fs::file_size(request.burn.imagePath), 300u * 2048);
    EXPECT_FALSE(fs::exists(request.temporaryFolder + "VIDEO_TS"));
}

TEST_F(BurningBuild, ModeZeroBurnsTheSourceFolderAlone) {
    request.mode = BuildMode::FolderToRecorder;
    // The source folder is the parent of VIDEO_TS, not VIDEO_TS itself.
    request.burn.sourceFolder = root.file("Music/");
    tavrel::testing::writeSmallVideoTs(root.file("Music/VIDEO_TS/"), 64 << 10);
    EXPECT_EQ(driver.start(request), BuildOutcome::Completed);
    // A build from a folder has no numbered steps, so the one caption is the plain title, and no
    // song is converted.
    EXPECT_EQ(host.captions, std::vector<std::string>{"Tavrel"});
    EXPECT_TRUE(engines.converted.empty());
    EXPECT_FALSE(kit.script.written.empty());
    ASSERT_EQ(host.messages.size(), 1u);
    EXPECT_EQ(host.messages[0].text.rfind("Mission accomplished! Total Time:", 0), 0u);
    // The disc burned here is the user's own folder, not a temporary one, so it must outlive the
    // burn.
    EXPECT_TRUE(fs::exists(root.file("Music/VIDEO_TS/VTS_01_1.VOB")));

    // A fresh host starts with no messages, so the count below covers the second build alone.
    ScriptedHost other;
    BuildDriver again(other, list, engines);
    request.burn.sourceFolder.clear();
    EXPECT_EQ(again.start(request), BuildOutcome::Failed);
    ASSERT_EQ(other.messages.size(), 1u);
    EXPECT_EQ(other.messages[0].text, "Please select a dvd video folder and press \"Start\".");
}

TEST_F(BurningBuild, ModeZeroRefusesADamagedFolderWithTheReason) {
    request.mode = BuildMode::FolderToRecorder;
    request.burn.sourceFolder = root.file("Music/");
    request.burn.kit = nullptr;
    request.burn.imagePath = root.file("music.iso");
    const std::string videoTs = root.file("Music/VIDEO_TS/");
    tavrel::testing::writeSmallVideoTs(videoTs, 64 << 10);
    const std::string ifo = tavrel::testing::readFile(videoTs + "VTS_01_0.IFO");
    // Cutting the file to 100 bytes leaves less than one 2048-byte sector, and the message must
    // name that same count: "cut short: 100 bytes".
    tavrel::testing::writeFile(videoTs + "VTS_01_0.IFO", ifo.substr(0, 100));
    EXPECT_EQ(driver.start(request), BuildOutcome::Failed);
    EXPECT_EQ(messageTexts(),
              std::vector<std::string>{videoTs + "VTS_01_0.IFO is damaged: cut short: 100 "
                                                 "bytes"});
    // symlink_status doesn't follow links, so even a dangling link at the image's name would count
    // as existing. The refusal has to come with nothing left there.
    EXPECT_FALSE(fs::exists(fs::symlink_status(request.burn.imagePath)));
}

}  // namespace
}  // namespace tavrel::pipeline
