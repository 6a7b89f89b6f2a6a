// SPDX-License-Identifier: GPL-3.0-or-later
// tavrel-cli cd: the table of contents of an audio CD or CUE/BIN image with the names found for
// it and where they came from.
#include <unistd.h>

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "cd/cd_drive.h"
#include "cli/cd_source.h"
#include "cli/commands.h"
#include "cli/option_parser.h"
#include "cli/terminal_host.h"
#include "cli/terminal_text.h"

namespace tavrel::cli {

namespace {

// Prints either the list of CD drives or the track list of one disc. The drive list is finished
// before a host or a disc exists; the other path hands the source and the release number to
// openDisc() and prints what trackListText() makes of the result. Lists go to stdout, so they can
// be piped without the "no drive" message, which goes to stderr.
constexpr const char* kCdHelp =
    "usage: tavrel-cli cd [DEVICE | IMAGE.cue] [--release N]\n"
    "       tavrel-cli cd --drives\n"
    "\n"
    "Prints the tracks of an audio CD (default: the first drive) or of a CUE/BIN image (the BIN\n"
    "beside it with the CUE's name), with play times \"m:ss.ff\" and the names found in the\n"
    "local CDDB database, Cdplayer.ini, the CDDB server, MusicBrainz or the disc's CD-Text. The\n"
    "CDDB server is asked only when an e-mail address is set in section [CDDB] of option.ini;\n"
    "\"Sources=\" in section [CD names] chooses the servers and their order. When MusicBrainz\n"
    "names several releases of the disc, they are listed and the first one names the tracks.\n"
    "\n"
    "  --release N  name the tracks after MusicBrainz release N of the list\n"
    "  --drives     list the CD drives\n"
    "  -q, --quiet  print only errors\n"
    "  -h, --help   this text\n";

}  // namespace

int runCdCommand(const Arguments& arguments) {
    bool drives = false;
    // 0 stands for "not given" and leaves the first release in use; the option itself accepts only
    // 1 to 99.
    int release = 0;
    const std::vector<Option> table = {{"drives", 0, nullptr, setFlag(drives)},
                                       releaseOption(release)};
    CommandLine line;
    if (std::optional<int> status = parseCommandLine("cd", kCdHelp, arguments, table, line))
        return *status;
    // Comes before the operand check, so a disc named along with --drives is ignored. Finding no
    // drive still ends with status 0.
    if (drives) {
        const auto found = cd::listDrives();
        if (found.empty()) std::fprintf(stderr, "tavrel-cli: No CD drive found\n");
        for (const cd::DriveInfo& drive : found)
            std::printf("%s\n", terminalSafe(drive.description).c_str());
        return 0;
    }
    if (line.operands.size() > 1) return reportUsageError("cd", "more than one disc given");
    const std::string source = line.operands.empty() ? std::string() : line.operands.front();
    TerminalHost host(false, ::isatty(STDERR_FILENO) == 1);
    // Must precede openDisc(), whose name look-up polls the host for a Ctrl-C.
    host.catchInterrupts();
    std::unique_ptr<OpenedDisc> disc = openDisc(source, host, release);
    if (!disc) return 1;
    // The text has already been through terminalSafe() as a whole, unlike the drive descriptions
    // above.
    std::fputs(trackListText(*disc).c_str(), stdout);
    // openDisc() shows the file note itself but leaves the server note to its caller, here after
    // the list.
    if (!disc->loaded.serverNote.empty()) host.showMessage(disc->loaded.serverNote, "Note", {});
    return 0;
}

}  // namespace tavrel::cli
