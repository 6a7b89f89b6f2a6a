// SPDX-License-Identifier: GPL-3.0-or-later
#include "mpeg/time_stamps.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>

namespace tavrel::mpeg {
namespace {

using Bytes5 = std::array<std::uint8_t, 5>;

// 13818-1 2.4.3.7: prefix (4 bits), t[32..30], marker, t[29..15], marker, t[14..0], marker.
TEST(TimeStamps, PtsFieldsCarryPrefixMarkersAndThe33Bits) {
    const struct {
        unsigned prefix;
        std::int64_t ticks;
        Bytes5 bytes;
    } cases[] = {
        {2, 0, {0x21, 0x00, 0x01, 0x00, 0x01}},
        // 90000 = 0b1'0101'1111'1001'0000: t[29..15] = 2, t[14..7] = 0xBF, t[6..0] = 0x10.
        {2, 90000, {0x21, 0x00, 0x05, 0xBF, 0x21}},
        {3, 0x1FFFFFFFF, {0x3F, 0xFF, 0xFF, 0xFF, 0xFF}},
        {1, (std::int64_t(1) << 33) + 90000, {0x11, 0x00, 0x05, 0xBF, 0x21}},  // wraps
        {1, -1, {0x1F, 0xFF, 0xFF, 0xFF, 0xFF}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.ticks);
        Bytes5 field{};
        writeTimeStamp(field.data(), c.prefix, c.ticks);
        EXPECT_EQ(field, c.bytes);
        EXPECT_EQ(readTimeStamp(field.data()), c.ticks & (kTimeStampWrap - 1));
    }
}

// 13818-1 2.5.3.3, bytes 4..9 of a pack header: '01', SCR[32..30], marker, SCR[29..28] |
// SCR[27..20] | SCR[19..15], marker, SCR[14..13] | SCR[12..5] | SCR[4..0], marker, ext[8..7] |
// ext[6..0], marker.
TEST(TimeStamps, ScrHoldsBaseAndExtension) {
    std::array<std::uint8_t, 14> pack{};
    // One second and 299 units: base 90000, extension 299 = 0b10'0101011.
    writeScr(pack.data(), 27000000 + 299);
    const std::array<std::uint8_t, 6> second = {0x44, 0x00, 0x16, 0xFC, 0x86, 0x57};
    EXPECT_TRUE(std::equal(second.begin(), second.end(), pack.begin() + 4));
    EXPECT_EQ(readScrBase(pack.data()), 90000);

    // Re-timing the base leaves the extension as it was.
    writeScrBase(pack.data(), 0);
    const std::array<std::uint8_t, 6> zero = {0x44, 0x00, 0x04, 0x00, 0x06, 0x57};
    EXPECT_TRUE(std::equal(zero.begin(), zero.end(), pack.begin() + 4));
    EXPECT_EQ(readScrBase(pack.data()), 0);

    writeScrBase(pack.data(), kTimeStampWrap - 1);
    EXPECT_EQ(readScrBase(pack.data()), kTimeStampWrap - 1);
}

}  // namespace
}  // namespace tavrel::mpeg
