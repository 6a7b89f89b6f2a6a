// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Decoder of one picture format into an Image. Input is the file's whole content, untrusted;
// on failure the image is left in an unspecified state and lastError says why.
#include <cstdint>
#include <span>

namespace tavrel::menu {

class Image;

bool decodeIco(std::span<const std::uint8_t> bytes, Image& image);

}  // namespace tavrel::menu
