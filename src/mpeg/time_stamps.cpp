// SPDX-License-Identifier: GPL-3.0-or-later
#include "mpeg/time_stamps.h"

namespace tavrel::mpeg {

// 13818-1 2.5.3.3: '01', base[32..30], marker, base[29..15], marker, base[14..0], marker,
// extension (9 bits), marker.
std::int64_t readScrBase(const std::uint8_t* p) {
    // The masks skip the marker at bit 2 of p[4] and p[6]; the shift in p[8] drops its marker and
    // the extension's top bits.
    return (std::int64_t(p[4] & 0x38) << 27) | (std::int64_t(p[4] & 0x03) << 28) |
           (std::int64_t(p[5]) << 20) | (std::int64_t(p[6] & 0xF8) << 12) |
           (std::int64_t(p[6] & 0x03) << 13) | (std::int64_t(p[7]) << 5) | (p[8] >> 3);
}

void writeScrBase(std::uint8_t* p, std::int64_t base) {
    // The wrap is a power of two, so the mask is the modulo, and a base of -1 becomes 2^33 - 1.
    const auto b = static_cast<std::uint64_t>(base) & (kTimeStampWrap - 1);
    p[4] = static_cast<std::uint8_t>(0x44 | ((b >> 27) & 0x38) | ((b >> 28) & 0x03));
    p[5] = static_cast<std::uint8_t>(b >> 20);
    p[6] = static_cast<std::uint8_t>(0x04 | ((b >> 12) & 0xF8) | ((b >> 13) & 0x03));
    p[7] = static_cast<std::uint8_t>(b >> 5);
    // The low two bits of p[8] belong to the extension and are carried over from what the buffer
    // held.
    p[8] = static_cast<std::uint8_t>(((b & 0x1F) << 3) | 0x04 | (p[8] & 0x03));
}

void writeScr(std::uint8_t* p, std::int64_t clock) {
    // One 90 kHz tick is 300 clock units: clock 1000 gives base 3 and extension 100.
    const auto extension = static_cast<std::uint32_t>(clock % 300);
    // Must come before writeScrBase, which keeps these two bits and fills in the rest of p[8].
    p[8] = static_cast<std::uint8_t>((extension >> 7) & 0x03);
    p[9] = static_cast<std::uint8_t>(0x01 | (extension << 1));
    writeScrBase(p, clock / 300);
}

// 13818-1 2.4.3.7: prefix, time[32..30], marker, time[29..15], marker, time[14..0], marker.
std::int64_t readTimeStamp(const std::uint8_t* p) {
    return (std::int64_t(p[0] & 0x0E) << 29) | (std::int64_t(p[1]) << 22) |
           (std::int64_t(p[2] & 0xFE) << 14) | (std::int64_t(p[3]) << 7) | (p[4] >> 1);
}

void writeTimeStamp(std::uint8_t* p, unsigned prefix, std::int64_t ticks) {
    const auto t = static_cast<std::uint64_t>(ticks) & (kTimeStampWrap - 1);
    // Prefix 2 with 90000 ticks (one second) gives the bytes 21 00 05 BF 21.
    p[0] = static_cast<std::uint8_t>((prefix << 4) | ((t >> 29) & 0x0E) | 0x01);
    p[1] = static_cast<std::uint8_t>(t >> 22);
    p[2] = static_cast<std::uint8_t>(((t >> 14) & 0xFE) | 0x01);
    p[3] = static_cast<std::uint8_t>(t >> 7);
    p[4] = static_cast<std::uint8_t>(((t << 1) & 0xFE) | 0x01);
}

}  // namespace tavrel::mpeg
