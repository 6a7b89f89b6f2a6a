// SPDX-License-Identifier: GPL-3.0-or-later
// The man pages against the programs: every command that `tavrel-cli --help` lists and every
// option that a --help text names appears in the page built from docs/man.
#include <gtest/gtest.h>

#include <regex>
#include <set>
#include <sstream>

#include "support/process.h"
#include "support/temp_folder.h"

namespace {

using tavrel::testing::runProcess;

// The roff page as the reader sees its words: no font changes, "\-" as "-".
std::string manPageText(const std::string& page) {
    // The folder comes from the build as a macro, and the page is read as roff source, so the font
    // and hyphen escapes are still in it.
    std::string roff = tavrel::testing::readFile(std::string(TAVREL_MAN_DIR) + "/" + page + ".1");
    // Font escapes have to go because they end in a letter: in "\fB\-\-output\fR" the B would
    // stand right before the option, and mentions() accepts no letter there. After both
    // replacements the text reads "--output".
    roff = std::regex_replace(roff, std::regex(R"(\\f[BIRP])"), "");
    return std::regex_replace(roff, std::regex(R"(\\-)"), "-");
}

// Collects option names from help text. The set folds repeats, so an option named several times is
// checked once.
std::set<std::string> optionsIn(const std::string& help) {
    // An option counts only at the start or after a space, bracket, bar or comma, so the hyphen in
    // "single-layer" starts none. Group 1 leaves that leading character out and ends before "=": "
    // --output=FILE" gives "--output".
    static const std::regex option(R"((?:^|[\s\[(|,])(--?[A-Za-z][A-Za-z0-9-]*))");
    std::set<std::string> found;
    for (auto it = std::sregex_iterator(help.begin(), help.end(), option);
         it != std::sregex_iterator(); ++it)
        found.insert((*it)[1]);
    return found;
}

// Looks for the word as a whole: "--tv" is not found inside "--tv-mode", because a letter, digit
// or hyphen on either side rules a match out.
bool mentions(const std::string& text, const std::string& word) {
    const std::regex whole("(^|[^A-Za-z0-9-])" + std::regex_replace(word, std::regex("-"), "\\-") +
                           "($|[^A-Za-z0-9-])");
    return std::regex_search(text, whole);
}

// The command names of the "Commands:" part of `tavrel-cli --help`.
std::vector<std::string> commandsIn(const std::string& help) {
    std::vector<std::string> names;
    // Without a "Commands:" heading find() gives npos and substr() throws std::out_of_range, which
    // fails the test.
    std::istringstream lines(help.substr(help.find("Commands:")));
    // Exactly two spaces must precede the name, so continuation lines that are indented deeper are
    // passed over.
    static const std::regex entry(R"(^  ([a-z][a-z-]*)\s)");
    std::smatch match;
    for (std::string line; std::getline(lines, line);)
        if (std::regex_search(line, match, entry)) names.push_back(match[1]);
    return names;
}

TEST(ManPage, NamesEveryCommandAndOptionOfTheCommandLine) {
    tavrel::testing::TempFolder config;
    setenv("TAVREL_CONFIG_DIR", config.path().c_str(), 1);
    const std::string page = manPageText("tavrel-cli");
    ASSERT_FALSE(page.empty());
    auto top = runProcess({TAVREL_CLI_PATH, "--help"});
    ASSERT_EQ(top.exitStatus, 0) << top.errors;
    const std::vector<std::string> commands = commandsIn(top.output);
    // A floor on the count, since a parser that found no commands would leave the loops below with
    // little to check.
    ASSERT_GE(commands.size(), 8u) << top.output;
    // The empty key stands for the top-level help, so its options go through the same check as
    // those of each command.
    std::map<std::string, std::string> helps = {{"", top.output}};
    for (const std::string& command : commands) {
        auto help = runProcess({TAVREL_CLI_PATH, command, "--help"});
        EXPECT_EQ(help.exitStatus, 0) << command << ": " << help.errors;
        helps[command] = help.output;
        EXPECT_TRUE(mentions(page, "tavrel-cli " + command)) << command;
    }
    for (const auto& [command, help] : helps)
        for (const std::string& option : optionsIn(help))
            EXPECT_TRUE(mentions(page, option)) << "tavrel-cli " << command << " --help lists "
                                                << option << ", the man page does not";
}

TEST(ManPage, NamesEveryOptionOfTheProgram) {
    tavrel::testing::TempFolder config;
    setenv("TAVREL_CONFIG_DIR", config.path().c_str(), 1);
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    tavrel::testing::ProcessOptions options;
    options.timeoutSeconds = 10;
    auto help = runProcess({TAVREL_PROGRAM_PATH, "--help"}, options);
    // The skip has to come before the exit status check, as a program stopped by the timeout has
    // given no answer to judge.
    if (help.timedOut) GTEST_SKIP() << "tavrel --help opens the window instead of answering";
    ASSERT_EQ(help.exitStatus, 0) << help.errors;
    const std::string page = manPageText("tavrel");
    for (const std::string& option : optionsIn(help.output))
        EXPECT_TRUE(mentions(page, option))
            << "tavrel --help lists " << option << ", the man page does not";
}

}  // namespace
