// SPDX-License-Identifier: GPL-3.0-or-later
// tavrel-cli cd: the table of contents of an audio CD or CUE/BIN image with the names found for
// it and where they came from.
#include <unistd.h>

#include <cstdio>
#include <string>

#include "cd/cd_drive.h"
#include "cli/cd_source.h"
#include "cli/commands.h"
#include "cli/terminal_host.h"
#include "cli/terminal_text.h"

namespace tavrel::cli {

namespace {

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
    "  --help       this text\n";

}  // namespace

int runCdCommand(const Arguments& arguments) {
    std::string source;
    int release = 0;
    for (size_t i = 0; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        if (argument == "--help" || argument == "-h") {
            std::fputs(kCdHelp, stdout);
            return 0;
        }
        if (argument == "--drives") {
            const auto drives = cd::listDrives();
            if (drives.empty()) std::fprintf(stderr, "No CD drive found\n");
            for (const cd::DriveInfo& drive : drives)
                std::printf("%s\n", terminalSafe(drive.description).c_str());
            return 0;
        }
        if (argument == "--release") {
            release = i + 1 < arguments.size() ? releaseNumber(arguments[++i]) : 0;
            if (release == 0)
                return reportUsageError("cd", "--release needs a number from 1 to 99");
            continue;
        }
        if (argument.size() > 1 && argument[0] == '-')
            return reportUsageError("cd", "unknown option '" + argument + "'");
        if (!source.empty()) return reportUsageError("cd", "more than one disc given");
        source = argument;
    }
    TerminalHost host(false, ::isatty(STDERR_FILENO) == 1);
    host.catchInterrupts();
    std::unique_ptr<OpenedDisc> disc = openDisc(source, host, release);
    if (!disc) return 1;
    std::fputs(trackListText(*disc).c_str(), stdout);
    if (!disc->loaded.serverNote.empty()) host.showMessage(disc->loaded.serverNote, "Note", {});
    return 0;
}

}  // namespace tavrel::cli
