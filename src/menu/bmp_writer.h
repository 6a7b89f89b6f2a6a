// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The BMP file writer: a 14-byte file header, the picture's 40-byte information header, its
// palette and its pixel rows, all little-endian. Works in memory; the image keeps ownership.
#include <cstdint>
#include <vector>

namespace tavrel::menu {

class Image;

// The whole file. Empty for an empty picture.
std::vector<std::uint8_t> encodeBmpFile(const Image& image);

}  // namespace tavrel::menu
