// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Frame headers of the compressed audio inputs (MPEG audio, AC-3) and the stream that cuts such
// a file into access units: one frame each, bytes between frames that are no frame belong to the
// frame before them, so every input byte reaches the output. Durations are 27 MHz units.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>

#include "mux/elementary_stream.h"

namespace tavrel::mux {

struct AudioFrameHeader {
    uint32_t length = 0;   // bytes of the whole frame, header included
    int64_t duration = 0;  // 27 MHz units
    uint32_t sampleRate = 0;
    int layer = 0;        // MPEG audio: 1..3; AC-3: 0
    int mpegVersion = 0;  // MPEG audio: 1 (MPEG-1), 2 (MPEG-2), 25 (MPEG-2.5); AC-3: 0
    uint32_t key = 0;     // fields every frame of one stream shares
};

// A valid header at p (n bytes visible), or nothing.
std::optional<AudioFrameHeader> parseMpegAudioHeader(const uint8_t* p, size_t n);
std::optional<AudioFrameHeader> parseAc3Header(const uint8_t* p, size_t n);

using FrameParser = std::optional<AudioFrameHeader> (*)(const uint8_t* p, size_t n);

// Stream data starts at `base` of the source (after a tag, say), its first frame there.
std::unique_ptr<ElementaryStream> openFramedAudio(std::unique_ptr<ByteSource> source,
                                                  StreamKind kind, FrameParser parser,
                                                  uint64_t base, const AudioFrameHeader& first);

}  // namespace tavrel::mux
