// SPDX-License-Identifier: GPL-3.0-or-later
// tavrel-cli info: the structure of a finished DVD-Video folder as an independent reader
// (libdvdread) sees it: titlesets, titles, chapters, menus, buttons, audio format, size.
#include <dvdread/dvd_reader.h>
#include <dvdread/ifo_read.h>
#include <dvdread/nav_read.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/text.h"
#include "cli/commands.h"
#include "cli/option_parser.h"
#include "verify/dvdread_handles.h"
#include "verify/structure_check.h"

namespace tavrel::cli {

namespace {

constexpr const char* kInfoHelp =
    "usage: tavrel-cli info DIR\n"
    "\n"
    "Prints the structure of the DVD-Video folder DIR (the folder holding VIDEO_TS, or VIDEO_TS\n"
    "itself): titlesets, titles with their chapters and buttons, menus, the audio format and\n"
    "the total size. Exit status: 0 done, 1 not a readable DVD-Video folder, 2 usage error.\n"
    "\n"
    "  -q, --quiet  print only errors\n"
    "  -h, --help   this text\n";

using verify::Disc;
using verify::Ifo;
using verify::VobFile;

int bcd(uint8_t value) { return (value >> 4) * 10 + (value & 0x0F); }

// With the frames: a 9.0 s song's cell may say 8 s and 29 frames.
double seconds(const dvd_time_t& time) {
    const int rate = (time.frame_u >> 6) == 1 ? 25 : (time.frame_u >> 6) == 3 ? 30 : 0;
    const double frames = rate ? double(bcd(time.frame_u & 0x3F)) / rate : 0.0;
    return bcd(time.hour) * 3600 + bcd(time.minute) * 60 + bcd(time.second) + frames;
}

std::string clock(double seconds) {
    const long total = std::lround(seconds);
    return base::formatText("%02ld:%02ld:%02ld", total / 3600, total % 3600 / 60, total % 60);
}

const char* audioFormatName(int format) {
    switch (format) {
        case 0:
            return "AC-3";
        case 2:
            return "MPEG-1 audio";
        case 3:
            return "MPEG-2 audio";
        case 4:
            return "LPCM";
        case 6:
            return "DTS";
        default:
            return "unknown audio";
    }
}

// The buttons of the navigation pack at sector, or -1 when there is none.
int buttonsAt(dvd_file_t* file, uint32_t sector) {
    if (!file) return -1;
    unsigned char block[DVD_VIDEO_LB_LEN];
    if (DVDReadBlocks(file, static_cast<int>(sector), 1, block) != 1) return -1;
    // Pack header, system header, then the PCI packet: 00 00 01 BF, length, substream 0.
    if (block[38] != 0 || block[39] != 0 || block[40] != 1 || block[41] != 0xBF || block[44] != 0)
        return -1;
    pci_t pci;
    navRead_PCI(&pci, block + 45);
    return (pci.hli.hl_gi.hli_ss & 3) ? (pci.hli.hl_gi.btn_ns & 0x3F) : 0;
}

std::string buttonsText(int count) {
    if (count < 0) return "no navigation pack";
    return base::formatText("%d button%s", count, count == 1 ? "" : "s");
}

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

void printMenus(ifo_handle_t* vts, dvd_file_t* menuVobs) {
    const pgci_ut_t* unit = vts->pgci_ut;
    if (!unit || unit->nr_of_lus == 0) {
        std::printf("  Menus: none\n");
        return;
    }
    for (int l = 0; l < unit->nr_of_lus; ++l) {
        const pgci_lu_t& language = unit->lu[l];
        const pgcit_t* table = language.pgcit;
        if (!table) continue;
        std::printf("  Menus (%c%c): %d\n", language.lang_code >> 8 & 0xFF,
                    language.lang_code & 0xFF, table->nr_of_pgci_srp);
        for (int m = 0; m < table->nr_of_pgci_srp; ++m) {
            const pgci_srp_t& entry = table->pgci_srp[m];
            const pgc_t* pgc = entry.pgc;
            if (!pgc) continue;
            const bool root = (entry.entry_id & 0x80) && (entry.entry_id & 0x0F) == 3;
            int buttons = -1;
            if (pgc->nr_of_cells > 0 && pgc->cell_playback)
                buttons = buttonsAt(menuVobs, pgc->cell_playback[0].first_sector);
            std::printf("    Menu %d%s: %d cell%s%s, %s\n", m + 1, root ? " (root)" : "",
                        pgc->nr_of_cells, pgc->nr_of_cells == 1 ? "" : "s",
                        pgc->nr_of_cells > 0 && pgc->cell_playback &&
                                pgc->cell_playback[0].still_time == 255
                            ? ", still"
                            : "",
                        buttonsText(buttons).c_str());
        }
    }
}

void printTitle(int number, const title_info_t& info, ifo_handle_t* vts, dvd_file_t* titleVobs) {
    const vts_ptt_srpt_t* ptts = vts->vts_ptt_srpt;
    const pgcit_t* titles = vts->vts_pgcit;
    if (!ptts || !titles || info.vts_ttn < 1 || info.vts_ttn > ptts->nr_of_srpts) {
        std::printf("  Title %d: not found in its titleset\n", number);
        return;
    }
    const ttu_t& unit = ptts->title[info.vts_ttn - 1];
    if (unit.nr_of_ptts < 1 || unit.ptt[0].pgcn < 1 || unit.ptt[0].pgcn > titles->nr_of_pgci_srp) {
        std::printf("  Title %d: no chapters\n", number);
        return;
    }
    const pgc_t* pgc = titles->pgci_srp[unit.ptt[0].pgcn - 1].pgc;
    if (!pgc) return;
    std::printf("  Title %d: %d chapter%s, %s\n", number, info.nr_of_ptts,
                info.nr_of_ptts == 1 ? "" : "s", clock(seconds(pgc->playback_time)).c_str());
    for (int c = 0; c < unit.nr_of_ptts; ++c) {
        const ptt_info_t& ptt = unit.ptt[c];
        if (ptt.pgcn < 1 || ptt.pgcn > titles->nr_of_pgci_srp) continue;
        const pgc_t* chapterPgc = titles->pgci_srp[ptt.pgcn - 1].pgc;
        if (!chapterPgc || ptt.pgn < 1 || ptt.pgn > chapterPgc->nr_of_programs ||
            !chapterPgc->program_map || !chapterPgc->cell_playback)
            continue;
        const int firstCell = chapterPgc->program_map[ptt.pgn - 1];
        const int endCell = ptt.pgn < chapterPgc->nr_of_programs ? chapterPgc->program_map[ptt.pgn]
                                                                 : chapterPgc->nr_of_cells + 1;
        if (firstCell < 1 || endCell > chapterPgc->nr_of_cells + 1 || firstCell >= endCell)
            continue;
        double length = 0.0;
        for (int cell = firstCell; cell < endCell; ++cell)
            length += seconds(chapterPgc->cell_playback[cell - 1].playback_time);
        // A song's page may show its buttons from its second cell on.
        int buttons = -1;
        for (int cell = firstCell; cell < endCell && buttons <= 0; ++cell)
            buttons = std::max(
                buttons, buttonsAt(titleVobs, chapterPgc->cell_playback[cell - 1].first_sector));
        std::printf("    Chapter %d: %s, %s\n", c + 1, clock(length).c_str(),
                    buttonsText(buttons).c_str());
    }
}

// Everything libdvdread reads happens here; it trusts the tables more than a damaged disc
// deserves, so it runs in a child process of its own (describeContained).
int describe(const std::filesystem::path& folder, const std::filesystem::path& videoTs) {
    Disc dvd = verify::openDiscQuietly(folder.string());
    Ifo vmg(dvd ? ifoOpen(dvd.get(), 0) : nullptr);
    if (!vmg || !vmg->vmgi_mat || !vmg->tt_srpt) {
        std::fprintf(stderr, "tavrel-cli info: %s: VIDEO_TS.IFO cannot be read\n", videoTs.c_str());
        return 1;
    }
    int files = 0;
    const uint64_t bytes = folderBytes(videoTs, files);
    const int titlesets = vmg->vmgi_mat->vmg_nr_of_title_sets;
    const tt_srpt_t* titles = vmg->tt_srpt;
    std::printf("DVD-Video folder %s: %llu bytes (%.1f MiB) in %d files\n", videoTs.c_str(),
                static_cast<unsigned long long>(bytes), bytes / 1048576.0, files);
    std::printf("Titlesets: %d, titles: %d, manager menus: %s\n", titlesets, titles->nr_of_srpts,
                vmg->pgci_ut && vmg->pgci_ut->nr_of_lus > 0 ? "yes" : "none");
    int status = 0;
    for (int t = 1; t <= titlesets && t <= 99; ++t) {
        Ifo vts(ifoOpen(dvd.get(), t));
        if (!vts || !vts->vtsi_mat) {
            std::printf("Titleset %d: VTS_%02d_0.IFO cannot be read\n", t, t);
            status = 1;
            continue;
        }
        const vtsi_mat_t* mat = vts->vtsi_mat;
        const bool pal = mat->vts_video_attr.video_format == 1;
        std::printf("Titleset %d: %s 720x%d%s", t, pal ? "PAL" : "NTSC", pal ? 576 : 480,
                    mat->vts_video_attr.display_aspect_ratio == 3 ? " 16:9" : "");
        for (int a = 0; a < mat->nr_of_vts_audio_streams && a < 8; ++a) {
            const audio_attr_t& audio = mat->vts_audio_attr[a];
            std::printf(", audio %s %d Hz %d channels", audioFormatName(audio.audio_format),
                        audio.sample_frequency == 1 ? 96000 : 48000, audio.channels + 1);
        }
        if (mat->nr_of_vts_audio_streams == 0) std::printf(", no audio");
        std::printf("\n");
        VobFile menuVobs(DVDOpenFile(dvd.get(), t, DVD_READ_MENU_VOBS));
        VobFile titleVobs(DVDOpenFile(dvd.get(), t, DVD_READ_TITLE_VOBS));
        printMenus(vts.get(), menuVobs.get());
        for (int n = 0; n < titles->nr_of_srpts; ++n) {
            const title_info_t& info = titles->title[n];
            if (info.title_set_nr == t) printTitle(n + 1, info, vts.get(), titleVobs.get());
        }
    }
    return status;
}

// Runs describe() in a child, so a damaged IFO that trips the reader ends with a message
// instead of taking the program down, and a reader that loops is stopped after a while.
int describeContained(const std::filesystem::path& folder, const std::filesystem::path& videoTs) {
    std::fflush(stdout);
    std::fflush(stderr);
    const pid_t child = ::fork();
    if (child < 0) return describe(folder, videoTs);
    if (child == 0) {
        const int status = describe(folder, videoTs);
        std::fflush(stdout);
        std::fflush(stderr);
        ::_exit(status);
    }
    constexpr int kLimitMilliseconds = 60000;
    int status = 0;
    for (int waited = 0;; waited += 10) {
        const pid_t done = ::waitpid(child, &status, WNOHANG);
        if (done == child) break;
        if (done < 0) return 1;
        if (waited >= kLimitMilliseconds) {
            ::kill(child, SIGKILL);
            ::waitpid(child, &status, 0);
            std::fprintf(stderr, "tavrel-cli info: %s: reading the disc took too long\n",
                         videoTs.c_str());
            return 1;
        }
        ::usleep(10000);
    }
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
