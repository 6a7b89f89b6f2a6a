// SPDX-License-Identifier: GPL-3.0-or-later
// Probing and decoding outside audio and video files: any bytes must come back as a length or as
// "no play length", and decode as far as they can, without a crash, a hang or unbounded memory.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "media/audio_decoder.h"
#include "media/probe.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const tavrel::media::ProbeResult result = tavrel::media::probeMemory({data, size});
    // Either both are set or neither is.
    if ((result.sampleCount > 0) != (result.sampleRate > 0)) __builtin_trap();
    if (result.sampleCount < 0 || result.sampleRate < 0) __builtin_trap();

    auto decoder = tavrel::media::AudioDecoder::openMemory({data, size});
    if (!decoder) return 0;
    std::vector<int16_t> block(4096 * 2);
    // Far more than a fuzz input can hold at any bit rate, so a stream that never ends shows.
    size_t total = 0;
    while (const size_t n = decoder->read(block.data(), 4096)) {
        total += n;
        if (total > 48000 * 600) __builtin_trap();
    }
    return 0;
}
