// SPDX-License-Identifier: GPL-3.0-or-later
// tavrel-cli build as a new user meets it: the audio formats it takes, what it prints on a pipe
// and on a terminal, the GNU long-option form, --version and --help.
#include <regex>

#include "cli_fixture.h"

namespace {

using tavrel::testing::ProcessOptions;
using tavrel::testing::ProcessOutcome;
using tavrel::testing::ProcessResult;
using tavrel::testing::writeFile;
namespace fs = std::filesystem;

using CliOutput = tavrel::testing::CliTest;

size_t count(const std::string& text, char c) {
    return size_t(std::count(text.begin(), text.end(), c));
}

TEST_F(CliOutput, FlacM4aAndOpusSongsMakeAnAlbum) {
    tone("Mixed/1.flac");
    tone("Mixed/2.m4a");
    tone("Mixed/3.opus");
    ProcessResult result = cli(build({m_work.file("Mixed")}));
    ASSERT_EQ(result.exitStatus, 0) << result.errors;
    ProcessResult info = cli({"info", out()});
    EXPECT_NE(info.output.find("Title 1: 3 chapters"), std::string::npos) << info.output;
}

TEST_F(CliOutput, AFileOfAnotherKindIsAnUnsupportedFormatAndNothingIsBuilt) {
    const std::string notes = m_work.file("notes.txt");
    writeFile(notes, "not a song\n");
    ProcessResult result = cli(build({tone("song.wav"), notes}));
    EXPECT_EQ(result.exitStatus, 1);
    EXPECT_NE(result.errors.find(notes + ": unsupported format"), std::string::npos)
        << result.errors;
    EXPECT_EQ(result.errors.find("Fail to open"), std::string::npos) << result.errors;
    EXPECT_NE(result.errors.find("Nothing was built"), std::string::npos) << result.errors;
    EXPECT_FALSE(fs::exists(out()));
}

TEST_F(CliOutput, OnAPipeALinePerStepAndTenthWithoutTheEnginesLog) {
    unsetenv("XDG_RUNTIME_DIR");
    unsetenv("TAVREL_VERBOSITY");
    ProcessResult result = cli(build({tone("Rock/a.wav", 2.0), tone("Rock/b.wav", 2.0)}));
    ASSERT_EQ(result.exitStatus, 0) << result.errors;
    // Four steps of at most eleven lines (0 %, 10 %, ..., 100 %) and the completion message.
    EXPECT_LE(count(result.errors, '\n'), 4u * 11u + 1u) << result.errors;
    EXPECT_NE(result.errors.find("Step 4 of 4: Fixing DVD movie...100%\n"), std::string::npos)
        << result.errors;
    EXPECT_NE(result.errors.find("Mission accomplished! Total Time:"), std::string::npos);
    for (const char* unwanted : {"INFO:", "STAT:", "\a", "\r", "XDG_RUNTIME_DIR"})
        EXPECT_EQ(result.errors.find(unwanted), std::string::npos) << unwanted << result.errors;

    fs::remove_all(out());
    ProcessResult verbose = cli(build({"-v", m_work.file("Rock")}));
    ASSERT_EQ(verbose.exitStatus, 0) << verbose.errors;
    EXPECT_NE(verbose.errors.find("INFO: Creating VTS"), std::string::npos) << verbose.errors;
}

TEST_F(CliOutput, OnATerminalOneStatusLineAndNoEngineLog) {
    unsetenv("TAVREL_VERBOSITY");
    ProcessOptions options;
    options.stderrOnTerminal = true;
    options.timeoutSeconds = 60;
    ProcessOutcome result = cli(build({tone("a.wav", 2.0)}), options);
    ASSERT_EQ(result.exitStatus, 0) << result.errors;
    EXPECT_GT(count(result.errors, '\r'), 4u);  // the status line is redrawn in place
    EXPECT_LE(count(result.errors, '\n'), 3u) << result.errors;
    EXPECT_NE(result.errors.find("Mission accomplished! Total Time:"), std::string::npos);
    for (const char* unwanted : {"INFO:", "STAT:", "\a"})
        EXPECT_EQ(result.errors.find(unwanted), std::string::npos) << unwanted << result.errors;
}

TEST_F(CliOutput, LongOptionsTakeTheirValueAfterAnEqualsSign) {
    const std::string song = tone("song.wav");
    ProcessResult result = cli({"build", "--output=" + out(), "--temp=" + tmp(), "--tv=pal", song});
    ASSERT_EQ(result.exitStatus, 0) << result.errors;
    EXPECT_TRUE(fs::exists(out() + "VIDEO_TS/VIDEO_TS.IFO"));
    EXPECT_NE(cli({"info", out()}).output.find("PAL"), std::string::npos);
    EXPECT_EQ(cli({"build", "--yes=no", song}).exitStatus, 2);
    EXPECT_EQ(cli({"build", "--tv=secam", song}).exitStatus, 2);
}

TEST_F(CliOutput, VersionAndHelpWithTheDefaultsOfOptionIni) {
    ProcessResult version = cli({"--version"});
    EXPECT_EQ(version.exitStatus, 0);
    // GNU's coding standards: name and version, then copyright, licence and warranty lines.
    EXPECT_TRUE(std::regex_match(
        version.output,
        std::regex("tavrel-cli [0-9]+\\.[0-9]+\\.[0-9]+\n"
                   "Copyright \\(C\\) [0-9]{4} .+\n"
                   "License GPLv3\\+: GNU GPL version 3 or later "
                   "<https://gnu\\.org/licenses/gpl\\.html>\n"
                   "This is free software: you are free to change and redistribute it\\.\n"
                   "There is NO WARRANTY, to the extent permitted by law\\.\n")))
        << version.output;

    writeFile(m_config.file("option.ini"),
              "[Destinate]\nDestinate folder=/discs/here/\nTemporary folder=/scratch/\n"
              "TV mode=0\nAudio format=2\n");
    ProcessResult help = cli({"build", "--help"});
    EXPECT_EQ(help.exitStatus, 0);
    const std::string ini = m_config.file("option.ini");
    for (const std::string& line :
         {std::string("--output /discs/here/\n"), std::string("--temp /scratch/\n"),
          std::string("--tv pal\n"), std::string("--audio mp2\n"), ini})
        EXPECT_NE(help.output.find(line), std::string::npos) << line << help.output;
}

}  // namespace
