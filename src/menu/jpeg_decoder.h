// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// JPEG decoder over libjpeg (the version 62 interface): colour pictures become 24-bit, greyscale
// ones 8-bit with a grey palette, CMYK is converted. Input is the file's whole content,
// untrusted; a truncated or corrupt stream fails with lastError set. With largerSideAtLeast
// above 0 the picture may come back reduced by libjpeg's DCT scaling (by 2, 4 or 8), never so
// far that its larger side falls below that: what a thumbnail needs, at a fraction of the cost.
#include <cstdint>
#include <span>

namespace tavrel::menu {

class Image;

bool decodeJpeg(std::span<const std::uint8_t> bytes, Image& image, int largerSideAtLeast = 0);

}  // namespace tavrel::menu
