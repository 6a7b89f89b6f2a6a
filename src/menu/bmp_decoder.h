// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Windows bitmap decoder: 12-byte and 40-byte-or-longer headers; uncompressed 1/2/4/8/24 bits,
// run-length 4 and 8 bits, 16 and 32 bits with or without bit-field masks (made 24-bit). Input
// is the file's whole content, untrusted; on failure lastError says why.
#include <cstddef>
#include <cstdint>
#include <span>

namespace tavrel::menu {

class Image;

bool decodeBmp(std::span<const std::uint8_t> bytes, Image& image);

// A device-independent bitmap as icons store it: the information header at the start of dib,
// palette and pixels after it, height doubled, then the 1-bit mask. The image gets an opacity
// plane from the alpha bytes of a 32-bit bitmap that has any, else from the mask.
bool decodeIconDib(std::span<const std::uint8_t> dib, Image& image);

}  // namespace tavrel::menu
