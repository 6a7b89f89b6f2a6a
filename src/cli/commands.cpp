// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/commands.h"

namespace tavrel::cli {

// Holds the one table that ties a subcommand's name to its summary and the function that runs it;
// its order is the order callers see. It is built on the first call and lives until the program
// ends, so pointers to its entries stay valid. Only build sets drawsText.
const std::vector<Command>& commands() {
    static const std::vector<Command> table = {
        {"build", "turn audio files into a DVD-Video folder", runBuildCommand, true},
        {"burn", "write a DVD-Video folder to a disc or an ISO image", runBurnCommand},
        {"info", "print the structure of a finished DVD-Video folder", runInfoCommand},
        {"show", "print a project file's audio list and used space", runShowCommand},
        {"mux", "multiplex a still video, audio and sub-picture units into a VOB", runMuxCommand},
        {"cd", "print an audio CD's tracks and the names found for them", runCdCommand},
        {"rip", "rip tracks of an audio CD to WAV files", runRipCommand},
        {"verify", "play a finished disc like a remote control and list its faults",
         runVerifyCommand},
    };
    return table;
}

}  // namespace tavrel::cli
