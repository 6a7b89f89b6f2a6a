// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The options of every tavrel-cli command, read from one table per command the way getopt_long
// reads them: "--name value" or "--name=value", "-j 4" or "-j4", flags grouped ("-vv", "-yq"),
// operands anywhere among the options, and "--" before operands that begin with "-". Every
// table also gets --help (-h) and --quiet (-q). Nothing here throws.
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace tavrel::cli {

using Arguments = std::vector<std::string>;

// A usage problem, in words for "tavrel-cli COMMAND: ...".
using Problem = std::optional<std::string>;

// What an option does with its value ("" for a flag). A returned empty text means the value is
// missing, and the parser says what the option needs.
using OptionAction = std::function<Problem(const std::string& value)>;

struct Option {
    const char* name;   // the long form, without "--"
    char letter;        // the short form, or 0
    const char* needs;  // what the value is ("a folder"), or nullptr for a flag
    OptionAction action;
};

// Actions for the usual kinds of option.
OptionAction storeText(std::optional<std::string>& into);      // any text, even ""
OptionAction storeNonEmpty(std::optional<std::string>& into);  // "" counts as missing
OptionAction setFlag(bool& flag);
OptionAction countFlag(int& count);

// text as a whole number from lowest to highest ("12", not "12px" or "012"), or nothing.
std::optional<int> wholeNumber(const std::string& text, int lowest, int highest);

struct CommandLine {
    std::vector<std::string> operands;
    bool help = false;
    bool quiet = false;
    int verbose = 0;  // only counted where the table has --verbose
};

// Tells on stderr what is wrong with command's arguments and where its help is; returns 2.
int reportUsageError(const char* command, const std::string& text);

// Reads arguments against options; the first problem ends the reading.
Problem parseOptions(const Arguments& arguments, const std::vector<Option>& options,
                     CommandLine& line);

// For a command whose help is a fixed text: parses, prints help (stdout, status 0) or reports a
// usage problem (status 2) and returns the status that ends the command; nothing when the
// command goes on with the operands in line. --quiet is applied on the way.
std::optional<int> parseCommandLine(const char* command, const char* help,
                                    const Arguments& arguments, const std::vector<Option>& options,
                                    CommandLine& line);

// The level the engines' log and the terminal host use: 0 errors only (--quiet), 1 warnings
// too, 2 the engines' INFO and STAT lines, 3 their debug lines. It starts from TAVREL_VERBOSITY
// and passes the result on there, since the engines' log reads it.
int applyVerbosity(const CommandLine& line);

}  // namespace tavrel::cli
