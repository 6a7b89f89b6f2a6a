// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/option_parser.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "base/text.h"

namespace tavrel::cli {

namespace {

// Parses a subcommand's arguments against its table of options. Commands enter through
// parseCommandLine, which runs parseOptions and then reports a problem, prints the help or applies
// the verbosity. parseOptions looks each option up by name or letter and calls its action, which
// writes into the caller's variable through a captured reference. An action returns nullopt for
// success, an empty string for an unfit value, or a finished message. The first problem ends the
// parse, but options handled before it keep their effect.
const Option* findByName(const std::vector<Option>& options, const std::string& name) {
    for (const Option& option : options)
        if (name == option.name) return &option;
    return nullptr;
}

// Letter 0 marks an option that has only a long name, so it is never matched here.
const Option* findByLetter(const std::vector<Option>& options, char letter) {
    for (const Option& option : options)
        if (option.letter != 0 && option.letter == letter) return &option;
    return nullptr;
}

// written: the option as the user wrote it ("-j" or "--jobs"), for the message.
Problem take(const Option& option, const std::string& written, const std::string& value) {
    // An empty problem is filled in from the option's needs: an empty value for --video gives
    // "--video needs a file name". An action of an option whose needs is null must therefore not
    // return an empty string.
    Problem problem = option.action(value);
    if (problem && problem->empty()) return written + " needs " + option.needs;
    return problem;
}

}  // namespace

int reportUsageError(const char* command, const std::string& text) {
    std::fprintf(stderr, "tavrel-cli %s: %s\nTry 'tavrel-cli %s --help'.\n", command, text.c_str(),
                 command);
    return 2;
}

OptionAction storeText(std::optional<std::string>& into) {
    return [&into](const std::string& value) -> Problem {
        into = value;
        return std::nullopt;
    };
}

OptionAction storeNonEmpty(std::optional<std::string>& into) {
    return [&into](const std::string& value) -> Problem {
        if (value.empty()) return std::string();
        into = value;
        return std::nullopt;
    };
}

OptionAction setFlag(bool& flag) {
    return [&flag](const std::string&) -> Problem {
        flag = true;
        return std::nullopt;
    };
}

OptionAction countFlag(int& count) {
    return [&count](const std::string&) -> Problem {
        ++count;
        return std::nullopt;
    };
}

// Turns the number back into text and compares, so only the plain decimal form passes: "7" is
// accepted, while "07", "+7" and "7x" are refused whatever parseLeadingInt makes of them.
std::optional<int> wholeNumber(const std::string& text, int lowest, int highest) {
    const int number = base::parseLeadingInt(text);
    if (number < lowest || number > highest || std::to_string(number) != text) return std::nullopt;
    return number;
}

Problem parseOptions(const Arguments& arguments, const std::vector<Option>& commandOptions,
                     CommandLine& line) {
    // A copy, so that help and quiet can be added for every command. The lookups return pointers
    // into it, so it must not grow once the loop has begun.
    std::vector<Option> options = commandOptions;
    options.push_back({"help", 'h', nullptr, setFlag(line.help)});
    options.push_back({"quiet", 'q', nullptr, setFlag(line.quiet)});
    for (size_t i = 0; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        if (argument == "--") {
            line.operands.insert(line.operands.end(), arguments.begin() + i + 1, arguments.end());
            break;
        }
        if (argument.rfind("--", 0) == 0) {
            const size_t equals = argument.find('=');
            // Without an equals sign, find gives npos and substr keeps the whole argument.
            // "--names=tags" is cut to "--names", then looked up as "names".
            const std::string written = argument.substr(0, equals);
            const Option* option = findByName(options, written.substr(2));
            if (!option) return "unknown option " + written;
            if (!option->needs) {
                if (equals != std::string::npos) return written + " takes no value";
                if (Problem problem = take(*option, written, {})) return problem;
            } else if (equals != std::string::npos) {
                if (Problem problem = take(*option, written, argument.substr(equals + 1)))
                    return problem;
            } else {
                // The next argument is taken as the value even when it starts with a dash; the ++i
                // keeps it from being parsed again as an option.
                if (i + 1 >= arguments.size()) return written + " needs " + option->needs;
                if (Problem problem = take(*option, written, arguments[++i])) return problem;
            }
            continue;
        }
        // A lone "-" and an empty argument count as operands, and operands may stand between
        // options.
        if (argument.size() < 2 || argument[0] != '-') {
            line.operands.push_back(argument);
            continue;
        }
        // A group of letters: flags, of which the last may take a value; a value may also
        // follow its letter at once ("-j4").
        for (size_t k = 1; k < argument.size(); ++k) {
            const std::string written = std::string("-") + argument[k];
            const Option* option = findByLetter(options, argument[k]);
            if (!option) return "unknown option " + written;
            if (!option->needs) {
                if (Problem problem = take(*option, written, {})) return problem;
                continue;
            }
            // If q is a flag and j takes a value, "-qj4" sets q and gives j the rest, "4", while
            // "-qj 4" gives it the next argument. The break then leaves the group, because the
            // letters that follow were the value.
            std::string value;
            if (k + 1 < argument.size())
                value = argument.substr(k + 1);
            else if (i + 1 < arguments.size())
                value = arguments[++i];
            else
                return written + " needs " + option->needs;
            if (Problem problem = take(*option, written, value)) return problem;
            break;
        }
    }
    return std::nullopt;
}

std::optional<int> parseCommandLine(const char* command, const char* help,
                                    const Arguments& arguments, const std::vector<Option>& options,
                                    CommandLine& line) {
    if (Problem problem = parseOptions(arguments, options, line))
        return reportUsageError(command, *problem);
    // Tested after the whole line is parsed, so an unknown option is reported even beside --help.
    // Any returned status tells the command to stop; nullopt lets it go on.
    if (line.help) {
        std::fputs(help, stdout);
        return 0;
    }
    applyVerbosity(line);
    return std::nullopt;
}

int applyVerbosity(const CommandLine& line) {
    const char* fromEnvironment = std::getenv("TAVREL_VERBOSITY");
    const int environment =
        fromEnvironment && *fromEnvironment ? base::parseLeadingInt(fromEnvironment) : 1;
    // Quiet beats everything else, and verbose can raise the environment's level but not lower it:
    // with verbose at 1, an environment of 1 gives 2 and one of 3 stays 3.
    const int asked = line.quiet         ? 0
                      : line.verbose > 0 ? std::max(environment, 1 + line.verbose)
                                         : environment;
    const int level = std::clamp(asked, 0, 3);
    // Written back to the environment, replacing the old value, so that later readers of the
    // variable and child processes get the clamped level.
    setenv("TAVREL_VERBOSITY", std::to_string(level).c_str(), 1);
    return level;
}

}  // namespace tavrel::cli
