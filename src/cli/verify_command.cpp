// SPDX-License-Identifier: GPL-3.0-or-later
// tavrel-cli verify: walks a finished disc like a remote control (verify module) and lists what
// a player would stumble over.
#include <cstdio>
#include <filesystem>
#include <utility>

#include "cli/commands.h"
#include "cli/option_parser.h"
#include "cli/terminal_text.h"
#include "verify/disc_walk.h"
#include "verify/player_rules.h"

namespace tavrel::cli {

namespace {

// Turns a disc path into a list of problems on stdout and an exit status. The command parses its
// arguments, checks that the path exists, walks the disc, appends what the player rules find to
// the walk's own list, then prints one line per problem and a closing tally. The path and the
// texts from the walk go through terminalSafe before they are printed here.
constexpr const char* kVerifyHelp =
    "usage: tavrel-cli verify DIR|FILE.iso\n"
    "\n"
    "Plays the DVD-Video folder DIR (the folder holding VIDEO_TS, or VIDEO_TS itself) or the\n"
    "disc image FILE.iso through libdvdnav like a remote control: first play, every button of\n"
    "every page and the end of every chapter. Lists dead ends, highlighted buttons a page does\n"
    "not have, buttons that lead elsewhere than their command says and VOBU times that run\n"
    "backwards. Then checks the tables as picky players do: video attributes of every domain\n"
    "that differ from the titles', VOBUs shorter than 0.4 s in longer cells, and PGC playback\n"
    "times that are not the sum of their cells' times.\n"
    "Exit status: 0 no problem, 1 problems or not a readable disc, 2 usage error.\n"
    "\n"
    "  -q, --quiet  print only errors\n"
    "  -h, --help   this text\n";

}  // namespace

int runVerifyCommand(const Arguments& arguments) {
    CommandLine line;
    // An engaged status ends the command at once with that value; only an empty one lets the run
    // go on to the operands.
    if (std::optional<int> status = parseCommandLine("verify", kVerifyHelp, arguments, {}, line))
        return *status;
    if (line.operands.size() != 1)
        return reportUsageError("verify", "give one DVD-Video folder or image");
    const std::string& disc = line.operands[0];
    // The error_code overload keeps a failing lookup from throwing out of the command.
    std::error_code error;
    if (!std::filesystem::exists(disc, error)) {
        std::fprintf(stderr, "tavrel-cli verify: %s does not exist\n",
                     terminalSafe(disc).c_str());
        return 1;
    }
    verify::WalkReport report = verify::walkDisc(disc);
    if (!report.opened) {
        std::fprintf(stderr, "tavrel-cli verify: %s is not a readable DVD-Video disc: %s\n",
                     terminalSafe(disc).c_str(), terminalSafe(report.error).c_str());
        return 1;
    }
    // Comes after the opened check and moves the findings into the same list, so the tally and the
    // exit status cover both.
    for (verify::WalkProblem& problem : verify::checkPlayerRules(disc))
        report.problems.push_back(std::move(problem));
    for (const verify::WalkProblem& problem : report.problems)
        std::printf("%s: %s\n", terminalSafe(problem.where).c_str(),
                    terminalSafe(problem.what).c_str());
    std::printf(
        "%d pages, %d buttons pressed, %d chapter ends played, %d chapter keys pressed%s: "
        "%zu problem%s\n",
        report.pages, report.buttons, report.chapters, report.chapterKeys,
        report.truncated ? " (stopped at the page limit)" : "", report.problems.size(),
        report.problems.size() == 1 ? "" : "s");
    // Only the list decides: a truncated walk with an empty list still returns 0.
    return report.problems.empty() ? 0 : 1;
}

}  // namespace tavrel::cli
