// SPDX-License-Identifier: GPL-3.0-or-later
// tavrel-cli burn as a user runs it: to an image file or a libburn stdio: pseudo-drive, with its
// refusals, exit statuses and Ctrl-C; the images are listed by isoinfo.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "support/process.h"
#include "support/temp_folder.h"
#include "support/video_ts_folder.h"

namespace {

using tavrel::testing::ProcessResult;
using tavrel::testing::runProcess;
using tavrel::testing::TempFolder;
namespace fs = std::filesystem;

class CliBurn : public ::testing::Test {
protected:
    void SetUp() override {
        setenv("TAVREL_CONFIG_DIR", m_config.path().c_str(), 1);
        setenv("SOURCE_DATE_EPOCH", "1766016000", 1);
        tavrel::testing::writeSmallVideoTs(m_video, 1 << 20);
    }
    ProcessResult cli(std::vector<std::string> arguments) {
        arguments.insert(arguments.begin(), TAVREL_CLI_PATH);
        return runProcess(arguments);
    }
    TempFolder m_config;
    TempFolder m_work;
    std::string m_folder = m_work.file("Music");
    std::string m_video = m_work.file("Music/VIDEO_TS/");
};

TEST_F(CliBurn, UsageErrorsExitWithTwo) {
    const std::vector<std::vector<std::string>> cases = {
        {"burn"},
        {"burn", m_folder},
        {"burn", m_folder, "--device", "/dev/sr0", "--image", "a.iso"},
        {"burn", m_folder, "--image"},
        {"burn", m_folder, "--image", "a.iso", "--speed", "fast"},
        {"burn", m_folder, "--image", "a.iso", "--speed", "0"},
        {"burn", m_folder, "other", "--image", "a.iso"},
        {"burn", m_folder, "--image", "a.iso", "--bogus"},
    };
    for (const auto& arguments : cases) {
        SCOPED_TRACE(::testing::PrintToString(arguments));
        EXPECT_EQ(cli(arguments).exitStatus, 2);
    }
    EXPECT_EQ(cli({"burn", "--help"}).exitStatus, 0);
}

TEST_F(CliBurn, ImageAndPseudoDriveGetTheSameBytes) {
    const std::string image = m_work.file("music.iso");
    ProcessResult r = cli({"burn", m_folder, "--image", image});
    ASSERT_EQ(r.exitStatus, 0) << r.errors;
    EXPECT_NE(r.errors.find("Writing data,finished 100% "), std::string::npos) << r.errors;
    const ProcessResult listing = runProcess({"isoinfo", "-l", "-i", image});
    EXPECT_NE(listing.output.find("VTS_01_1.VOB;1"), std::string::npos) << listing.output;
    const ProcessResult d = runProcess({"isoinfo", "-d", "-i", image});
    EXPECT_NE(d.output.find("Volume id: MUSIC"), std::string::npos) << d.output;

    const std::string disc = m_work.file("disc.img");
    r = cli({"burn", m_video, "--device", "stdio:" + disc});
    ASSERT_EQ(r.exitStatus, 0) << r.errors;
    EXPECT_TRUE(tavrel::testing::readFile(disc) == tavrel::testing::readFile(image));

    // The label given replaces the folder's name.
    r = cli({"burn", m_folder, "--image", m_work.file("summer.iso"), "--label", "Summer 1999"});
    ASSERT_EQ(r.exitStatus, 0) << r.errors;
    const ProcessResult s = runProcess({"isoinfo", "-d", "-i", m_work.file("summer.iso")});
    EXPECT_NE(s.output.find("Volume id: SUMMER_1999"), std::string::npos) << s.output;
}

TEST_F(CliBurn, RefusalsLeaveNoImageAndTheUsersFileAlone) {
    const std::string image = m_work.file("music.iso");
    fs::remove(m_video + "VTS_01_1.VOB");
    ProcessResult r = cli({"burn", m_folder, "--image", image});
    EXPECT_EQ(r.exitStatus, 1);
    EXPECT_NE(r.errors.find("Could not find file " + m_video + "VTS_01_1.VOB"), std::string::npos)
        << r.errors;
    EXPECT_FALSE(fs::exists(image));

    tavrel::testing::writeFile(m_video + "VTS_01_1.VOB", std::string(4096, 'v'));
    tavrel::testing::writeFile(image, "mine");
    r = cli({"burn", m_folder, "--image", image});
    EXPECT_EQ(r.exitStatus, 1);
    EXPECT_NE(r.errors.find("already exists, replace it?"), std::string::npos) << r.errors;
    EXPECT_EQ(tavrel::testing::readFile(image), "mine");
    r = cli({"burn", m_folder, "--image", image, "--yes"});
    EXPECT_EQ(r.exitStatus, 0) << r.errors;
    EXPECT_GT(fs::file_size(image), 4096u);

    // The file of a stdio: pseudo-drive is a user's file too.
    const std::string notes = m_work.file("notes.txt");
    tavrel::testing::writeFile(notes, "mine");
    r = cli({"burn", m_folder, "--device", "stdio:" + notes});
    EXPECT_EQ(r.exitStatus, 1);
    EXPECT_NE(r.errors.find(notes + " already exists, replace it?"), std::string::npos) << r.errors;
    EXPECT_EQ(tavrel::testing::readFile(notes), "mine");
    r = cli({"burn", m_folder, "--device", "stdio:" + notes, "--yes"});
    EXPECT_EQ(r.exitStatus, 0) << r.errors;
    EXPECT_TRUE(tavrel::testing::readFile(notes) == tavrel::testing::readFile(image));

    // No such drive, or one that writes no DVDs.
    r = cli({"burn", m_folder, "--device", "/dev/tavrel-no-such-drive"});
    EXPECT_EQ(r.exitStatus, 1);
    EXPECT_NE(r.errors.find("DVD writer"), std::string::npos) << r.errors;
}

TEST_F(CliBurn, CtrlCCancelsAndLeavesNoImage) {
    // Four sparse parts of 1 GB (as much as fits a disc): far more than any machine writes in
    // the half second before the interrupt comes, which is ten times the program's start-up.
    for (int part = 1; part <= 4; ++part) {
        const std::string vob = m_video + "VTS_01_" + std::to_string(part) + ".VOB";
        tavrel::testing::writeFile(vob, "");
        fs::resize_file(vob, 0x3FFFF800);
    }
    const std::string image = m_work.file("big.iso");
    // --foreground: else timeout sends the interrupt to the program and again to its process
    // group, and a second Ctrl-C ends the program at once instead of cancelling.
    const ProcessResult r =
        runProcess({"timeout", "--foreground", "--preserve-status", "-s", "INT", "0.5",
                    TAVREL_CLI_PATH, "burn", m_folder, "--image", image});
    EXPECT_EQ(r.exitStatus, 1) << r.errors;
    EXPECT_NE(r.errors.find("Cancelled."), std::string::npos) << r.errors;
    EXPECT_FALSE(fs::exists(image));
    std::vector<std::string> left;
    for (const auto& e : fs::directory_iterator(m_work.path())) left.push_back(e.path().filename());
    EXPECT_EQ(left, std::vector<std::string>{"Music"});
}

}  // namespace
