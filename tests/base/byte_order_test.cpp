// SPDX-License-Identifier: GPL-3.0-or-later
#include "base/byte_order.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>

namespace tavrel::base {
namespace {

// Checks the 16-bit and 32-bit readers and writers of both byte orders against one four-byte
// pattern, so that expected values can be read off the bytes.
TEST(ByteOrder, ReadsAndWritesBothOrders) {
    const std::uint8_t bytes[4] = {0x12, 0x34, 0x56, 0x78};
    EXPECT_EQ(readBe16(bytes), 0x1234u);
    EXPECT_EQ(readBe32(bytes), 0x12345678u);
    EXPECT_EQ(readLe16(bytes), 0x3412u);
    EXPECT_EQ(readLe32(bytes), 0x78563412u);
    std::uint8_t out[4] = {};
    writeBe32(out, 0x12345678);
    EXPECT_TRUE(std::equal(out, out + 4, bytes));
    writeLe32(out, 0x78563412);
    EXPECT_TRUE(std::equal(out, out + 4, bytes));
    writeBe16(out, 0xABCD1234);  // cut to 16 bits
    EXPECT_EQ(out[0], 0x12);
    EXPECT_EQ(out[1], 0x34);
    // The low byte goes first, so 0x78 replaces the 0x12 in out[0].
    writeLe16(out, 0x5678);
    EXPECT_EQ(out[0], 0x78);
    EXPECT_EQ(out[1], 0x56);
}

}  // namespace
}  // namespace tavrel::base
