// SPDX-License-Identifier: GPL-3.0-or-later
#include "mpeg/audio_header.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>

namespace tavrel::mpeg {
namespace {

// Headers written bit by bit from ISO/IEC 11172-3 2.4.1.3 and 13818-3: sync (11 bits), version,
// layer, protection; bit-rate index, sample-rate index, padding, private; mode, mode extension,
// copyright, original, emphasis.
TEST(MpegAudioHeader, ReadsFrameShapeAndLength) {
    struct Case {
        std::uint32_t header;
        int version, layer, sampleRate, channels, frameBytes, samplesPerFrame;
    };
    const Case cases[] = {
        // MPEG-1 Layer II, 192 kbit/s, 48 kHz, stereo: 144 * 192000 / 48000 bytes.
        {0xFFFDA400, 1, 2, 48000, 2, 576, 1152},
        {0xFFFDA600, 1, 2, 48000, 2, 577, 1152},  // padded
        // MPEG-1 Layer III, 128 kbit/s, 44.1 kHz, padded, mono: 417.96 rounds down, plus one.
        {0xFFFB92C0, 1, 3, 44100, 1, 418, 1152},
        // MPEG-2 Layer III, 64 kbit/s, 24 kHz: 72 * 64000 / 24000.
        {0xFFF38400, 2, 3, 24000, 2, 192, 576},
        // MPEG-2.5 Layer III, 8 kbit/s, 8 kHz.
        {0xFFE31800, 25, 3, 8000, 2, 72, 576},
        // MPEG-1 Layer I, 32 kbit/s, 32 kHz: four-byte slots, (12 * 32000 / 32000) * 4.
        {0xFFFF1800, 1, 1, 32000, 2, 48, 384},
    };
    for (const Case& c : cases) {
        char name[16];
        std::snprintf(name, sizeof name, "%08X", c.header);
        SCOPED_TRACE(name);
        const std::optional<MpegAudioHeader> h = parseMpegAudioHeader(c.header);
        ASSERT_TRUE(h);
        EXPECT_EQ(h->version, c.version);
        EXPECT_EQ(h->layer, c.layer);
        EXPECT_EQ(h->sampleRate, c.sampleRate);
        EXPECT_EQ(h->channels, c.channels);
        EXPECT_EQ(h->frameBytes, c.frameBytes);
        EXPECT_EQ(h->samplesPerFrame, c.samplesPerFrame);
    }
}

TEST(MpegAudioHeader, RefusesReservedValuesAndFreeFormat) {
    const struct {
        const char* what;
        std::uint32_t header;
    } cases[] = {
        {"no sync", 0xFF7DA400},           {"reserved version", 0xFFEDA400},
        {"reserved layer", 0xFFF9A400},    {"free format", 0xFFFD0400},
        {"bit-rate index 15", 0xFFFDF400}, {"reserved sample rate", 0xFFFDAC00},
        {"reserved emphasis", 0xFFFDA402},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_FALSE(parseMpegAudioHeader(c.header));
    }
}

}  // namespace
}  // namespace tavrel::mpeg
