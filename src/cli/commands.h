// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The subcommands of tavrel-cli. Each takes the arguments after its name and returns the exit
// status: 0 success, 1 failure, 2 usage error. A FatalError from the engines passes through;
// main turns it into status 1.
#include <optional>
#include <string>
#include <vector>

namespace tavrel::cli {

using Arguments = std::vector<std::string>;

struct Command {
    const char* name;
    const char* summary;
    int (*run)(const Arguments& arguments);
    bool drawsText = false;  // needs the Qt application object that fonts need
};

// Every subcommand, in the order `tavrel-cli --help` lists them.
const std::vector<Command>& commands();

// Tells on stderr what is wrong with command's arguments and where its help is; returns 2.
int reportUsageError(const char* command, const std::string& text);

// For a command that takes one operand and no option: prints help (to stdout for --help, exit
// status 0; to stderr for anything but a single operand, status 2) and returns the status, or
// nothing when arguments hold the one operand.
std::optional<int> helpOrUsageError(const Arguments& arguments, const char* help);

int runBuildCommand(const Arguments& arguments);
int runBurnCommand(const Arguments& arguments);
int runInfoCommand(const Arguments& arguments);
int runShowCommand(const Arguments& arguments);
int runMuxCommand(const Arguments& arguments);
int runCdCommand(const Arguments& arguments);
int runRipCommand(const Arguments& arguments);
int runVerifyCommand(const Arguments& arguments);

}  // namespace tavrel::cli
