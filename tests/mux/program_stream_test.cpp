// SPDX-License-Identifier: GPL-3.0-or-later
#include "mux/program_stream.h"

#include <gtest/gtest.h>

#include <vector>

using namespace tavrel::mux;

namespace {

std::vector<uint8_t> bytes(std::initializer_list<int> values) {
    return std::vector<uint8_t>(values.begin(), values.end());
}

}  // namespace

// Bytes worked out from ISO/IEC 13818-1 2.5.3.3: '01', SCR base 33 bits and extension 9 bits
// between markers, the 22-bit mux rate 25,200 with two markers, reserved bits, no stuffing.
TEST(ProgramStream, PackHeaderCarriesClockAndMuxRate) {
    struct Case {
        int64_t scr;
        std::vector<uint8_t> expected;
    };
    const Case cases[] = {
        {0, bytes({0, 0, 1, 0xBA, 0x44, 0x00, 0x04, 0x00, 0x04, 0x01, 0x01, 0x89, 0xC3, 0xF8})},
        // Base 3657, extension 0: the clock of the sub-picture file's packs.
        {1097100,
         bytes({0, 0, 1, 0xBA, 0x44, 0x00, 0x04, 0x72, 0x4C, 0x01, 0x01, 0x89, 0xC3, 0xF8})},
        // Base 0x123456789 (all 33 bits in use), extension 299.
        {0x123456789LL * 300 + 299,
         bytes({0, 0, 1, 0xBA, 0x66, 0x34, 0x57, 0x3C, 0x4E, 0x57, 0x01, 0x89, 0xC3, 0xF8})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.scr);
        std::vector<uint8_t> out(kPackHeaderSize);
        writePackHeader(out.data(), c.scr);
        EXPECT_EQ(out, c.expected);
    }
}

TEST(ProgramStream, NavigationPackHasTheLayoutTheAuthoringEngineFinds) {
    std::vector<uint8_t> pack(tavrel::base::kSectorBytes, 0x55);
    writeNavigationPack(pack.data(), 0);
    // System header (2.5.3.5): length 18, rate bound 25,200, audio bound 1, locked, video
    // bound 1; all video 232 KiB, all MPEG audio 4 KiB (scale 128), private 1 58 KiB,
    // private 2 2 KiB.
    const auto system =
        bytes({0,    0,    1,    0xBB, 0x00, 0x12, 0x80, 0xC4, 0xE1, 0x04, 0xE1, 0xFF,
               0xB9, 0xE0, 0xE8, 0xB8, 0xC0, 0x20, 0xBD, 0xE0, 0x3A, 0xBF, 0xE0, 0x02});
    EXPECT_EQ(std::vector<uint8_t>(pack.begin() + 14, pack.begin() + 38), system);
    EXPECT_EQ(std::vector<uint8_t>(pack.begin() + 38, pack.begin() + 44),
              bytes({0, 0, 1, 0xBF, 0x03, 0xD4}));
    EXPECT_EQ(std::vector<uint8_t>(pack.begin() + 1024, pack.begin() + 1030),
              bytes({0, 0, 1, 0xBF, 0x03, 0xFA}));
    for (size_t i = 44; i < 1024; ++i) ASSERT_EQ(pack[i], 0) << i;
    for (size_t i = 1030; i < tavrel::base::kSectorBytes; ++i) ASSERT_EQ(pack[i], 0) << i;
}

// 2.4.3.7: '10' and flags, header data length, PTS '0011' / DTS '0001' with markers, the PES
// extension with only the P-STD buffer flag, then '01', scale and size.
TEST(ProgramStream, PesHeaderFields) {
    struct Case {
        const char* what;
        PesHeader header;
        std::vector<uint8_t> expected;
    };
    PesHeader video;
    video.streamId = 0xE0;
    video.hasPts = video.hasDts = video.hasBufferSize = true;
    video.pts = 9000;
    video.dts = 6000;
    video.bufferSize = 232 * 1024;
    video.packetLength = 2028;
    PesHeader audio;
    audio.streamId = 0xC0;
    audio.hasPts = audio.hasBufferSize = true;
    audio.pts = 0x1FFFFFFFFLL;
    audio.bufferSize = 4096;
    audio.stuffing = 2;
    audio.packetLength = 100;
    PesHeader bare;
    bare.streamId = 0xBD;
    bare.packetLength = 2028;
    const Case cases[] = {
        {"video with PTS, DTS and buffer", video,
         bytes({0,    0,    1,    0xE0, 0x07, 0xEC, 0x80, 0xC1, 0x0D, 0x31, 0x00,
                0x01, 0x46, 0x51, 0x11, 0x00, 0x01, 0x2E, 0xE1, 0x1E, 0x60, 0xE8})},
        {"audio with a 33-bit PTS, 128-byte buffer units and stuffing", audio,
         bytes({0, 0, 1, 0xC0, 0x00, 0x64, 0x80, 0x81, 0x0A, 0x2F, 0xFF, 0xFF, 0xFF, 0xFF, 0x1E,
                0x40, 0x20, 0xFF, 0xFF})},
        {"no optional fields", bare, bytes({0, 0, 1, 0xBD, 0x07, 0xEC, 0x80, 0x00, 0x00})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<uint8_t> out(64, 0x55);
        size_t size = writePesHeader(out.data(), c.header);
        EXPECT_EQ(size, pesHeaderSize(c.header));
        out.resize(size);
        EXPECT_EQ(out, c.expected);
    }
}

TEST(ProgramStream, PaddingPacketFillsExactly) {
    std::vector<uint8_t> out(10, 0x55);
    writePaddingPacket(out.data(), 8);
    EXPECT_EQ(out, bytes({0, 0, 1, 0xBE, 0x00, 0x02, 0xFF, 0xFF, 0x55, 0x55}));
}
