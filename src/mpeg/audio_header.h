// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The frame header of MPEG audio (ISO/IEC 11172-3 and 13818-3, MPEG-2.5 included): what one
// frame holds and how long it is, read from its first four bytes. Nothing here throws.
#include <cstdint>
#include <optional>

namespace tavrel::mpeg {

struct MpegAudioHeader {
    int version = 0;     // 1 (MPEG-1), 2 (MPEG-2), 25 (MPEG-2.5)
    int layer = 0;       // 1..3
    int sampleRate = 0;  // Hz
    int channels = 0;    // 1 or 2
    int frameBytes = 0;  // the whole frame, header included
    int samplesPerFrame = 0;
};

// The header whose four bytes, big-endian, are `header`; nothing when they are none: no sync,
// a reserved version, layer, bit rate, sample rate or emphasis, or free format.
std::optional<MpegAudioHeader> parseMpegAudioHeader(std::uint32_t header);

}  // namespace tavrel::mpeg
