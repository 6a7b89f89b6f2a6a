// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Turns a menu or song page (a 24-bit BMP file or a picture in memory) into the MPEG-2 still that
// the multiplexer puts on the disc: 720x480 at 30000/1001 Hz (NTSC) or 720x576 at 25 Hz (PAL), Main
// Profile at Main Level, 4:3 or 16:9 (the page shape), one closed GOP holding one I picture, VBV
// buffer 224 KiB, then a sequence end code. A page of another size is scaled to fit. Nothing here
// throws.
#include <cstdint>
#include <string>
#include <vector>

#include "base/disc_format.h"

namespace tavrel::media {

using base::PageShape;
using base::TvMode;

struct StillResult {
    bool ok = false;
    int quantiser = 0;  // quantiser_scale_code of the picture (linear: step 2 x code)
    size_t bytes = 0;   // size of the elementary stream written
    std::string error;  // "path: reason" when not ok
};

// A picture in memory: rows top-down, 3 bytes per pixel in blue, green, red order.
struct BgrPicture {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> pixels;  // width * 3 bytes per row, no padding
};

StillResult encodeStill(const std::string& bmpPath, const std::string& m2vPath, TvMode mode,
                        PageShape shape = PageShape::Standard);
// The same for a picture already in memory; errors name the still's path.
StillResult encodeStill(const BgrPicture& picture, const std::string& m2vPath, TvMode mode,
                        PageShape shape = PageShape::Standard);

// Reads an uncompressed 24- or 32-bit BMP (bottom-up or top-down). False with a reason when the
// file is not one, is cut short, or declares more than 64 megapixels.
bool readBmp(const std::string& path, BgrPicture& picture, std::string* error);

// The still's bytes for a picture; empty with error set on failure.
std::vector<uint8_t> encodeStillPicture(const BgrPicture& picture, TvMode mode,
                                        int* quantiser = nullptr, std::string* error = nullptr,
                                        PageShape shape = PageShape::Standard);

}  // namespace tavrel::media
