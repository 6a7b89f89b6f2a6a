// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The subcommands of tavrel-cli. Each takes the arguments after its name and returns the exit
// status: 0 success, 1 failure, 2 usage error. A FatalError from the engines passes through;
// main turns it into status 1.
#include <vector>

#include "cli/option_parser.h"

namespace tavrel::cli {

struct Command {
    const char* name;
    const char* summary;
    int (*run)(const Arguments& arguments);
    bool drawsText = false;  // needs the Qt application object that fonts need
};

// Every subcommand, in the order `tavrel-cli --help` lists them.
const std::vector<Command>& commands();

int runBuildCommand(const Arguments& arguments);
int runBurnCommand(const Arguments& arguments);
int runInfoCommand(const Arguments& arguments);
int runShowCommand(const Arguments& arguments);
int runMuxCommand(const Arguments& arguments);
int runCdCommand(const Arguments& arguments);
int runRipCommand(const Arguments& arguments);
int runVerifyCommand(const Arguments& arguments);

}  // namespace tavrel::cli
