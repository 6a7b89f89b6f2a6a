// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Start codes and MPEG-2 PES packet headers as the scanner meets them inside one 2048-byte
// input sector: every offset is checked against the sector, so an untrusted VOB cannot make a
// read go past it. Never throws.
#include <cstdint>

namespace tavrel::author {

inline bool isStartCode(const std::uint8_t* p, std::uint8_t code) {
    return p[0] == 0 && p[1] == 0 && p[2] == 1 && p[3] == code;
}

// The parts of a PES packet header inside one sector, as offsets into it.
struct SectorPes {
    int streamId = 0;
    int payload = 0;    // first payload byte
    int end = 0;        // one past the packet's last byte inside the sector
    int ptsOffset = 0;  // 0 when there is no time stamp
    int dtsOffset = 0;
};

// The packet whose start code is at pos; false when there is none or its header is no MPEG-2
// header that fits the sector.
bool parseSectorPes(const std::uint8_t* sector, int pos, SectorPes& pes);

}  // namespace tavrel::author
