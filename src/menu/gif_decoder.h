// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// GIF decoder over giflib: the first picture of the file on its logical screen, as an 8-bit
// palette picture, with the transparent index (and its colour) when the file declares one.
// Input is the file's whole content, untrusted; on failure lastError says why.
#include <cstdint>
#include <span>

namespace tavrel::menu {

class Image;

bool decodeGif(std::span<const std::uint8_t> bytes, Image& image);

}  // namespace tavrel::menu
