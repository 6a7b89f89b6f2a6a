// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Field writers for the image's tables: UDF is little-endian (ECMA-167 1/7.1), ISO 9660 records
// many numbers in both byte orders (ECMA-119 7.2, 7.3). The caller keeps every write inside its
// buffer. Nothing here throws.
#include <cstdint>
#include <cstring>
#include <string_view>

#include "base/byte_order.h"
#include "base/disc_layout.h"

namespace tavrel::burn {

using base::writeBe16;
using base::writeBe32;
using base::writeLe16;
using base::writeLe32;

inline void writeLe64(std::uint8_t* p, std::uint64_t v) {
    writeLe32(p, static_cast<std::uint32_t>(v));
    writeLe32(p + 4, static_cast<std::uint32_t>(v >> 32));
}
// ECMA-119 7.2.3 and 7.3.3: little-endian, then big-endian.
inline void putBoth16(std::uint8_t* p, std::uint32_t v) {
    writeLe16(p, v);
    writeBe16(p + 2, v);
}
inline void putBoth32(std::uint8_t* p, std::uint32_t v) {
    writeLe32(p, v);
    writeBe32(p + 4, v);
}
inline void putText(std::uint8_t* p, std::string_view text) {
    std::memcpy(p, text.data(), text.size());
}
// Text padded with blanks to width, as ECMA-119's a- and d-character fields are.
inline void putPadded(std::uint8_t* p, std::string_view text, std::size_t width) {
    std::memset(p, ' ', width);
    std::memcpy(p, text.data(), text.size() < width ? text.size() : width);
}

}  // namespace tavrel::burn
