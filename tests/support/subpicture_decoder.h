// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// FFmpeg's program-stream reader and DVD sub-picture decoder as a judge of sub-pictures: the
// pixel values (0..3) of every unit in a file (or of one unit), placed on a 720-pixel-wide page.
#include <cstdint>
#include <string>
#include <vector>

namespace tavrel::testing {

inline constexpr int kPageWidth = 720;

// The whole page as FFmpeg decodes it: one pixel value per byte, 255 where no rectangle of the
// decoded subtitle covers the page.
struct DecodedPage {
    std::string error;
    int packets = 0;
    std::vector<std::uint8_t> pixels;
    int rectX = 0, rectY = 0, rectWidth = 0, rectHeight = 0;
};

// Demuxes the file with FFmpeg's MPEG program-stream reader and decodes every sub-picture packet
// of the stream with that substream number with its DVD sub-picture decoder; later units
// overwrite earlier ones.
DecodedPage decodeSubpictures(const std::string& path, int pageHeight, int substream = 0x20);

// The same for one whole unit, straight to the decoder.
DecodedPage decodeSubpictureUnit(const std::vector<std::uint8_t>& unit, int pageHeight);

}  // namespace tavrel::testing
