// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Writes the DVD image to an .iso file. The bytes go to a file without a name in the target's
// folder, which gets its name only when every byte is written, so a failure, a cancel or a
// killed process leaves nothing at the path (or the old file there, untouched). An existing file
// at the path is replaced only when the caller says so. Nothing throws but std::bad_alloc.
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
