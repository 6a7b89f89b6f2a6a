// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/disc_tables.h"

#include <dvdread/dvd_reader.h>
#include <dvdread/ifo_read.h>

#include <cstdarg>

namespace tavrel::testing {
namespace {

// Opens a DVD folder with libdvdread and copies fields of its tables into plain values, so the
// caller of readTables has no library handle to close. Title and chapter counts come from the
// manager's information file (number 0), stream attributes and menus from titleset 1.
// programSectors works on a program chain the caller already holds. The empty logger keeps the
// library's messages out of the test output.
void ignoreLog(void*, dvd_logger_level_t, const char*, va_list) {}

}  // namespace

DiscTables readTables(const std::string& folder) {
    DiscTables tables;
    static const dvd_logger_cb quiet = {ignoreLog};
    dvd_reader_t* dvd = DVDOpen2(nullptr, &quiet, folder.c_str());
    if (!dvd) return tables;
    if (ifo_handle_t* vmg = ifoOpen(dvd, 0)) {
        // Without a title table the folder counts as unreadable, and the loop below adds no
        // chapters.
        tables.readable = vmg->tt_srpt != nullptr;
        tables.titlesets = vmg->vmgi_mat->vmg_nr_of_title_sets;
        for (int t = 0; vmg->tt_srpt && t < vmg->tt_srpt->nr_of_srpts; ++t)
            tables.chaptersPerTitle.push_back(vmg->tt_srpt->title[t].nr_of_ptts);
        ifoClose(vmg);
    }
    if (ifo_handle_t* vts = ifoOpen(dvd, 1)) {
        tables.videoFormat = vts->vtsi_mat->vts_video_attr.video_format;
        tables.videoAspect = vts->vtsi_mat->vts_video_attr.display_aspect_ratio;
        tables.audioStreams = vts->vtsi_mat->nr_of_vts_audio_streams;
        tables.audioFormat = vts->vtsi_mat->vts_audio_attr[0].audio_format;
        tables.audioQuantization = vts->vtsi_mat->vts_audio_attr[0].quantization;
        tables.audioFrequency = vts->vtsi_mat->vts_audio_attr[0].sample_frequency;
        if (vts->pgci_ut && vts->pgci_ut->nr_of_lus > 0 && vts->pgci_ut->lu[0].pgcit)
            tables.menuPgcs = vts->pgci_ut->lu[0].pgcit->nr_of_pgci_srp;
        ifoClose(vts);
    } else {
        // Titleset 1 has to open too: this takes back a true set from the manager's file.
        tables.readable = false;
    }
    DVDClose(dvd);
    return tables;
}

// Cell numbers in program_map start at 1, and a program ends just before the next one's first
// cell. With map {1, 3} and 5 cells, the programs are cells 1-2 and 3-5. A program whose cells are
// out of range is skipped, so the result can be shorter than nr_of_programs.
std::vector<std::pair<uint32_t, uint32_t>> programSectors(const pgc_t& pgc) {
    std::vector<std::pair<uint32_t, uint32_t>> programs;
    if (!pgc.program_map || !pgc.cell_playback) return programs;
    for (int p = 0; p < pgc.nr_of_programs; ++p) {
        const int first = pgc.program_map[p];
        const int last = p + 1 < pgc.nr_of_programs ? pgc.program_map[p + 1] - 1 : pgc.nr_of_cells;
        if (first < 1 || last < first || last > pgc.nr_of_cells) continue;
        programs.emplace_back(uint32_t{pgc.cell_playback[first - 1].first_sector},
                              uint32_t{pgc.cell_playback[last - 1].last_sector});
    }
    return programs;
}

}  // namespace tavrel::testing
