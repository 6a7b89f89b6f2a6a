// SPDX-License-Identifier: GPL-3.0-or-later
#include "base/wav_header.h"

#include <gtest/gtest.h>

#include <string>

using tavrel::base::wavHeader;

namespace {

// Spells out the expected WAV header byte by byte and compares it with what wavHeader returns for
// several rates and data sizes. The expected bytes are themselves checked first against
// hand-computed values, so a slip in the helpers is not mistaken for one in wavHeader.
std::string bytes(std::initializer_list<int> values) {
    std::string text;
    for (int v : values) text.push_back(char(v));
    return text;
}

// The 44-byte header worked out by hand from the RIFF/WAVE layout.
std::string expectedHeader(int rate, uint32_t dataSize) {
    // Lowest byte first: 44100 is 0xAC44 and becomes 44 AC 00 00.
    auto le32 = [](uint32_t v) {
        return bytes({int(v & 0xFF), int(v >> 8 & 0xFF), int(v >> 16 & 0xFF), int(v >> 24)});
    };
    // The RIFF size leaves out its own first 8 bytes, hence 44 - 8 = 36 on top of the data: 1000
    // bytes give 1036.
    return "RIFF" + le32(dataSize + 36) + "WAVE" + "fmt " + bytes({16, 0, 0, 0}) + bytes({1, 0}) +
           bytes({2, 0}) + le32(uint32_t(rate)) + le32(uint32_t(rate) * 4) + bytes({4, 0}) +
           bytes({16, 0}) + "data" + le32(dataSize);
}

}  // namespace

TEST(WavHeader, MatchesTheTableByteForByte) {
    // 44100 Hz: 176400 bytes per second = 0x0002B110; 48000 Hz: 192000 = 0x0002EE00.
    EXPECT_EQ(expectedHeader(44100, 0).substr(24, 8), bytes({0x44, 0xAC, 0, 0, 0x10, 0xB1, 2, 0}));
    EXPECT_EQ(expectedHeader(48000, 0).substr(24, 8), bytes({0x80, 0xBB, 0, 0, 0x00, 0xEE, 2, 0}));
    struct Case {
        int rate;
        uint32_t dataSize;
    } cases[] = {{44100, 0}, {48000, 0}, {48000, 1000}, {44100, tavrel::base::kMaxWavDataSize}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.rate) + " " + std::to_string(c.dataSize));
        const auto header = wavHeader(c.rate, c.dataSize);
        EXPECT_EQ(std::string(header.begin(), header.end()), expectedHeader(c.rate, c.dataSize));
    }
}
