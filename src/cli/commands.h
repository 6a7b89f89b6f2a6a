// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The subcommands of tavrel-cli. Each takes the arguments after its name and returns the exit
// status: 0 success, 1 failure, 2 usage error. A FatalError from the engines passes through;
// main turns it into status 1.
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

int runBuildCommand(const Arguments& arguments);
int runBurnCommand(const Arguments& arguments);
int runInfoCommand(const Arguments& arguments);
int runShowCommand(const Arguments& arguments);
int runMuxCommand(const Arguments& arguments);
int runCdCommand(const Arguments& arguments);
int runRipCommand(const Arguments& arguments);
int runVerifyCommand(const Arguments& arguments);

}  // namespace tavrel::cli
