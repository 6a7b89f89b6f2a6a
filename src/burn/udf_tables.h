// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The UDF 1.02 side of the image (ECMA-167 2nd edition, OSTA UDF 1.02): the volume recognition
// sequence, both volume descriptor sequences, the closed integrity descriptor, the anchors, and
// in the partition the file set, the three directories and one file entry per file. Writes into
// the caller's image buffer at the sectors the layout gives; nothing throws.
#include <cstdint>
#include <string_view>

#include "burn/image_layout.h"
#include "burn/volume_identity.h"

namespace tavrel::burn {

// Fills the UDF tables among the first layout.dataStart sectors of image.
void writeUdfTables(const ImageLayout& layout, const VolumeIdentity& volume, std::uint8_t* image);

// One anchor volume descriptor pointer at sector (256, and the image's last sector).
void writeUdfAnchor(std::uint32_t sector, std::uint8_t* out);

// CRC-ITU-T (x^16 + x^12 + x^5 + 1, initial value 0) of ECMA-167 1/7.2.6.
std::uint16_t udfCrc(const std::uint8_t* bytes, std::size_t count);

// An OSTA CS0 d-string of fieldBytes (ECMA-167 1/7.2.12, UDF 2.1.1): 8-bit characters when
// every one is below 256, else 16-bit; the last byte holds the length used. Characters that do
// not fit are left out at the end.
void putDString(std::uint8_t* field, std::size_t fieldBytes, std::string_view utf8);

}  // namespace tavrel::burn
