// SPDX-License-Identifier: GPL-3.0-or-later
// tavrel-cli rip: tracks of an audio CD or CUE/BIN image to WAV files named by their titles.
#include <unistd.h>

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "cd/track_ripper.h"
#include "cli/cd_source.h"
#include "cli/commands.h"
#include "cli/option_parser.h"
#include "cli/terminal_host.h"
#include "cli/terminal_text.h"

namespace tavrel::cli {

namespace {

constexpr const char* kRipHelp =
    "usage: tavrel-cli rip [DEVICE | IMAGE.cue] [--tracks LIST] --output DIR\n"
    "\n"
    "Rips tracks of an audio CD (default: the first drive) or of a CUE/BIN image into WAV files\n"
    "(44,100 Hz, 16-bit stereo) named by the track titles that 'tavrel-cli cd' shows. A name\n"
    "already taken in DIR gets \" (2)\" and so on; no file is replaced. Data tracks are skipped.\n"
    "\n"
    "  --tracks LIST  track numbers such as 1,3-5 (default: every audio track)\n"
    "  --output DIR   where the WAV files go (created when missing)\n"
    "  -q, --quiet    print only errors\n"
    "  -h, --help     this text\n"
    "\n"
    "Ctrl-C cancels (no file of the rip is kept); a second Ctrl-C ends at once. Exit status:\n"
    "0 every track ripped, 1 failed or cancelled, 2 usage error.\n";

// "1,3-5" as track numbers in the given order; nothing when the list is malformed.
std::optional<std::vector<int>> parseTrackList(const std::string& text) {
    std::vector<int> numbers;
    size_t start = 0;
    while (start <= text.size()) {
        const size_t comma = text.find(',', start);
        const std::string part =
            text.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
        const size_t dash = part.find('-');
        auto number = [](const std::string& digits) -> int {
            if (digits.empty() || digits.size() > 2 ||
                digits.find_first_not_of("0123456789") != std::string::npos)
                return -1;
            return std::stoi(digits);
        };
        const int first = number(part.substr(0, dash));
        const int last = dash == std::string::npos ? first : number(part.substr(dash + 1));
        if (first < 1 || last < first) return std::nullopt;
        for (int n = first; n <= last; ++n) numbers.push_back(n);
        if (comma == std::string::npos) break;
        start = comma + 1;
    }
    return numbers;
}

}  // namespace

int runRipCommand(const Arguments& arguments) {
    std::optional<std::string> output;
    std::optional<std::vector<int>> numbers;
    const std::vector<Option> table = {
        {"output", 0, "a folder", storeText(output)},
        {"tracks", 0, "a list such as 1,3-5",
         [&numbers](const std::string& value) -> Problem {
             numbers = parseTrackList(value);
             if (!numbers) return "--tracks takes numbers such as 1,3-5, not '" + value + "'";
             return std::nullopt;
         }},
    };
    CommandLine line;
    if (std::optional<int> status = parseCommandLine("rip", kRipHelp, arguments, table, line))
        return *status;
    if (line.operands.size() > 1) return reportUsageError("rip", "more than one disc given");
    const std::string source = line.operands.empty() ? std::string() : line.operands.front();
    if (!output || output->empty()) return reportUsageError("rip", "no --output folder given");

    TerminalHost host(false, ::isatty(STDERR_FILENO) == 1);
    host.catchInterrupts();
    std::unique_ptr<OpenedDisc> disc = openDisc(source, host);
    if (!disc) return 1;
    const cd::DiscRecord& record = disc->record;
    std::vector<int> tracks;
    if (numbers) {
        for (int number : *numbers) {
            if (number > record.trackCount()) {
                host.showMessage("The disc has no track " + std::to_string(number), "Error",
                                 base::MessageIcon::Error);
                return 1;
            }
            tracks.push_back(number - 1);
        }
    } else {
        tracks = audioTracks(record);
    }
    if (!disc->loaded.serverNote.empty()) host.showMessage(disc->loaded.serverNote, "Note", {});
    if (tracks.empty()) {
        host.showMessage("The disc has no audio tracks to rip", "Error", base::MessageIcon::Error);
        return 1;
    }
    const cd::RipOutcome outcome = cd::RipSelectedTracks(*disc->cd, record, tracks, *output, host);
    for (const cd::RippedTrack& track : outcome.ripped)
        std::printf("%02d  %s\n", track.track + 1, terminalSafe(track.path).c_str());
    if (outcome.cancelled) {
        host.showMessage("Cancelled.", {}, base::MessageIcon::None);
        return 1;
    }
    return outcome.failed == 0 && !outcome.ripped.empty() ? 0 : 1;
}

}  // namespace tavrel::cli
