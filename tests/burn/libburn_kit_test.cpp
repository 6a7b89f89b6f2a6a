// SPDX-License-Identifier: GPL-3.0-or-later
// The whole write path through libburn's stdio: pseudo-drive, which writes the track into a
// file. What it cannot show: it has no DVD profile (so it is no DVD writer for the recorder
// list), reports every disc as blank and not erasable, cannot blank, close or eject; those
// decisions are tested with the fake drive.
#include "burn/libburn_kit.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "burn/burn_job.h"
#include "burn/file_list.h"
#include "burn/image_file.h"
#include "support/scripted_host.h"
#include "support/temp_folder.h"
#include "support/video_ts_folder.h"

namespace tavrel::burn {
namespace {

using testing::ScriptedHost;
using testing::TempFolder;
namespace fs = std::filesystem;

class LibburnKit : public ::testing::Test {
protected:
    void SetUp() override {
        testing::writeSmallVideoTs(m_video, 8 << 20);
        m_job.request.folder = m_t.file("Music/");
        m_job.request.recorder = "stdio:" + m_disc;
        m_job.request.created = 1766016000;
    }
    std::string expectedImage() {
        BurnFileList list = listDiscFolder(m_job.request.folder);
        ImageStream stream(list.files, {"Music", m_job.request.created});
        EXPECT_TRUE(writeImageFile(stream, m_t.file("expected.iso"), false, {}).written);
        return testing::readFile(m_t.file("expected.iso"));
    }

    TempFolder m_t;
    std::string m_video = m_t.file("Music/VIDEO_TS/");
    std::string m_disc = m_t.file("disc.img");
    BurnJob m_job;
    ScriptedHost m_host;
};

TEST_F(LibburnKit, PseudoDriveGetsTheImageByteForByte) {
    std::unique_ptr<DriveKit> kit = makeLibburnKit();
    EXPECT_EQ(StartBurnJob(m_job, kit.get(), m_host), 0);
    for (const auto& m : m_host.messages) ADD_FAILURE() << m.text;
    const std::string expected = expectedImage();
    EXPECT_EQ(fs::file_size(m_disc), expected.size());
    EXPECT_TRUE(testing::readFile(m_disc) == expected);
    ASSERT_FALSE(m_host.percents.empty());
    EXPECT_EQ(m_host.percents.back(), 100);
    EXPECT_EQ(m_host.statuses.back(), "Writing data,finished 100% ");
}

TEST_F(LibburnKit, CancelStopsTheWriteSilently) {
    // Large enough that the write is still running at the first look (sparse, so quick to make).
    fs::resize_file(m_video + "VTS_01_1.VOB", 900ull << 20);
    std::unique_ptr<DriveKit> kit = makeLibburnKit();
    // The first dispatch is the check before writing; the cancel comes with the write's first
    // progress report.
    m_host.onDispatch = [](ScriptedHost& host) { host.cancelled = host.dispatches >= 2; };
    EXPECT_EQ(StartBurnJob(m_job, kit.get(), m_host), -1);
    EXPECT_EQ(m_host.messages.size(), 0u);
    // The unfinished disc never had the file's name, and nothing of it is left.
    EXPECT_FALSE(fs::exists(m_disc));
    std::vector<std::string> left;
    for (const auto& e : fs::directory_iterator(m_t.path())) left.push_back(e.path().filename());
    EXPECT_EQ(left, std::vector<std::string>{"Music"});
}

TEST_F(LibburnKit, AMissingDriveSaysSo) {
    std::unique_ptr<DriveKit> kit = makeLibburnKit();
    m_job.request.recorder = "/dev/tavrel-no-such-drive";
    EXPECT_EQ(StartBurnJob(m_job, kit.get(), m_host), -1);
    ASSERT_EQ(m_host.messages.size(), 1u);
    EXPECT_EQ(m_host.messages[0].text.rfind("Construct DVD burner failed, exception ", 0), 0u)
        << m_host.messages[0].text;
}

TEST_F(LibburnKit, APseudoDriveIsNoDvdWriter) {
    std::unique_ptr<DriveKit> kit = makeLibburnKit();
    DriveError error;
    std::unique_ptr<Drive> drive = kit->open("stdio:" + m_disc, &error);
    ASSERT_TRUE(drive) << error.text;
    bool trackAtOnce = false;
    EXPECT_FALSE(drive->probeTrackAtOnce(&trackAtOnce));
    EXPECT_TRUE(trackAtOnce);
    EXPECT_TRUE(drive->testUnitReady());
    long long next = -1;
    EXPECT_FALSE(drive->nextWritableAddress(&next));
    EXPECT_EQ(next, 0);
}

}  // namespace
}  // namespace tavrel::burn
