// SPDX-License-Identifier: GPL-3.0-or-later
// tavrel-cli build --image: a whole build whose disc goes into an ISO image, played from the
// image by libdvdnav and opened by mpv, labelled as asked, with the temporary disc removed
// afterwards.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "verify/disc_navigator.h"
#include "support/media_fixtures.h"
#include "support/process.h"
#include "support/temp_folder.h"

namespace {

namespace fs = std::filesystem;
using tavrel::verify::DvdNavigator;
using tavrel::verify::NavDomain;
using tavrel::verify::NavEvent;
using tavrel::testing::TempFolder;

TEST(E2eImage, BuildWritesAPlayableImageAndRemovesTheTemporaryDisc) {
    TempFolder work;
    setenv("TAVREL_CONFIG_DIR", work.file("config").c_str(), 1);
    fs::create_directories(work.file("config"));
    std::ofstream(work.file("config/option.ini")) << "[Destinate]\nDelete temporary files=1\n";
    for (const char* name : {"Rock/a.wav", "Jazz/b.wav", "Jazz/c.wav"}) {
        fs::create_directories(fs::path(work.file(name)).parent_path());
        tavrel::testing::ToneOptions tone;
        tone.seconds = 0.8;
        ASSERT_TRUE(tavrel::testing::makeTone(work.file(name), tone));
    }
    const std::string image = work.file("disc.iso");
    const tavrel::testing::ProcessResult r = tavrel::testing::runProcess(
        {TAVREL_CLI_PATH, "build", "--temp", work.file("tmp/"), "--image", image, "--label",
         "Rock and Jazz", work.file("Rock"), work.file("Jazz")});
    ASSERT_EQ(r.exitStatus, 0) << r.errors;
    EXPECT_NE(r.errors.find("Step 5 of 5"), std::string::npos) << r.errors;

    DvdNavigator navigator;
    ASSERT_TRUE(navigator.open(image)) << navigator.error();
    ASSERT_EQ(navigator.playToStill(), NavEvent::Still);
    EXPECT_EQ(navigator.location().domain, NavDomain::TitlesetMenu);
    ASSERT_EQ(navigator.buttons().size(), 2u);
    ASSERT_TRUE(navigator.activateButton(2));
    navigator.playToButtons();
    EXPECT_EQ(navigator.location().domain, NavDomain::Title);
    EXPECT_EQ(navigator.location().title, 2);

    // mpv opens the image as a DVD and finds its picture and sound (one frame: the album menu
    // is a still that waits for ever).
    const tavrel::testing::ProcessResult mpv =
        tavrel::testing::runProcess({"timeout", "60", "mpv", "--no-config", "--vo=null",
                                     "--ao=null", "--frames=1", "dvd://", "--dvd-device=" + image});
    EXPECT_EQ(mpv.exitStatus, 0) << mpv.output << mpv.errors;
    EXPECT_NE(mpv.output.find("Video --vid=1 (mpeg2video 720x480"), std::string::npos)
        << mpv.output;
    EXPECT_NE(mpv.output.find("Audio --aid=1 (pcm_dvd 2ch 48000Hz)"), std::string::npos)
        << mpv.output;

    const tavrel::testing::ProcessResult d =
        tavrel::testing::runProcess({"isoinfo", "-d", "-i", image});
    EXPECT_NE(d.output.find("Volume id: ROCK_AND_JAZZ"), std::string::npos) << d.output;
    // The temporary folder was made for the build, and goes with the disc it held.
    EXPECT_FALSE(fs::exists(work.file("tmp"))) << "left in the temporary folder";
}

}  // namespace
