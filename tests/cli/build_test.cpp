// SPDX-License-Identifier: GPL-3.0-or-later
// tavrel-cli build and info as a user runs them: options, usage errors, questions and refusals
// that end before any media work.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "cli_fixture.h"

namespace {

using tavrel::testing::ProcessResult;
using tavrel::testing::runProcess;
using tavrel::testing::TempFolder;
using CliBuild = tavrel::testing::CliTest;

TEST_F(CliBuild, HelpExplainsEveryOption) {
    ProcessResult result = cli({"build", "--help"});
    EXPECT_EQ(result.exitStatus, 0);
    for (const char* option : {"--project", "--output", "--temp", "--tv", "--audio", "--aspect",
                               "--background", "--font", "--font-size", "--color", "--yes"}) {
        EXPECT_NE(result.output.find(option), std::string::npos) << option;
    }
    ProcessResult top = cli({"--help"});
    EXPECT_EQ(top.exitStatus, 0);
    EXPECT_NE(top.output.find("build"), std::string::npos);
    EXPECT_NE(top.output.find("info"), std::string::npos);
}

TEST_F(CliBuild, UsageErrorsExitWithTwo) {
    const std::vector<std::vector<std::string>> cases = {
        {"build"},
        {"build", "--bogus", "a.mp3"},
        {"build", "--tv", "secam", "a.mp3"},
        {"build", "--audio", "flac", "a.mp3"},
        {"build", "--aspect", "16:10", "a.mp3"},
        {"build", "--aspect"},
        {"build", "--color", "red", "a.mp3"},
        {"build", "--color", "#12345G", "a.mp3"},
        {"build", "--font-size", "0", "a.mp3"},
        {"build", "--font-size", "12px", "a.mp3"},
        {"build", "--jobs", "-1", "a.mp3"},
        {"build", "--jobs", "257", "a.mp3"},
        {"build", "--jobs", "four", "a.mp3"},
        {"build", "--output"},
        {"build", "--project", "a.prj", "b.mp3"},
        {"info"},
        {"info", "a", "b"},
    };
    for (const auto& arguments : cases) {
        SCOPED_TRACE(testing::PrintToString(arguments));
        ProcessResult result = cli(arguments);
        EXPECT_EQ(result.exitStatus, 2);
        EXPECT_FALSE(result.errors.empty());
    }
}

TEST_F(CliBuild, MissingInputFailsNamingIt) {
    const std::string missing = m_work.file("nothing-here.mp3");
    ProcessResult result =
        cli({"build", "--output", m_work.file("out"), "--temp", m_work.file("tmp"), missing});
    EXPECT_EQ(result.exitStatus, 1);
    EXPECT_NE(result.errors.find(missing), std::string::npos) << result.errors;

    const std::string project = m_work.file("gone.prj");
    result = cli({"build", "--output", m_work.file("out"), "--temp", m_work.file("tmp"),
                  "--project", project});
    EXPECT_EQ(result.exitStatus, 1);
    EXPECT_NE(result.errors.find(project + ": it is missing"), std::string::npos) << result.errors;
}

TEST_F(CliBuild, AFileWithoutAudioFailsNamingIt) {
    const std::string bogus = m_work.file("noise.mp3");
    tavrel::testing::writeFile(bogus, std::string(5000, 'z'));
    ProcessResult result =
        cli({"build", "--output", m_work.file("out"), "--temp", m_work.file("tmp"), bogus});
    EXPECT_EQ(result.exitStatus, 1);
    EXPECT_NE(result.errors.find("Fail to open file " + bogus), std::string::npos) << result.errors;
}

TEST_F(CliBuild, ABackgroundThatCannotBeLoadedFailsNamingIt) {
    const std::string song = m_work.file("song.wav");
    tavrel::testing::ToneOptions tone;
    tone.seconds = 0.5;
    ASSERT_TRUE(tavrel::testing::makeTone(song, tone));
    for (const std::string& picture : {m_work.file("missing.jpg"), m_work.file("song.wav")}) {
        SCOPED_TRACE(picture);
        ProcessResult result = cli({"build", "--output", m_work.file("out"), "--temp",
                                    m_work.file("tmp"), "--background", picture, song});
        EXPECT_EQ(result.exitStatus, 1);
        EXPECT_NE(result.errors.find("Can not load file " + picture), std::string::npos)
            << result.errors;
        EXPECT_FALSE(std::filesystem::exists(m_work.file("tmp/0_0_song.wav")));
    }
}

TEST_F(CliBuild, InputsPastTheListLimitsAreRefusedBeforeAnyWork) {
    // Empty files are enough: the limits are checked before any file is probed.
    const std::string manyFolders = m_work.file("folders/");
    std::vector<std::string> arguments = {"build", "--output", m_work.file("out"), "--temp",
                                          m_work.file("tmp")};
    for (int i = 0; i < 100; ++i) {
        const std::string folder = manyFolders + std::to_string(i);
        std::filesystem::create_directories(folder);
        tavrel::testing::writeFile(folder + "/a.wav", "");
        arguments.push_back(folder);
    }
    const std::string bigFolder = m_work.file("big");
    std::filesystem::create_directories(bigFolder);
    for (int i = 0; i < 100; ++i)
        tavrel::testing::writeFile(bigFolder + "/" + std::to_string(i) + ".wav", "");

    const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
        {arguments, "Could not create more than 99 albums in an audio DVD."},
        {{"build", "--output", m_work.file("out"), "--temp", m_work.file("tmp"), bigFolder},
         "Could not add more than 99 files to an album."},
    };
    for (const auto& [input, message] : cases) {
        SCOPED_TRACE(message);
        ProcessResult result = cli(input);
        EXPECT_EQ(result.exitStatus, 1);
        EXPECT_NE(result.errors.find(message), std::string::npos) << result.errors;
        EXPECT_EQ(result.errors.find("Fail to open file"), std::string::npos) << result.errors;
        EXPECT_FALSE(std::filesystem::exists(m_work.file("tmp")));
    }
}

TEST_F(CliBuild, AProjectWithoutSongsIsRefused) {
    const std::string project = m_work.file("empty.prj");
    tavrel::testing::writeFile(project, "[Title]\n0=Audio DVD\n1=Album 1 - Nothing\n");
    ProcessResult result = cli({"build", "--project", project, "--output", m_work.file("out"),
                                "--temp", m_work.file("tmp")});
    EXPECT_EQ(result.exitStatus, 1);
    EXPECT_NE(result.errors.find("No audio files in the audio list."), std::string::npos)
        << result.errors;
}

TEST_F(CliBuild, AnOldDiscIsKeptUnlessYesIsGiven) {
    const std::string song = m_work.file("song.wav");
    tavrel::testing::ToneOptions tone;
    tone.seconds = 1.0;
    ASSERT_TRUE(tavrel::testing::makeTone(song, tone));
    const std::string output = m_work.file("out/");
    std::filesystem::create_directories(output + "VIDEO_TS");
    tavrel::testing::writeFile(output + "VIDEO_TS/VIDEO_TS.IFO", "old");
    ProcessResult result = cli({"build", "--output", output, "--temp", m_work.file("tmp"), song});
    EXPECT_EQ(result.exitStatus, 1);
    EXPECT_NE(result.errors.find("Found VOB or IFO files in output folder " + output +
                                 ",delete all of them?"),
              std::string::npos)
        << result.errors;
    EXPECT_NE(result.errors.find("--yes"), std::string::npos);
    EXPECT_TRUE(std::filesystem::exists(output + "VIDEO_TS/VIDEO_TS.IFO"));
    EXPECT_FALSE(std::filesystem::exists(m_work.file("tmp/0_0_song.wav")));
}

TEST_F(CliBuild, InfoRefusesAFolderWithoutADisc) {
    ProcessResult result = cli({"info", m_work.path()});
    EXPECT_EQ(result.exitStatus, 1);
    std::filesystem::create_directories(m_work.file("VIDEO_TS"));
    tavrel::testing::writeFile(m_work.file("VIDEO_TS/VIDEO_TS.IFO"), std::string(4096, '\0'));
    result = cli({"info", m_work.path()});
    EXPECT_EQ(result.exitStatus, 1);
    EXPECT_NE(result.errors.find("VIDEO_TS.IFO"), std::string::npos) << result.errors;
}

}  // namespace

TEST_F(CliBuild, TextThatDoesNotStandOutIsAskedAbout) {
    // White text on a white picture that FFmpeg paints.
    const std::string song = m_work.file("song.wav");
    tavrel::testing::ToneOptions tone;
    tone.seconds = 0.5;
    ASSERT_TRUE(tavrel::testing::makeTone(song, tone));
    const std::string white = m_work.file("white.bmp");
    ASSERT_EQ(runProcess({"ffmpeg", "-nostdin", "-v", "error", "-f", "lavfi", "-i",
                          "color=c=white:s=64x48", "-frames:v", "1", "-pix_fmt", "bgr24", white})
                  .exitStatus,
              0);
    const std::vector<std::string> build = {
        "build",        "--output", m_work.file("out"), "--temp",  m_work.file("tmp"),
        "--background", white,      "--color",          "#FFFFFF", song};
    ProcessResult refused = cli(build);
    EXPECT_EQ(refused.exitStatus, 1);
    EXPECT_NE(refused.errors.find("The text colour #FFFFFF stands out too little from the page "
                                  "behind it (contrast 1.0:1, less than 2:1): the menu will be "
                                  "hard to read; build anyway?"),
              std::string::npos)
        << refused.errors;
    EXPECT_FALSE(std::filesystem::exists(m_work.file("out/VIDEO_TS")));
    std::vector<std::string> yes = build;
    yes.push_back("--yes");
    EXPECT_EQ(cli(yes).exitStatus, 0);
}
