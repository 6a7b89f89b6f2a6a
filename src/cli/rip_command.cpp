// SPDX-License-Identifier: GPL-3.0-or-later
// tavrel-cli rip: tracks of an audio CD or CUE/BIN image to WAV files named by their titles.
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "base/text.h"
#include "cd/track_ripper.h"
#include "cd/track_wav_file.h"
#include "cli/cd_source.h"
#include "cli/commands.h"
#include "cli/option_parser.h"
#include "cli/terminal_host.h"
#include "cli/terminal_text.h"

namespace tavrel::cli {

namespace {

// Turns the arguments into a source, a folder, a release number and a list of tracks, opens the
// disc, and has cd::RipSelectedTracks write the files while a callback lists each one on stdout.
// Track numbers take two steps: parseTrackList checks the text without a disc, then tracksNumbered
// turns the numbers into indexes into the disc's entries. g_tracksKept joins the normal path and
// the signal path: the callback raises it and writeRipEndNote reads it when a signal ends the
// program. The handlers and that note are installed before the disc is opened.
constexpr const char* kRipHelp =
    "usage: tavrel-cli rip [DEVICE | IMAGE.cue] [--tracks LIST] [--release N] --output DIR\n"
    "\n"
    "Rips tracks of an audio CD (default: the first drive) or of a CUE/BIN image into WAV files\n"
    "(44,100 Hz, 16-bit stereo) named by the track titles that 'tavrel-cli cd' shows. A name\n"
    "already taken in DIR gets \" (2)\" and so on; no file is replaced. Data tracks are skipped.\n"
    "\n"
    "  --tracks LIST  track numbers such as 1,3-5 (default: every audio track)\n"
    "  --release N    names from MusicBrainz release N, as 'tavrel-cli cd' lists them\n"
    "  --output DIR   where the WAV files go (created when missing)\n"
    "  -q, --quiet    print only errors\n"
    "  -h, --help     this text\n"
    "\n"
    "Each track is listed as soon as its file is whole; a track gets its name only then, so\n"
    "however the rip ends (Ctrl-C, a second Ctrl-C or a signal, a full disk) it leaves only the\n"
    "whole tracks listed. Exit status: 0 every track ripped, 1 failed or cancelled, 2 usage\n"
    "error.\n";

// "1,3-5" as track numbers in the given order; nothing when the list is malformed.
std::optional<std::vector<int>> parseTrackList(const std::string& text) {
    std::vector<int> numbers;
    size_t start = 0;
    // The test is <= so that the text after a last comma is read too: for "1," start becomes 2,
    // the size of the text, the part is empty and the list is refused. An empty text is refused
    // the same way.
    while (start <= text.size()) {
        const size_t comma = text.find(',', start);
        const std::string part =
            text.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
        const size_t dash = part.find('-');
        // Gives -1 for anything but one or two digits, which the test on first and last then
        // refuses. The cap of two digits also keeps std::stoi from throwing on a number out of
        // range.
        auto number = [](const std::string& digits) -> int {
            if (digits.empty() || digits.size() > 2 ||
                digits.find_first_not_of("0123456789") != std::string::npos)
                return -1;
            return std::stoi(digits);
        };
        const int first = number(part.substr(0, dash));
        // "3-5" has its dash at 1 and gives 3 and 5; a lone "4" gives 4 and 4. "3-" and "1-2-3"
        // both give -1 for last, so they fail last < first, as "5-3" does.
        const int last = dash == std::string::npos ? first : number(part.substr(dash + 1));
        if (first < 1 || last < first) return std::nullopt;
        for (int n = first; n <= last; ++n) numbers.push_back(n);
        if (comma == std::string::npos) break;
        start = comma + 1;
    }
    return numbers;
}

// Atomic because a signal handler may read it at any moment while the rip raises it.
std::atomic<int> g_tracksKept{0};

// Uses write() rather than stdio, since the signal may have interrupted a stdio call that holds
// the stream's lock.
void writeText(const char* text) {
    const ssize_t ignored = ::write(STDERR_FILENO, text, std::strlen(text));
    (void)ignored;
}

// For a signal that ends the rip: what it leaves, with calls safe in a signal handler.
void writeRipEndNote() {
    // Comes first, so that the note's words about the track in progress hold by the time they are
    // written.
    cd::removeUnfinishedTrackFromSignal();
    char count[12];
    int at = sizeof count;
    count[--at] = '\0';
    // Fills the buffer from its end: 12 puts '2' at index 10 and '1' at 9. The second condition is
    // true just before the first digit, so a count of 0 still prints "0".
    for (int n = g_tracksKept.load(); n > 0 || at == sizeof count - 1; n /= 10)
        count[--at] = static_cast<char>('0' + n % 10);
    writeText("tavrel-cli: the rip stopped; kept ");
    writeText(count + at);
    writeText(" whole track(s), those listed; the track in progress left no file\n");
}

// The disc's tracks with these numbers (as 'tavrel-cli cd' lists them), each once, in the
// given order; the first number the disc does not have, when there is one.
std::vector<int> tracksNumbered(const cd::DiscRecord& disc, const std::vector<int>& numbers,
                                int& missing) {
    // Holds indexes into disc.entries, not track numbers; the two differ, as number 1 may be at
    // index 0.
    std::vector<int> tracks;
    // 0 can stand for "nothing missing" because parseTrackList accepts no number below 1.
    missing = 0;
    for (int number : numbers) {
        int k = 0;
        while (k < disc.trackCount() && disc.entries[static_cast<size_t>(k)].number != number) ++k;
        if (k == disc.trackCount()) {
            missing = number;
            return {};
        }
        // Drops repeats that parseTrackList keeps: "3,2-4" arrives as 3, 2, 3, 4 and leaves the
        // tracks 3, 2, 4.
        if (std::find(tracks.begin(), tracks.end(), k) == tracks.end()) tracks.push_back(k);
    }
    return tracks;
}

// What a rip that did not rip everything left, for the user.
std::string keptText(const cd::RipOutcome& outcome, const std::string& folder) {
    const size_t kept = outcome.ripped.size();
    if (kept == 0) return "No track was kept; nothing of the rip was written to " + folder;
    return base::formatText("Kept %zu whole track%s in %s, those listed; nothing else was written",
                            kept, kept == 1 ? "" : "s", folder.c_str());
}

}  // namespace

// Usage problems return 2 before a host exists or a disc is opened; later failures return 1.
int runRipCommand(const Arguments& arguments) {
    std::optional<std::string> output;
    // Stays unset without --tracks, which leaves the choice at every audio track.
    std::optional<std::vector<int>> numbers;
    int release = 0;
    const std::vector<Option> table = {
        releaseOption(release),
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
    // storeText accepts an empty value, so "--output=" has to be caught here besides a missing
    // option.
    if (!output || output->empty()) return reportUsageError("rip", "no --output folder given");

    // Built after parseCommandLine because the host's verbosity defaults to the log's level at
    // this moment, and --quiet is applied during the parsing.
    TerminalHost host(false, ::isatty(STDERR_FILENO) == 1);
    host.catchInterrupts();
    // A file-size limit then fails the write, which the rip reports, instead of killing it.
    ::signal(SIGXFSZ, SIG_IGN);
    TerminalHost::setEndNote(writeRipEndNote);
    std::unique_ptr<OpenedDisc> disc = openDisc(source, host, release);
    if (!disc) return 1;
    const cd::DiscRecord& record = disc->record;
    std::vector<int> tracks = audioTracks(record);
    if (numbers) {
        int missing = 0;
        tracks = tracksNumbered(record, *numbers, missing);
        if (missing > 0) {
            host.showMessage("The disc has no track " + std::to_string(missing), "Error",
                             base::MessageIcon::Error);
            return 1;
        }
    }
    if (!disc->loaded.serverNote.empty()) host.showMessage(disc->loaded.serverNote, "Note", {});
    if (tracks.empty()) {
        host.showMessage("The disc has no audio tracks to rip", "Error", base::MessageIcon::Error);
        return 1;
    }
    // The callback flushes stdout for each track because a signal ends the program with _exit,
    // which would drop buffered lines.
    const cd::RipOutcome outcome = cd::RipSelectedTracks(
        *disc->cd, record, tracks, *output, host, [&](const cd::RippedTrack& track) {
            // Off the status line, which the next progress step draws again.
            if (host.drawsInPlace()) std::fputs("\r\033[K", stderr);
            std::printf("%02d  %s\n", record.entries[static_cast<size_t>(track.track)].number,
                        terminalSafe(track.path).c_str());
            std::fflush(stdout);
            // Raised after the line is flushed, so the end note does not count a track that is not
            // listed yet.
            ++g_tracksKept;
        });
    // An empty result counts as incomplete even without a failure. The two messages below have no
    // icon and no caption, which TerminalHost treats as errors, so --quiet still shows them.
    const bool complete = !outcome.cancelled && outcome.failed == 0 && !outcome.ripped.empty();
    if (outcome.cancelled) host.showMessage("Cancelled.", {}, base::MessageIcon::None);
    if (!complete) host.showMessage(keptText(outcome, *output), {}, base::MessageIcon::None);
    return complete ? 0 : 1;
}

}  // namespace tavrel::cli
