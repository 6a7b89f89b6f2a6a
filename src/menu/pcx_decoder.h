// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// PCX decoder (run-length encoded, version 0-5): 1-bit, 2-bit, 4-bit and 16-colour four-plane
// pictures as 4-bit, 8-bit with a 256-colour or grey palette, 3-plane 24-bit, and 4-plane 32-bit
// pictures as 24-bit with an opacity plane. Input is the file's whole content, untrusted.
#include <cstdint>
#include <span>

namespace tavrel::menu {

class Image;

bool decodePcx(std::span<const std::uint8_t> bytes, Image& image);

}  // namespace tavrel::menu
