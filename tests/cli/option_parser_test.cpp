// SPDX-License-Identifier: GPL-3.0-or-later
// The command line's option parser against getopt_long's rules, on a table like the build's.
#include "cli/option_parser.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

using tavrel::cli::CommandLine;
using tavrel::cli::Option;
using tavrel::cli::Problem;

// Feeds argument lists to parseOptions and compares one line of text per case, either the problem
// or what was stored. Each case starts with a fresh Seen, to whose fields the option table is
// bound, so parsing writes straight into it. The parser also fills its CommandLine with help,
// quiet and the operands, which the table does not define.
struct Seen {
    std::optional<std::string> output, image, jobs;
    bool yes = false;
    CommandLine line;
};

// The jobs handler captures seen by reference, so seen must outlive the returned table. A 0 as the
// letter means no short form, and a null description marks an option without a value; otherwise
// the description ends the message, as in "--output needs a folder".
std::vector<Option> table(Seen& seen) {
    return {
        {"output", 'o', "a folder", tavrel::cli::storeText(seen.output)},
        {"image", 0, "a file", tavrel::cli::storeNonEmpty(seen.image)},
        {"jobs", 'j', "a number",
         [&seen](const std::string& value) -> Problem {
             // Returning before the assignment leaves jobs unset on bad input. The message says
             // --jobs even when the user typed -jfour.
             if (value.find_first_not_of("0123456789") != std::string::npos)
                 return "--jobs takes a number, not '" + value + "'";
             seen.jobs = value;
             return std::nullopt;
         }},
        {"yes", 'y', nullptr, tavrel::cli::setFlag(seen.yes)},
        {"verbose", 'v', nullptr, tavrel::cli::countFlag(seen.line.verbose)},
    };
}

TEST(OptionParser, ReadsOptionsAsGetoptLongDoes) {
    // In a group of letters, the first that takes a value claims the rest (-od gives d) or, if
    // last, the next argument (-yj 4 gives 4). Long names must be complete: --out is refused.
    const struct {
        std::vector<std::string> arguments;
        std::string expected;  // what was seen, or the problem
    } cases[] = {
        {{"--output", "d", "a.wav"}, "output=d operands=a.wav"},
        {{"--output=d=e", "a.wav"}, "output=d=e operands=a.wav"},
        {{"--output=", "a.wav"}, "output= operands=a.wav"},
        {{"-o", "d"}, "output=d operands="},
        {{"-od"}, "output=d operands="},
        {{"-j4", "a", "-y", "b"}, "jobs=4 yes operands=a,b"},
        {{"-yj", "4"}, "jobs=4 yes operands="},
        {{"-vv", "-v", "--verbose"}, "verbose=4 operands="},
        {{"-yvq"}, "yes verbose=1 quiet operands="},
        {{"--output", "-y"}, "output=-y operands="},  // a value may begin with "-"
        {{"--", "-y", "--output"}, "operands=-y,--output"},
        {{"-", "x"}, "operands=-,x"},
        {{"-h"}, "help operands="},
        {{"--help", "--quiet"}, "help quiet operands="},
        {{"--bogus"}, "problem: unknown option --bogus"},
        {{"--bogus=1"}, "problem: unknown option --bogus"},
        {{"-x"}, "problem: unknown option -x"},
        {{"-yx"}, "problem: unknown option -x"},
        {{"--out", "d"}, "problem: unknown option --out"},
        {{"--yes=no"}, "problem: --yes takes no value"},
        {{"--output"}, "problem: --output needs a folder"},
        {{"-j"}, "problem: -j needs a number"},
        {{"--image", ""}, "problem: --image needs a file"},
        {{"--image="}, "problem: --image needs a file"},
        {{"-jfour"}, "problem: --jobs takes a number, not 'four'"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.arguments));
        Seen seen;
        const Problem problem = tavrel::cli::parseOptions(c.arguments, table(seen), seen.line);
        std::string got;
        // Options stored before the problem was met are not compared.
        if (problem) {
            got = "problem: " + *problem;
        } else {
            // The optional tells an empty value from an absent option: --output= adds "output= ",
            // while no --output adds nothing. Parts appear in this fixed order, not in that of the
            // arguments.
            if (seen.output) got += "output=" + *seen.output + " ";
            if (seen.image) got += "image=" + *seen.image + " ";
            if (seen.jobs) got += "jobs=" + *seen.jobs + " ";
            if (seen.yes) got += "yes ";
            if (seen.line.verbose) got += "verbose=" + std::to_string(seen.line.verbose) + " ";
            if (seen.line.help) got += "help ";
            if (seen.line.quiet) got += "quiet ";
            got += "operands=";
            for (size_t i = 0; i < seen.line.operands.size(); ++i)
                got += (i ? "," : "") + seen.line.operands[i];
        }
        EXPECT_EQ(got, c.expected);
    }
}

}  // namespace
