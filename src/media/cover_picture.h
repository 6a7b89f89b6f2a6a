// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Album covers for the pages: the picture embedded in an audio file (FFmpeg's attached
// picture) and JPEG or PNG pictures decoded by FFmpeg, cropped to the page's shape and scaled to
// fill it without distortion. Pictures are outside input: sizes are bounded and a failure says
// why. Nothing here throws.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "media/still_encoder.h"

namespace tavrel::media {

// Longest picture file or embedded picture read, in bytes.
inline constexpr std::size_t kMaxCoverBytes = 32u << 20;

struct CoverBytes {
    std::vector<uint8_t> bytes;  // empty when the file has no embedded picture
    std::string error;           // why the file could not be read (empty when it simply has none)
};

// The attached picture of the audio file at path.
CoverBytes embeddedCover(const std::string& path);

// Decodes a JPEG or PNG picture (told by its first bytes) of at most maxPixels pixels, crops
// its middle to the aspect displayAspect (width / height as shown) and scales that to width x
// height. Nothing with error set when the bytes are no such picture, are damaged or too large.
std::optional<BgrPicture> decodeCoverToFill(std::span<const uint8_t> bytes, int width, int height,
                                            double displayAspect, std::int64_t maxPixels,
                                            std::string& error);

}  // namespace tavrel::media
