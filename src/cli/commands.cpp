#include "cli/commands.h"

namespace tavrel::cli {

const std::vector<Command>& commands() {
    static const std::vector<Command> table = {
        {"build", "turn audio files into a DVD-Video folder", runBuildCommand},
        {"info", "print the structure of a finished DVD-Video folder", runInfoCommand},
        {"show", "print a project file's audio list and used space", runShowCommand},
        {"mux", "multiplex a still video, audio and sub-picture packs into a VOB", runMuxCommand},
        {"verify", "play a finished disc like a remote control and list its faults",
         runVerifyCommand},
    };
    return table;
}

}  // namespace tavrel::cli
