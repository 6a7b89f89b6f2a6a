// SPDX-License-Identifier: GPL-3.0-or-later
// tavrel-cli show: prints the audio list a build would use (from a project file, or from audio
// files and folders) as the audio list page would show it, with where each name came from.
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "base/host.h"
#include "base/text.h"
#include "cli/commands.h"
#include "cli/list_input.h"
#include "cli/option_parser.h"
#include "cli/terminal_text.h"
#include "project/audio_list.h"
#include "project/build_settings.h"
#include "project/disc_limits.h"
#include "project/project_file.h"

namespace tavrel::cli {
namespace {

// Sorts the inputs into one project file or a set of audio files and folders, loads them into a
// project::AudioList, and prints that list as an indented tree followed by the used-space
// estimate. Both kinds of input meet in the same list, so the printing does not depend on where
// the songs came from. The format and the source of names are set before anything is loaded, and
// UpdateUsedSpace runs before the estimate is read. The list goes to stdout; usage errors, load
// failures and skipped songs go to stderr.
constexpr const char* kUsage =
    "usage: tavrel-cli show [OPTIONS] (FILE.prj | --project FILE.prj | AUDIO_FILE_OR_FOLDER...)\n"
    "\n"
    "Prints the audio list that `tavrel-cli build` would use with the same inputs: the disc\n"
    "title, its albums and their songs with play time and file path, and the used-space\n"
    "estimate. Each album and song ends with where its name came from, in brackets: tag,\n"
    "file name, folder, project file or default. Songs of a project whose file is gone are\n"
    "left out, as when the program opens the project; stderr says which and why.\n"
    "\n"
    "  --project FILE.prj  an audio list saved by the program (a lone operand ending in .prj\n"
    "                    is one too)\n"
    "  FILES and FOLDERS each folder becomes one album, plain files together form one\n"
    "  --names tags|files  names from the title and album tags (else file and folder names),\n"
    "                    or from file and folder names only (default: the one in option.ini)\n"
    "  --audio-format F  the audio format of the estimate: lpcm, ac3 or mp2 (default: the one\n"
    "                    in option.ini)\n"
    "  -q, --quiet       print no warnings, only errors\n"
    "  -h, --help        this text\n";

// Opening a project asks nothing and says nothing; messages only go to stderr.
class QuietHost : public base::Host {
public:
    // Ignores the caption and icon and knows nothing of --quiet, so a message that reaches it is
    // printed in either case.
    void showMessage(const std::string& text, const std::string&, base::MessageIcon) override {
        std::fprintf(stderr, "tavrel-cli show: %s\n", text.c_str());
    }
    // Picks the refusing answer that fits the buttons: Cancel for an OK/Cancel question, No for
    // the others. The question itself is not printed.
    base::Answer ask(const std::string&, const std::string&, base::QuestionButtons buttons,
                     base::MessageIcon) override {
        return buttons == base::QuestionButtons::OkCancel ? base::Answer::Cancel : base::Answer::No;
    }
};

}  // namespace

// Returns 2 for usage problems, 1 when the inputs cannot be loaded and 0 once the list is printed,
// even if songs were skipped or a build would refuse the list.
int runShowCommand(const Arguments& arguments) {
    std::optional<project::AudioFormat> format;
    std::optional<project::NamesFrom> names;
    std::optional<std::string> projectOption;
    const std::vector<Option> table = {
        {"project", 0, "a file", storeText(projectOption)},
        namesOption(names),
        {"audio-format", 0, "lpcm, ac3 or mp2",
         [&format](const std::string& value) -> Problem {
             // An unknown name leaves format empty, and the returned problem ends the parsing, so
             // the fallback to the saved setting below is not reached with a mistyped format.
             format = base::audioFormatFromName(value);
             if (!format) return "unknown audio format " + value;
             return std::nullopt;
         }},
    };
    CommandLine line;
    if (std::optional<int> status = parseCommandLine("show", kUsage, arguments, table, line))
        return *status;
    std::vector<std::string> projects, inputs;
    // A file given with --project is taken whatever its ending and goes in first. For operands the
    // ending decides, in any case of letters: "MIX.PRJ" is a project, "mix.mp3" an input.
    if (projectOption) projects.push_back(*projectOption);
    for (const std::string& operand : line.operands)
        (base::endsWith(base::asciiLowerCase(operand), ".prj") ? projects : inputs)
            .push_back(operand);
    if (projects.empty() && inputs.empty())
        return reportUsageError("show", "no input: give a project file or audio files and folders");
    // The second entry is the surplus one: "--project a.prj b.prj" names b.prj in the message.
    if (projects.size() > 1)
        return reportUsageError("show", "more than one project file: " + projects[1]);
    if (!projects.empty() && !inputs.empty())
        return reportUsageError("show", "give either a project file or audio files, not both");

    // Declared before the list, which is given a reference to it, so the host is destroyed after
    // the list.
    QuietHost host;
    project::AudioList list(host);
    const project::BuildSettings settings = project::LoadBuildSettings();
    // An option on the command line wins over the saved setting, here and for the names.
    list.setAudioFormat(format ? *format : settings.audioFormat);
    list.setNamesFrom(names ? *names : settings.namesFrom);
    // Keeps its default state when audio files are given. The skipped songs at the end are
    // therefore reported just for a project, which is what makes projects.front() valid there.
    project::OpenReport report;
    if (!projects.empty()) {
        const std::string& file = projects.front();
        report = project::OpenProject(list, file, host);
        // Two separate failures: a file that could not be read at all, and one that was read but
        // lacks the disc title that marks it as a project.
        if (!report.readable) {
            std::fprintf(
                stderr,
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
    } else if (!fillList(list, inputs, host)) {
        std::fprintf(stderr,
                     "tavrel-cli show: a build refuses these inputs: every input must be an "
                     "audio file or a folder of them\n");
        return 1;
    }
    // Needs the final songs and the chosen audio format, so it follows both the loading and
    // setAudioFormat.
    list.UpdateUsedSpace();

    const project::Node* disc = list.disc();
    // Titles and paths come from tags, file names and project files, so they pass through
    // terminalSafe before they reach the terminal.
    std::printf("%s\n", terminalSafe(disc->record().title).c_str());
    for (const auto& album : disc->children()) {
        std::printf("  %s  [%s]\n", terminalSafe(album->record().title).c_str(),
                    project::nameOriginText(album->record().nameOrigin));
        for (const auto& song : album->children()) {
            const project::EntryRecord& r = song->record();
            std::printf("    %s  %s  %s  [%s]\n", terminalSafe(r.title).c_str(),
                        terminalSafe(r.playTime()).c_str(), terminalSafe(r.path()).c_str(),
                        project::nameOriginText(r.nameOrigin));
        }
    }
    std::printf("%s\n", list.usedSpace().label.c_str());
    // Albums without songs are printed above but not counted for the limits: albums of 3, 0 and 5
    // songs give 3 and 5.
    std::vector<int> songsPerAlbum;
    for (const auto& album : disc->children())
        if (album->childCount() > 0) songsPerAlbum.push_back(album->childCount());
    // Goes to stdout as part of the report and leaves the status at 0, since showing the list has
    // succeeded.
    if (std::optional<std::string> problem = project::discLimitProblem(songsPerAlbum))
        std::printf("%s A build refuses this list.\n", problem->c_str());

    // Of this command's own messages this is the one that --quiet drops; the errors above are
    // printed regardless.
    if (!report.skipped.empty() && !line.quiet) {
        std::fprintf(stderr, "tavrel-cli show: %zu song%s of %s left out:\n", report.skipped.size(),
                     report.skipped.size() == 1 ? "" : "s", projects.front().c_str());
        for (const project::SkippedSong& s : report.skipped) {
            // The path and the ": " before it appear together or not at all, so a song without a
            // path ends after its reason.
            std::fprintf(stderr, "  %s \"%s\": %s%s%s\n", s.key.c_str(),
                         terminalSafe(s.title).c_str(), s.reason.c_str(),
                         s.path.empty() ? "" : ": ", terminalSafe(s.path).c_str());
        }
    }
    return 0;
}

}  // namespace tavrel::cli
