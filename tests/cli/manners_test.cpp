// SPDX-License-Identifier: GPL-3.0-or-later
// How tavrel-cli behaves as a command-line program: help per command, --quiet, short options as
// getopt takes them, no escape codes for a dumb terminal, errors and warnings under the
// program's name, and no folder left in HOME by anything but what the user asked for.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

#include "cli_fixture.h"
#include "support/cd_image.h"

namespace {

namespace fs = std::filesystem;
using tavrel::testing::ProcessOptions;
using tavrel::testing::ProcessOutcome;
using tavrel::testing::ProcessResult;
using tavrel::testing::TempFolder;
using tavrel::testing::writeFile;
using CliManners = tavrel::testing::CliTest;

const char* const kCommands[] = {"build", "burn", "info", "show", "mux", "cd", "rip", "verify"};

std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

TEST_F(CliManners, HelpCommandPrintsThatCommandsHelp) {
    for (const char* command : kCommands) {
        SCOPED_TRACE(command);
        const ProcessResult help = cli({"help", command});
        EXPECT_EQ(help.exitStatus, 0) << help.errors;
        EXPECT_EQ(help.errors, "");
        EXPECT_EQ(help.output.rfind(std::string("usage: tavrel-cli ") + command, 0), 0u);
        EXPECT_EQ(help.output, cli({command, "--help"}).output);
        EXPECT_EQ(help.output, cli({command, "-h"}).output);
        // Every command takes the options every command has.
        for (const char* option : {"-q, --quiet", "-h, --help"})
            EXPECT_NE(help.output.find(option), std::string::npos) << option;
    }
    EXPECT_NE(cli({"help"}).output.find("tavrel-cli help COMMAND"), std::string::npos);
    const ProcessResult unknown = cli({"help", "frobnicate"});
    EXPECT_EQ(unknown.exitStatus, 2);
    EXPECT_EQ(unknown.errors.rfind("tavrel-cli: unknown command 'frobnicate'", 0), 0u);
}

TEST_F(CliManners, EveryOptionTheHelpListsIsTaken) {
    for (const char* command : kCommands) {
        const std::string help = cli({command, "--help"}).output;
        std::istringstream words(help);
        for (std::string word; words >> word;) {
            if (word.rfind("--", 0) != 0 || word.size() < 3 || !std::isalpha(word[2])) continue;
            const std::string option = word.substr(0, word.find_first_of("=,.)[|"));
            SCOPED_TRACE(std::string(command) + " " + option);
            const ProcessResult result = cli({command, option, "--help"});
            EXPECT_EQ(result.errors.find("unknown option"), std::string::npos) << result.errors;
        }
    }
}

TEST_F(CliManners, QuietPrintsOnlyErrors) {
    const std::string song = tone("a.wav");
    // Before the command or after it, with short options grouped and a value attached.
    for (const std::vector<std::string>& arguments :
         {std::vector<std::string>{"-q", "build", "-j2", "--output", out(), "--temp", tmp(), song},
          std::vector<std::string>{"build", "-yqj1", "--output", out(), "--temp", tmp(), song}}) {
        SCOPED_TRACE(testing::PrintToString(arguments));
        fs::remove_all(out());
        const ProcessResult result = cli(arguments);
        EXPECT_EQ(result.exitStatus, 0) << result.errors;
        EXPECT_EQ(result.errors, "");
        EXPECT_TRUE(fs::exists(out() + "VIDEO_TS/VIDEO_TS.IFO"));
    }
    // The old disc's question answered by --yes is no news either; a refused one says why.
    EXPECT_EQ(cli(build({"-q", "--yes", song})).errors, "");
    const ProcessResult refused = cli(build({"-q", song}));
    EXPECT_EQ(refused.exitStatus, 1);
    EXPECT_NE(refused.errors.find("add --yes"), std::string::npos) << refused.errors;

    const ProcessResult failed = cli(build({"-q", m_work.file("missing.wav")}));
    EXPECT_EQ(failed.exitStatus, 1);
    EXPECT_NE(failed.errors.find("No such file or folder: " + m_work.file("missing.wav")),
              std::string::npos)
        << failed.errors;
}

TEST_F(CliManners, ErrorsAndWarningsStartWithTheProgramsName) {
    writeFile(m_config.file("option.ini"),
              "[Menu]\nBackground=" + m_work.file("gone.jpg") + "\n[Background]\n");
    const ProcessResult result =
        cli(build({m_work.file("missing.wav"), m_work.file("also-missing.mp3")}));
    EXPECT_EQ(result.exitStatus, 1);
    const std::vector<std::string> lines = linesOf(result.errors);
    ASSERT_FALSE(lines.empty());
    for (const std::string& line : lines) EXPECT_EQ(line.rfind("tavrel-cli: ", 0), 0u) << line;
    EXPECT_NE(result.errors.find("tavrel-cli: No such file or folder: "), std::string::npos);
    EXPECT_NE(result.errors.find("tavrel-cli: Nothing was built"), std::string::npos);
}

TEST_F(CliManners, ADumbTerminalGetsNoEscapeCodes) {
    const std::string song = tone("a.wav", 1.0);
    for (const char* term : {"dumb", "xterm"}) {
        SCOPED_TRACE(term);
        fs::remove_all(out());
        ProcessOptions options;
        options.stderrOnTerminal = true;
        options.timeoutSeconds = 60;
        options.environment = {{"TERM", term}};
        const ProcessOutcome result = cli(build({song}), options);
        ASSERT_EQ(result.exitStatus, 0) << result.errors;
        EXPECT_NE(result.errors.find("Mission accomplished!"), std::string::npos);
        const bool escapes = result.errors.find('\033') != std::string::npos;
        EXPECT_EQ(escapes, std::string(term) != "dumb") << result.errors;
        if (!escapes) {
            EXPECT_NE(result.errors.find("Step 4 of 4: Fixing DVD movie...100%"),
                      std::string::npos);
        }
    }
}

// A user's HOME, with nothing set that would send the folders elsewhere.
ProcessOptions inHome(const std::string& home) {
    ProcessOptions options;
    options.timeoutSeconds = 60;
    options.environment = {{"HOME", home},
                           {"TAVREL_CONFIG_DIR", std::nullopt},
                           {"XDG_CONFIG_HOME", std::nullopt},
                           {"XDG_CACHE_HOME", std::nullopt},
                           {"XDG_DATA_HOME", std::nullopt}};
    return options;
}

std::vector<std::string> everythingIn(const std::string& folder) {
    std::vector<std::string> found;
    for (const auto& entry : fs::recursive_directory_iterator(folder))
        found.push_back(entry.path().string());
    return found;
}

TEST_F(CliManners, NothingIsLeftInHomeButWhatWasAskedFor) {
    TempFolder home;
    const ProcessOptions options = inHome(home.path());
    for (const std::vector<std::string>& arguments :
         {std::vector<std::string>{"--help"},
          {"--version"},
          {"build", "--help"},
          {"help", "cd"},
          {"show", "--help"},
          {"build", "-q", m_work.file("missing.wav")}}) {
        SCOPED_TRACE(testing::PrintToString(arguments));
        cli(arguments, options);
        EXPECT_EQ(everythingIn(home.path()), std::vector<std::string>{});
    }
    // A build into the default temporary folder (~/.cache/tavrel/), and one whose tracks come
    // from a CD, which are ripped there first: the output is all that stays.
    const std::string song = tone("a.wav");
    const tavrel::testing::CdImage cd =
        tavrel::testing::writeCdImage(m_work.path(), "disc", {{75}});
    for (const std::vector<std::string>& inputs :
         {std::vector<std::string>{song}, std::vector<std::string>{"--cd", cd.cue}}) {
        SCOPED_TRACE(inputs.back());
        fs::remove_all(out());
        std::vector<std::string> arguments = {"build", "-q", "--output", out()};
        arguments.insert(arguments.end(), inputs.begin(), inputs.end());
        const ProcessOutcome result = cli(arguments, options);
        EXPECT_EQ(result.exitStatus, 0) << result.errors;
        EXPECT_TRUE(fs::exists(out() + "VIDEO_TS/VIDEO_TS.IFO"));
        EXPECT_FALSE(fs::exists(home.file(".cache")));
        // The CD's names are remembered in the config folder, as the program does.
        std::error_code ec;
        for (const char* name : {".config/tavrel/Cdplayer.ini", ".config/tavrel", ".config"})
            fs::remove(home.file(name), ec);
        EXPECT_EQ(everythingIn(home.path()), std::vector<std::string>{});
    }
    // A temporary folder named with --temp that was not there goes too; one that was, stays.
    const std::string made = m_work.file("made/for/it/");
    EXPECT_EQ(cli(build({"--yes", "-q", "--temp", made, song})).exitStatus, 0);
    EXPECT_FALSE(fs::exists(m_work.file("made")));
    fs::create_directories(tmp());
    EXPECT_EQ(cli(build({"--yes", "-q", song})).exitStatus, 0);
    EXPECT_TRUE(fs::is_directory(tmp()));
}

}  // namespace
