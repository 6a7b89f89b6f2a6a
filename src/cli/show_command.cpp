// SPDX-License-Identifier: GPL-3.0-or-later
// tavrel-cli show: prints a project file's audio list as the audio list page would show it.
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "base/host.h"
#include "cli/commands.h"
#include "cli/option_parser.h"
#include "cli/terminal_text.h"
#include "project/audio_list.h"
#include "project/build_settings.h"
#include "project/disc_limits.h"
#include "project/project_file.h"

namespace tavrel::cli {
namespace {

constexpr const char* kUsage =
    "usage: tavrel-cli show [--audio-format lpcm|ac3|mp2] FILE.prj\n"
    "\n"
    "Prints the audio list of a project file: the disc title, its albums and their songs with\n"
    "play time and file path, and the used-space estimate. Songs whose file is gone are left\n"
    "out, as when the program opens the project; stderr says which and why.\n"
    "\n"
    "  --audio-format F  the audio format of the estimate: lpcm, ac3 or mp2 (default: the one\n"
    "                    in option.ini)\n"
    "  -q, --quiet       print no warnings, only errors\n"
    "  -h, --help        this text\n";

// Opening a project asks nothing and says nothing; messages only go to stderr.
class QuietHost : public base::Host {
public:
    void showMessage(const std::string& text, const std::string&, base::MessageIcon) override {
        std::fprintf(stderr, "tavrel-cli show: %s\n", text.c_str());
    }
    base::Answer ask(const std::string&, const std::string&, base::QuestionButtons buttons,
                     base::MessageIcon) override {
        return buttons == base::QuestionButtons::OkCancel ? base::Answer::Cancel : base::Answer::No;
    }
};

}  // namespace

int runShowCommand(const Arguments& arguments) {
    std::optional<project::AudioFormat> format;
    const std::vector<Option> table = {
        {"audio-format", 0, "lpcm, ac3 or mp2",
         [&format](const std::string& value) -> Problem {
             format = base::audioFormatFromName(value);
             if (!format) return "unknown audio format " + value;
             return std::nullopt;
         }},
    };
    CommandLine line;
    if (std::optional<int> status = parseCommandLine("show", kUsage, arguments, table, line))
        return *status;
    if (line.operands.empty()) return reportUsageError("show", "no project file given");
    if (line.operands.size() > 1)
        return reportUsageError("show", "more than one project file: " + line.operands[1]);
    const std::string& file = line.operands.front();

    QuietHost host;
    project::AudioList list(host);
    list.setAudioFormat(format ? *format : project::LoadBuildSettings().audioFormat);
    project::OpenReport report = project::OpenProject(list, file, host);
    if (!report.readable) {
        std::fprintf(stderr,
                     "tavrel-cli show: cannot read %s: it is missing, not a file, or too large\n",
                     file.c_str());
        return 1;
    }
    if (!report.hasDiscTitle) {
        std::fprintf(stderr,
                     "tavrel-cli show: %s is not a Tavrel project: it has no disc title "
                     "(key \"0\" of section [Title])\n",
                     file.c_str());
        return 1;
    }

    const project::Node* disc = list.disc();
    std::printf("%s\n", terminalSafe(disc->record().title).c_str());
    for (const auto& album : disc->children()) {
        std::printf("  %s\n", terminalSafe(album->record().title).c_str());
        for (const auto& song : album->children()) {
            const project::EntryRecord& r = song->record();
            std::printf("    %s  %s  %s\n", terminalSafe(r.title).c_str(),
                        terminalSafe(r.playTime()).c_str(), terminalSafe(r.path()).c_str());
        }
    }
    std::printf("%s\n", list.usedSpace().label.c_str());
    std::vector<int> songsPerAlbum;
    for (const auto& album : disc->children())
        if (album->childCount() > 0) songsPerAlbum.push_back(album->childCount());
    if (std::optional<std::string> problem = project::discLimitProblem(songsPerAlbum))
        std::printf("%s A build refuses this list.\n", problem->c_str());

    if (!report.skipped.empty() && !line.quiet) {
        std::fprintf(stderr, "tavrel-cli show: %zu song%s of %s left out:\n", report.skipped.size(),
                     report.skipped.size() == 1 ? "" : "s", file.c_str());
        for (const project::SkippedSong& s : report.skipped) {
            std::fprintf(stderr, "  %s \"%s\": %s%s%s\n", s.key.c_str(),
                         terminalSafe(s.title).c_str(), s.reason.c_str(),
                         s.path.empty() ? "" : ": ", terminalSafe(s.path).c_str());
        }
    }
    return 0;
}

}  // namespace tavrel::cli
