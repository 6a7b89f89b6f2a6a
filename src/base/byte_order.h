// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Multi-byte fields at a place in a buffer the caller has bounds-checked: big-endian as MPEG
// streams and DVD tables store them, little-endian as WAV and BMP files do. Values are unsigned
// and cut to the field's width when written. Nothing here throws.
#include <cstdint>

namespace tavrel::base {

inline std::uint32_t readBe16(const std::uint8_t* p) {
    return static_cast<std::uint32_t>(p[0]) << 8 | p[1];
}
inline std::uint32_t readBe32(const std::uint8_t* p) {
    return static_cast<std::uint32_t>(p[0]) << 24 | static_cast<std::uint32_t>(p[1]) << 16 |
           static_cast<std::uint32_t>(p[2]) << 8 | p[3];
}
inline void writeBe16(std::uint8_t* p, std::uint32_t value) {
    p[0] = static_cast<std::uint8_t>(value >> 8);
    p[1] = static_cast<std::uint8_t>(value);
}
inline void writeBe32(std::uint8_t* p, std::uint32_t value) {
    writeBe16(p, value >> 16);
    writeBe16(p + 2, value);
}

inline std::uint32_t readLe16(const std::uint8_t* p) {
    return p[0] | static_cast<std::uint32_t>(p[1]) << 8;
}
inline std::uint32_t readLe32(const std::uint8_t* p) { return readLe16(p) | readLe16(p + 2) << 16; }
inline void writeLe16(std::uint8_t* p, std::uint32_t value) {
    p[0] = static_cast<std::uint8_t>(value);
    p[1] = static_cast<std::uint8_t>(value >> 8);
}
inline void writeLe32(std::uint8_t* p, std::uint32_t value) {
    writeLe16(p, value);
    writeLe16(p + 2, value >> 16);
}

}  // namespace tavrel::base
