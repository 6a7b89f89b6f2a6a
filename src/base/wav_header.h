// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The 44-byte header of a stereo PCM WAVE file, whose samples follow little-endian: the
// converted songs (16-bit 48 kHz unless the disc carries more) and the ripped CD tracks (16-bit
// 44.1 kHz). Nothing here throws.
#include <array>
#include <cstddef>
#include <cstdint>

namespace tavrel::base {

inline constexpr size_t kWavHeaderSize = 44;

// The header of a stereo PCM file of dataSize audio bytes, bits (16 or 24) per sample.
std::array<uint8_t, kWavHeaderSize> wavHeader(int sampleRate, uint32_t dataSize, int bits = 16);

// The largest data size the header can describe (RIFF size = data + 36), whole frames.
inline constexpr uint32_t kMaxWavDataSize = 0xFFFFFFFFu - 36u - 3u;

}  // namespace tavrel::base
