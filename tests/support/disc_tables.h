// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What libdvdread reads from the information files of a finished VIDEO_TS folder: titlesets,
// chapters per title, menus and the first titleset's video and audio attributes.
#include <dvdread/ifo_types.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace tavrel::testing {

struct DiscTables {
    bool readable = false;
    int titlesets = 0;
    std::vector<int> chaptersPerTitle;
    int menuPgcs = 0;
    int videoFormat = -1;  // 0 NTSC, 1 PAL
    int videoAspect = -1;  // 0 4:3, 3 16:9
    int audioFormat = -1;  // 0 AC-3, 2 MPEG-1, 4 LPCM
    int audioStreams = 0;
    int audioQuantization = -1;  // 0 16-bit, 1 20-bit, 2 24-bit
    int audioFrequency = -1;     // 0 48 kHz, 1 96 kHz
};

// folder holds VIDEO_TS; readable stays false when libdvdread refuses it.
DiscTables readTables(const std::string& folder);

// The sectors (first, last) of each program of pgc, from its first cell to its last.
std::vector<std::pair<uint32_t, uint32_t>> programSectors(const pgc_t& pgc);

}  // namespace tavrel::testing
