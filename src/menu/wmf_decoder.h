// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Windows metafile decoder over libwmf: a placeable or plain WMF is played into a 24-bit
// picture of its size at 96 dots per inch (at most 4000 pixels a side, aspect kept) on magenta,
// which becomes the transparent colour. Enhanced metafiles fail with a clear lastError.
// Input is the file's whole content, untrusted.
#include <cstdint>
#include <span>

namespace tavrel::menu {

class Image;

bool decodeWmf(std::span<const std::uint8_t> bytes, Image& image);

}  // namespace tavrel::menu
