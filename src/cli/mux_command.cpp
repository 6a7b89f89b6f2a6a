// SPDX-License-Identifier: GPL-3.0-or-later
// tavrel-cli mux: multiplexes one still video, an optional audio file and an optional
// sub-picture file into a VOB, as a build does for each song and menu page.
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "cli/commands.h"
#include "cli/option_parser.h"
#include "mux/multiplexer.h"

namespace tavrel::cli {
namespace {

// Turns the command line into a single multiplex call. The file options land in optionals, so one
// that was not given can be told apart, and empty names are refused during parsing. Video and
// output must be present; audio and sub-picture are passed on as empty strings when absent.
// Progress comes back through a callback that writes to stderr, and the multiplexer's result
// becomes exit status 0 or 1.
constexpr const char* kUsage =
    "usage: tavrel-cli mux --video FILE [--audio FILE] [--subpicture FILE] --output FILE\n"
    "                     [--progress]\n"
    "\n"
    "Multiplexes an MPEG video elementary stream (an MPEG-2 still), an audio file (\".wav\":\n"
    "LPCM 48 or 96 kHz, 16 or 24-bit stereo with a 44-byte header; else AC-3 or MPEG-1 Layer\n"
    "II, told by content) and a menu page's sub-picture units into one DVD program stream\n"
    "(VOB).\n"
    "\n"
    "  --video FILE       the MPEG video elementary stream (required)\n"
    "  --audio FILE       the song's audio; none for a menu page\n"
    "  --subpicture FILE  a menu page's sub-picture file, as a build writes it\n"
    "  --output FILE      the VOB to write (required)\n"
    "  --progress         print the seconds multiplexed as the job goes\n"
    "  -q, --quiet        print only errors\n"
    "  -h, --help         this text\n";

}  // namespace

int runMuxCommand(const Arguments& arguments) {
    std::optional<std::string> video, audio, subpicture, output;
    bool progress = false;
    // The actions hold references to the variables above, so these must stay in scope until
    // parsing is done.
    const std::vector<Option> table = {
        {"video", 0, "a file name", storeNonEmpty(video)},
        {"audio", 0, "a file name", storeNonEmpty(audio)},
        {"subpicture", 0, "a file name", storeNonEmpty(subpicture)},
        {"output", 0, "a file name", storeNonEmpty(output)},
        {"progress", 0, nullptr, setFlag(progress)},
    };
    CommandLine line;
    if (std::optional<int> status = parseCommandLine("mux", kUsage, arguments, table, line))
        return *status;
    if (!line.operands.empty())
        return reportUsageError("mux", "unexpected operand " + line.operands.front());
    if (!video) return reportUsageError("mux", "--video is required");
    if (!output) return reportUsageError("mux", "--output is required");
    // Decided after the whole line is parsed, so --quiet wins over --progress in either order.
    progress = progress && !line.quiet;
    // Starts below zero so that a first report of 0 seconds is still printed, and so that the end
    // can tell whether anything was.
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
    int result = mux::Multiplexer().multiplex(*video, audio.value_or(""), subpicture.value_or(""),
                                              *output, report);
    // The progress text returns to the start of its line with \r and has no line break of its own;
    // without this one, later output would land on the same line.
    if (progress && shown >= 0) std::fputc('\n', stderr);
    return result == 0 ? 0 : 1;
}

}  // namespace tavrel::cli
