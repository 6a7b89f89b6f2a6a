// SPDX-License-Identifier: GPL-3.0-or-later
#include "base/wav_header.h"

#include <algorithm>

#include "base/byte_order.h"

namespace tavrel::base {

// Fills the RIFF, fmt and data chunks at fixed offsets in a zeroed array and returns it by value,
// so there is no buffer to free.
std::array<uint8_t, kWavHeaderSize> wavHeader(int sampleRate, uint32_t dataSize, int bits) {
    constexpr int kChannels = 2;
    const int bytesPerFrame = kChannels * bits / 8;
    std::array<uint8_t, kWavHeaderSize> h{};
    uint8_t* p = h.data();
    std::copy_n("RIFF", 4, p);
    // The RIFF size leaves out its own first 8 bytes: 44 - 8 = 36 on top of the samples.
    writeLe32(p + 4, dataSize + 36);
    std::copy_n("WAVE", 4, p + 8);
    std::copy_n("fmt ", 4, p + 12);
    writeLe32(p + 16, 16);
    writeLe16(p + 20, 1);
    writeLe16(p + 22, kChannels);
    writeLe32(p + 24, uint32_t(sampleRate));
    writeLe32(p + 28, uint32_t(sampleRate) * bytesPerFrame);
    writeLe16(p + 32, uint16_t(bytesPerFrame));
    writeLe16(p + 34, uint16_t(bits));
    std::copy_n("data", 4, p + 36);
    writeLe32(p + 40, dataSize);
    return h;
}

}  // namespace tavrel::base
