// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Inside media/ only: the play length of a plain MPEG audio file (.mp3) from its frame headers
// alone (ISO/IEC 11172-3 and 13818-3 frame layout, LAME's Xing/Info tag for encoder delay and
// padding), which is exact and far faster than demuxing. Anything unusual returns nothing and
// the caller measures the slow way.
#include <cstdint>
#include <functional>
#include <optional>

namespace tavrel::media::detail {

// Reads up to size bytes at offset into buffer, returns how many (0 at the end).
using ReadAt = std::function<size_t(int64_t offset, uint8_t* buffer, size_t size)>;

struct MpegAudioLength {
    int64_t samples = 0;  // what FFmpeg's decoder delivers once delay and padding are dropped
    int sampleRate = 0;
};

std::optional<MpegAudioLength> scanMpegAudio(const ReadAt& read, int64_t fileSize);

}  // namespace tavrel::media::detail
