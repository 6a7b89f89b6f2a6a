// SPDX-License-Identifier: GPL-3.0-or-later
// tavrel-cli cd and rip on generated CUE/BIN images, as a user would run them; names come from
// CD-Text and from a loopback CDDB server.
#include <gtest/gtest.h>
#include <signal.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include "support/cd_image.h"
#include "support/fake_cddb_server.h"
#include "support/process.h"
#include "support/temp_folder.h"

namespace {

using tavrel::testing::CdImage;
using tavrel::testing::readFile;
using tavrel::testing::runProcess;
using tavrel::testing::TempFolder;
using tavrel::testing::writeCdImage;
using tavrel::testing::writeFile;

class CdCommands : public ::testing::Test {
protected:
    void SetUp() override {
        // Keep the user's option.ini, Cdplayer.ini and local database out of it.
        setenv("TAVREL_CONFIG_DIR", dir.file("config").c_str(), 1);
        setenv("XDG_DATA_HOME", dir.file("data").c_str(), 1);
        // Tracks of 300, 150 (data) and 12 sectors.
        image = writeCdImage(dir.path(), "disc",
                             {{300, false, "Intro"}, {150, true}, {12, false, "Out/ro"}},
                             {"The Band", "Live"});
    }
    tavrel::testing::ProcessResult cli(std::vector<std::string> arguments) {
        arguments.insert(arguments.begin(), TAVREL_CLI_PATH);
        return runProcess(arguments);
    }
    TempFolder dir;
    CdImage image;
};

TEST_F(CdCommands, CdPrintsTheTracksAndWhereTheNamesCameFrom) {
    auto result = cli({"cd", image.cue});
    ASSERT_EQ(result.exitStatus, 0) << result.errors;
    // Starts 0, 300, 450, lead-out 462: s = 2, 6, 8, digit sum 16 = 0x10; t = 612/75 - 2 = 6.
    EXPECT_EQ(result.output, image.cue +
                                 ": disc id 10000603, 3 tracks, 0:06.12\n"
                                 "Names from the disc's CD-Text\n"
                                 "Artist: The Band\n"
                                 "Title:  Live\n"
                                 "Year:   " +
                                 result.output.substr(result.output.find("Year:   ") + 8, 4) +
                                 "\n"
                                 "  01    0:03.74  Intro\n"
                                 "  02    0:01.74  DataTrack 02  (data, not ripped)\n"
                                 "  03    0:00.11  Out/ro\n");
    EXPECT_NE(result.errors.find("E-mail="), std::string::npos) << result.errors;
}

TEST_F(CdCommands, RipWritesTheChosenTracks) {
    const std::string out = dir.file("out/");
    auto result = cli({"rip", image.cue, "--tracks", "3,1", "--output", out});
    ASSERT_EQ(result.exitStatus, 0) << result.errors;
    EXPECT_EQ(result.output, "03  " + out + "Out_ro.wav\n01  " + out + "Intro.wav\n");
    EXPECT_TRUE(readFile(out + "Intro.wav").substr(44) == image.trackBytes[0]);
    EXPECT_TRUE(readFile(out + "Out_ro.wav").substr(44) == image.trackBytes[2]);
    EXPECT_NE(result.errors.find("Ripping cd tracks...100%"), std::string::npos);
    // FFmpeg reads the file as 44.1 kHz 16-bit stereo PCM with the track's samples.
    auto probe =
        runProcess({"ffprobe", "-v", "error", "-show_entries",
                    "stream=codec_name,sample_rate,channels", "-of", "csv=p=0", out + "Intro.wav"});
    EXPECT_EQ(probe.output, "pcm_s16le,44100,2\n") << probe.errors;
    auto decoded = runProcess({"ffmpeg", "-v", "error", "-i", out + "Intro.wav", "-f", "s16le",
                               "-c:a", "pcm_s16le", "-"});
    EXPECT_TRUE(decoded.output == image.trackBytes[0]) << decoded.errors;
}

TEST_F(CdCommands, RipRefusesBadInput) {
    const struct {
        std::vector<std::string> arguments;
        int status;
        const char* text;
    } cases[] = {
        {{"rip", image.cue, "--tracks", "1,x", "--output", dir.file("o")}, 2, "--tracks takes"},
        {{"rip", image.cue}, 2, "no --output"},
        {{"rip", image.cue, "--tracks", "4", "--output", dir.file("o")}, 1, "no track 4"},
        {{"rip", image.cue, "--tracks", "2", "--output", dir.file("o")}, 1, "data track"},
        {{"rip", dir.file("none.cue"), "--output", dir.file("o")}, 1, "does not exist"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        auto result = cli(c.arguments);
        EXPECT_EQ(result.exitStatus, c.status);
        EXPECT_NE(result.errors.find(c.text), std::string::npos) << result.errors;
    }
    const CdImage dataOnly = writeCdImage(dir.path(), "data", {{150, true}});
    auto result = cli({"rip", dataOnly.cue, "--output", dir.file("o")});
    EXPECT_EQ(result.exitStatus, 1);
    EXPECT_NE(result.errors.find("The disc has no audio tracks to rip"), std::string::npos)
        << result.errors;
    EXPECT_FALSE(std::filesystem::exists(dir.file("o")) &&
                 !std::filesystem::is_empty(dir.file("o")));
}

TEST_F(CdCommands, NamesComeFromTheServerWhenAnEmailIsSet) {
    tavrel::testing::FakeCddbServer server([](const std::string& request) {
        if (request.find("cmd=cddb+query+10000603+3+150+450+600+8&") != std::string::npos)
            return tavrel::testing::httpOk({"200 folk 10000603 Server Band / Server Album"});
        return tavrel::testing::httpOk({"210 folk 10000603 CD database entry follows",
                                        "DTITLE=Server Band / Server Album", "TTITLE0=First",
                                        "TTITLE1=Data", "TTITLE2=Third", "."});
    });
    std::filesystem::create_directories(dir.file("config"));
    writeFile(dir.file("config/option.ini"),
              "[CDDB]\nServer=127.0.0.1\nPort=" + std::to_string(server.port()) +
                  "\nE-mail=tester@example.org\n");
    auto result = cli({"cd", image.cue});
    ASSERT_EQ(result.exitStatus, 0) << result.errors;
    EXPECT_NE(result.output.find("Names from the CDDB server\nArtist: Server Band\n"),
              std::string::npos)
        << result.output;
    EXPECT_NE(result.output.find("  03    0:00.11  Third\n"), std::string::npos);
    EXPECT_TRUE(std::filesystem::exists(dir.file("data/tavrel/LocalCDDB/folk/10TO10")));
}

TEST_F(CdCommands, CtrlCEndsTheWaitForASilentServer) {
    // The cancel holds for what comes after the look-up: no rip, and no build from the CD.
    const std::vector<std::string> commands[] = {
        {"rip", image.cue, "--output", dir.file("out")},
        {"build", "--cd", image.cue, "--output", dir.file("out"), "--temp", dir.file("tmp")},
    };
    for (std::vector<std::string> command : commands) {
        SCOPED_TRACE(command[0]);
        std::atomic<int> pid{0};
        tavrel::testing::FakeCddbServer server([&](const std::string&) {
            // The program is inside its look-up now, with Ctrl-C caught.
            for (int i = 0; i < 100 && pid == 0; ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            if (pid > 0) ::kill(pid, SIGINT);
            tavrel::testing::FakeReply silent;
            silent.silent = true;
            return silent;
        });
        std::filesystem::create_directories(dir.file("config"));
        writeFile(dir.file("config/option.ini"),
                  "[CDDB]\nServer=127.0.0.1\nPort=" + std::to_string(server.port()) +
                      "\nE-mail=tester@example.org\n");
        command.insert(command.begin(), TAVREL_CLI_PATH);
        const auto start = std::chrono::steady_clock::now();
        tavrel::testing::ProcessOptions options;
        options.started = [&](int started) { pid = started; };
        auto result = runProcess(command, options);
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(4));
        EXPECT_EQ(result.exitStatus, 1) << result.errors;
        EXPECT_NE(result.errors.find("Cancelled."), std::string::npos) << result.errors;
        EXPECT_FALSE(std::filesystem::exists(dir.file("out")));
    }
}

TEST_F(CdCommands, BuildTakesTheCdsAudioTracksAsAnAlbum) {
    auto result =
        cli({"build", "--cd", image.cue, "--output", dir.file("disc"), "--temp", dir.file("tmp")});
    ASSERT_EQ(result.exitStatus, 0) << result.errors;
    // libdvdread's view of the result: the two audio tracks are the title's two chapters.
    auto info = cli({"info", dir.file("disc")});
    ASSERT_EQ(info.exitStatus, 0) << info.errors;
    EXPECT_NE(info.output.find("Title 1: 2 chapters"), std::string::npos) << info.output;
    // The ripped tracks went with the build, and so did the temporary folder made for them.
    EXPECT_FALSE(std::filesystem::exists(dir.file("tmp")));
}

}  // namespace
