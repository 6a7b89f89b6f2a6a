// SPDX-License-Identifier: GPL-3.0-or-later
// tavrel-cli mux as a user runs it on single VOBs.
#include <gtest/gtest.h>

#include <filesystem>

#include "mux/mux_fixtures.h"
#include "support/process.h"
#include "support/temp_folder.h"

using tavrel::testing::readFile;
using tavrel::testing::runProcess;
using tavrel::testing::TempFolder;
using namespace tavrel::mux::testing;

// Runs the mux command as a separate process and judges it from outside, by exit status, stderr
// and the output file. One test muxes a generated still and one second of WAV, checks the first
// bytes, then lets ffprobe name the streams. The other feeds bad arguments and expects a message
// and no output.
TEST(MuxCommand, WritesAVobFfprobeReads) {
    TempFolder folder;
    ASSERT_TRUE(makeStill(folder.file("still.m2v"), Tv::Pal));
    writeWav(folder.file("song.wav"), 1.0);
    const std::string vob = folder.file("song.vob");
    auto result = runProcess({TAVREL_CLI_PATH, "mux", "--video", folder.file("still.m2v"),
                              "--audio", folder.file("song.wav"), "--output", vob});
    ASSERT_EQ(result.exitStatus, 0) << result.errors;
    EXPECT_EQ(result.errors, "");
    const std::string bytes = readFile(vob);
    ASSERT_EQ(bytes.size() % 2048, 0u);
    // An empty file would pass the modulo check above, since 0 % 2048 is 0.
    ASSERT_GT(bytes.size(), 2048u);
    // The explicit length 4 is needed because the start code begins with zero bytes, which would
    // otherwise end the literal at once. An MPEG-2 pack header without stuffing takes 14 bytes, so
    // the system header follows at offset 14.
    EXPECT_EQ(bytes.substr(0, 4), std::string("\0\0\1\xBA", 4));
    EXPECT_EQ(bytes.substr(14, 4), std::string("\0\0\1\xBB", 4));
    auto probe = runProcess(
        {"ffprobe", "-v", "error", "-show_entries", "stream=codec_name", "-of", "csv=p=0", vob});
    ASSERT_EQ(probe.exitStatus, 0) << probe.errors;
    EXPECT_NE(probe.output.find("mpeg2video"), std::string::npos) << probe.output;
    EXPECT_NE(probe.output.find("pcm_dvd"), std::string::npos) << probe.output;
}

TEST(MuxCommand, ReportsProblemsWithTheirExitStatus) {
    TempFolder folder;
    const std::string vob = folder.file("out.vob");
    struct Case {
        std::vector<std::string> arguments;
        int status;
        std::string message;
    };
    // Status 2 stands for a faulty command line, 1 for a failure at work: v.m2v is never created,
    // so the last case fails on opening it.
    const Case cases[] = {
        {{"--output", vob}, 2, "tavrel-cli mux: --video is required"},
        {{"--video", folder.file("v.m2v")}, 2, "tavrel-cli mux: --output is required"},
        {{"--video"}, 2, "tavrel-cli mux: --video needs a file name"},
        {{"--speed", "9"}, 2, "tavrel-cli mux: unknown option --speed"},
        {{"--video", folder.file("v.m2v"), "--output", vob},
         1,
         "ERR:  Error opening " + folder.file("v.m2v") + ": No such file or directory"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        std::vector<std::string> argv = {TAVREL_CLI_PATH, "mux"};
        argv.insert(argv.end(), c.arguments.begin(), c.arguments.end());
        auto result = runProcess(argv);
        EXPECT_EQ(result.exitStatus, c.status);
        EXPECT_EQ(result.errors.rfind(c.message, 0), 0u) << result.errors;
        // All cases share this path, so a file left by one would also fail those after it.
        EXPECT_FALSE(std::filesystem::exists(vob));
    }
}
