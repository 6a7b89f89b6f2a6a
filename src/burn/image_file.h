// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Writes the DVD image to an .iso file through a ReplacementFile: a failure, a cancel, a killed
// process or a power cut leaves nothing at the path (or the old file there, untouched). An
// existing regular file at the path is replaced only when the caller says so; anything else
// there (a link, a FIFO, a device) never. Nothing throws but std::bad_alloc.
#include <cstdint>
#include <functional>
#include <string>

#include "burn/image_stream.h"

namespace tavrel::burn {

struct ImageWriteResult {
    bool written = false;
    bool cancelled = false;
    std::string message;  // why it was not written (empty when cancelled)
};

// Called after each piece with the bytes written so far and the total; returning false cancels.
using ImageProgress = std::function<bool(std::uint64_t written, std::uint64_t total)>;

ImageWriteResult writeImageFile(ImageStream& stream, const std::string& path, bool replace,
                                const ImageProgress& progress);

}  // namespace tavrel::burn
