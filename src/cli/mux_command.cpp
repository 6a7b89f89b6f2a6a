// SPDX-License-Identifier: GPL-3.0-or-later
// tavrel-cli mux: multiplexes one still video, an optional audio file and an optional
// sub-picture file into a VOB, as a build does for each song and menu page.
#include <cstdio>
#include <string>

#include "cli/commands.h"
#include "mux/multiplexer.h"

namespace tavrel::cli {
namespace {

constexpr const char* kUsage =
    "usage: tavrel-cli mux --video FILE [--audio FILE] [--subpicture FILE] --output FILE\n"
    "                     [--progress]\n"
    "\n"
    "Multiplexes an MPEG video elementary stream (an MPEG-2 still), an audio file (\".wav\":\n"
    "LPCM 48 kHz 16-bit stereo with a 44-byte header; else AC-3 or MPEG-1 Layer II, told by\n"
    "content) and a file of sub-picture packs into one DVD program stream (VOB).\n"
    "\n"
    "  --video FILE       the MPEG video elementary stream (required)\n"
    "  --audio FILE       the song's audio; none for a menu page\n"
    "  --subpicture FILE  ready-made 2048-byte sub-picture packs\n"
    "  --output FILE      the VOB to write (required)\n"
    "  --progress         print the seconds multiplexed as the job goes\n"
    "  --help             this text\n";

int usageError(const char* problem, const std::string& detail = {}) {
    std::fprintf(stderr, "tavrel-cli mux: %s%s\n\n%s", problem, detail.c_str(), kUsage);
    return 2;
}

}  // namespace

int runMuxCommand(const Arguments& arguments) {
    std::string video, audio, subpicture, output;
    bool progress = false;
    for (size_t i = 0; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        if (argument == "--help" || argument == "-h") {
            std::fputs(kUsage, stdout);
            return 0;
        }
        if (argument == "--progress") {
            progress = true;
            continue;
        }
        std::string* target = argument == "--video"        ? &video
                              : argument == "--audio"      ? &audio
                              : argument == "--subpicture" ? &subpicture
                              : argument == "--output"     ? &output
                                                           : nullptr;
        if (!target) return usageError("unknown option ", argument);
        if (i + 1 >= arguments.size() || arguments[i + 1].empty())
            return usageError(argument.c_str(), " needs a file name");
        *target = arguments[++i];
    }
    if (video.empty()) return usageError("--video is required");
    if (output.empty()) return usageError("--output is required");
    double shown = -1;
    mux::ProgressCallback report;
    if (progress) {
        report = [&shown](double seconds) {
            if (seconds == shown) return;
            shown = seconds;
            std::fprintf(stderr, "\r%.0f s multiplexed", seconds);
        };
    }
    // A fatal problem has been logged already; main turns it into exit status 1.
    int result = mux::Multiplexer().multiplex(video, audio, subpicture, output, report);
    if (progress && shown >= 0) std::fputc('\n', stderr);
    return result == 0 ? 0 : 1;
}

}  // namespace tavrel::cli
