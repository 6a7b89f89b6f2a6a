// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Targa decoder: colour-mapped (8-bit palette), greyscale (8-bit grey palette) and true colour
// (15/16/24/32 bits, made 24-bit), raw or run-length; an alpha channel becomes the opacity plane.
// Input is the file's whole content, untrusted; on failure lastError says why.
#include <cstdint>
#include <span>

namespace tavrel::menu {

class Image;

bool decodeTga(std::span<const std::uint8_t> bytes, Image& image);

}  // namespace tavrel::menu
