// SPDX-License-Identifier: GPL-3.0-or-later
// tavrel-cli info: the structure of a finished DVD-Video folder as an independent reader
// (libdvdread) sees it: titlesets, titles, chapters, menus, buttons, audio format, size.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "base/text.h"
#include "cli/commands.h"
#include "cli/option_parser.h"
#include "verify/disc_info.h"
#include "verify/structure_check.h"

namespace tavrel::cli {

namespace {

// Prints a report on a disc folder in two stages. runInfoCommand works out the folder and its
// VIDEO_TS, and a structure check ends the run if it finds a damaged file. describeContained then
// forks: the child runs describe, which prints the report and passes its status back as the exit
// code, while the parent polls and turns a crash or a timeout into a message and status 1.
constexpr const char* kInfoHelp =
    "usage: tavrel-cli info DIR\n"
    "\n"
    "Prints the structure of the DVD-Video folder DIR (the folder holding VIDEO_TS, or VIDEO_TS\n"
    "itself): titlesets, titles with their chapters and buttons, menus, the audio format and\n"
    "the total size. Exit status: 0 done, 1 not a readable DVD-Video folder, 2 usage error.\n"
    "\n"
    "  -q, --quiet  print only errors\n"
    "  -h, --help   this text\n";

// Rounds to whole seconds before splitting, so that a carry reaches every part: 3599.6 becomes
// 3600 and prints as 01:00:00, not as 60 seconds.
std::string clock(double seconds) {
    const long total = std::lround(seconds);
    return base::formatText("%02ld:%02ld:%02ld", total / 3600, total % 3600 / 60, total % 60);
}

// kNoNavigationPack is a marker in place of a count, so it has to be tested before the number is
// printed.
std::string buttonsText(int count) {
    if (count == verify::kNoNavigationPack) return "no navigation pack";
    return base::formatText("%d button%s", count, count == 1 ? "" : "s");
}

// Adds up the regular files directly in the folder, without entering subfolders. The caller's
// files value is overwritten, not added to. A folder that cannot be opened gives 0 bytes and 0
// files, with no message.
uint64_t folderBytes(const std::filesystem::path& folder, int& files) {
    uint64_t bytes = 0;
    files = 0;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
        if (!entry.is_regular_file(ec)) continue;
        bytes += entry.file_size(ec);
        ++files;
    }
    return bytes;
}

// A titleset without a menu table prints "none"; one whose table lists no languages prints
// nothing.
void printMenus(const verify::TitlesetInfo& titleset) {
    if (!titleset.hasMenuTable) {
        std::printf("  Menus: none\n");
        return;
    }
    for (const verify::MenuLanguageInfo& language : titleset.menuLanguages) {
        std::printf("  Menus (%c%c): %d\n", language.code[0], language.code[1], language.menuCount);
        for (const verify::MenuInfo& menu : language.menus)
            std::printf("    Menu %d%s: %d cell%s%s, %s\n", menu.number, menu.root ? " (root)" : "",
                        menu.cells, menu.cells == 1 ? "" : "s", menu.still ? ", still" : "",
                        buttonsText(menu.buttons).c_str());
    }
}

// The incomplete cases leave early, each with its own line except a missing program chain, which
// is passed over in silence. Length and chapters are printed only for a title that passes all
// three tests.
void printTitle(const verify::TitleInfo& title) {
    using Found = verify::TitleInfo::Found;
    if (title.found == Found::NotInTitleset) {
        std::printf("  Title %d: not found in its titleset\n", title.number);
        return;
    }
    if (title.found == Found::NoChapters) {
        std::printf("  Title %d: no chapters\n", title.number);
        return;
    }
    if (title.found == Found::NoProgramChain) return;
    std::printf("  Title %d: %d chapter%s, %s\n", title.number, title.chapterCount,
                title.chapterCount == 1 ? "" : "s", clock(title.seconds).c_str());
    for (const verify::ChapterInfo& chapter : title.chapters)
        std::printf("    Chapter %d: %s, %s\n", chapter.number, clock(chapter.seconds).c_str(),
                    buttonsText(chapter.buttons).c_str());
}

// Everything libdvdread reads happens in verify; it trusts the tables more than a damaged disc
// deserves, so this runs in a child process of its own (describeContained).
int describe(const std::filesystem::path& folder, const std::filesystem::path& videoTs) {
    const std::optional<verify::DiscInfo> disc = verify::readDiscInfo(folder.string());
    if (!disc) {
        std::fprintf(stderr, "tavrel-cli info: %s: VIDEO_TS.IFO cannot be read\n", videoTs.c_str());
        return 1;
    }
    int files = 0;
    const uint64_t bytes = folderBytes(videoTs, files);
    std::printf("DVD-Video folder %s: %llu bytes (%.1f MiB) in %d files\n", videoTs.c_str(),
                static_cast<unsigned long long>(bytes), bytes / 1048576.0, files);
    std::printf("Titlesets: %d, titles: %d, manager menus: %s\n", disc->titlesetCount,
                disc->titleCount, disc->managerMenus ? "yes" : "none");
    int status = 0;
    for (const verify::TitlesetInfo& titleset : disc->titlesets) {
        const int t = titleset.number;
        if (!titleset.readable) {
            std::printf("Titleset %d: VTS_%02d_0.IFO cannot be read\n", t, t);
            // An unreadable titleset makes the exit status 1, but the loop goes on so that the
            // others are still printed.
            status = 1;
            continue;
        }
        std::printf("Titleset %d: %s 720x%d%s", t, titleset.pal ? "PAL" : "NTSC",
                    titleset.pal ? 576 : 480, titleset.wide ? " 16:9" : "");
        // A bit depth of 0 is left out of the text. The temporary string behind c_str() lives
        // until the printf call is complete, so the pointer stays valid for it.
        for (const verify::AudioStreamInfo& audio : titleset.audio)
            std::printf(", audio %s %d Hz%s %d channels", audio.format.c_str(), audio.sampleRate,
                        audio.bits ? base::formatText(" %d-bit", audio.bits).c_str() : "",
                        audio.channels);
        if (titleset.audio.empty()) std::printf(", no audio");
        std::printf("\n");
        printMenus(titleset);
        for (const verify::TitleInfo& title : titleset.titles) printTitle(title);
    }
    return status;
}

// Runs describe() in a child, so a damaged IFO that trips the reader ends with a message
// instead of taking the program down, and a reader that loops is stopped after a while.
int describeContained(const std::filesystem::path& folder, const std::filesystem::path& videoTs) {
    // Text still buffered at the fork would be copied into the child and printed twice, so both
    // streams are emptied first.
    std::fflush(stdout);
    std::fflush(stderr);
    const pid_t child = ::fork();
    // When no child can be made the report is still given, but in this process, where a crash or
    // an endless loop is not contained.
    if (child < 0) return describe(folder, videoTs);
    if (child == 0) {
        const int status = describe(folder, videoTs);
        // _exit does not flush the stdio buffers, so without these two calls the child's report
        // could be lost.
        std::fflush(stdout);
        std::fflush(stderr);
        ::_exit(status);
    }
    constexpr int kLimitMilliseconds = 60000;
    int status = 0;
    // Polls instead of blocking, so that a limit can be applied. waited adds up the sleeps and not
    // the clock: 6000 sleeps of 10 ms reach the 60000 limit, and the work between them comes on
    // top.
    for (int waited = 0;; waited += 10) {
        const pid_t done = ::waitpid(child, &status, WNOHANG);
        if (done == child) break;
        if (done < 0) return 1;
        // SIGKILL cannot be caught or ignored; the blocking wait after it collects the child, so
        // no zombie is left.
        if (waited >= kLimitMilliseconds) {
            ::kill(child, SIGKILL);
            ::waitpid(child, &status, 0);
            std::fprintf(stderr, "tavrel-cli info: %s: reading the disc took too long\n",
                         videoTs.c_str());
            return 1;
        }
        ::usleep(10000);
    }
    // A normal exit passes on describe's own status. Since waitpid was not asked to report stopped
    // children, whatever remains is death by a signal, which is what makes WTERMSIG valid below.
    if (WIFEXITED(status)) return WEXITSTATUS(status);
    std::fprintf(stderr,
                 "tavrel-cli info: %s: the disc's information files are damaged (the reader "
                 "stopped with signal %d)\n",
                 videoTs.c_str(), WTERMSIG(status));
    return 1;
}

}  // namespace

int runInfoCommand(const Arguments& arguments) {
    CommandLine line;
    if (std::optional<int> status = parseCommandLine("info", kInfoHelp, arguments, {}, line))
        return *status;
    if (line.operands.size() != 1) return reportUsageError("info", "give one DVD-Video folder");
    std::filesystem::path folder(line.operands[0]);
    std::error_code ec;
    std::filesystem::path videoTs = folder / "VIDEO_TS";
    if (!std::filesystem::is_directory(videoTs, ec)) {
        // When VIDEO_TS itself is named, folder moves up to its parent, because describe reads the
        // disc from the folder above. For a bare "VIDEO_TS" that parent is an empty path, which
        // the last line replaces with ".".
        if (folder.filename() == "VIDEO_TS" && std::filesystem::is_directory(folder, ec)) {
            videoTs = folder;
            folder = folder.parent_path();
        } else {
            std::fprintf(stderr, "tavrel-cli info: %s holds no VIDEO_TS folder\n",
                         line.operands[0].c_str());
            return 1;
        }
    }
    // A damaged file is never handed to the reader; a backup that differs is only said.
    const std::vector<verify::StructureProblem> problems = verify::checkStructure(videoTs);
    // Two passes, so that the first damaged file is the only thing printed before the run ends.
    // Without one, all problems are printed as remarks and the report still follows.
    for (const verify::StructureProblem& problem : problems)
        if (problem.damaged) {
            std::fprintf(stderr, "tavrel-cli info: %s\n", problem.text().c_str());
            return 1;
        }
    for (const verify::StructureProblem& problem : problems)
        std::fprintf(stderr, "tavrel-cli info: %s\n", problem.text().c_str());
    return describeContained(folder.empty() ? std::filesystem::path(".") : folder, videoTs);
}

}  // namespace tavrel::cli
