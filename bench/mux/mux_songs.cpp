// SPDX-License-Identifier: GPL-3.0-or-later
// Multiplexes songs one after the other in one process, as a build does:
//   mux_songs STILL.m2v OUTPUT_FOLDER SONG.wav...
#include <cstdio>
#include <string>

#include "base/fatal_error.h"
#include "mux/multiplexer.h"

int main(int argc, char** argv) {
    if (argc < 4) {
        std::fprintf(stderr, "usage: mux_songs STILL.m2v OUTPUT_FOLDER SONG.wav...\n");
        return 2;
    }
    try {
        for (int i = 3; i < argc; ++i) {
            std::string out = std::string(argv[2]) + "/" + std::to_string(i - 2) + ".vob";
            if (tavrel::mux::Multiplexer().multiplex(argv[1], argv[i], "", out) != 0) return 1;
        }
    } catch (const tavrel::base::FatalError&) {
        return 1;
    }
    return 0;
}
