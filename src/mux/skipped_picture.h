// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A coded P picture whose every macroblock repeats the picture before it (ISO/IEC 13818-2 and
// 11172-2: forward prediction with zero motion, no coefficients, the macroblocks between the
// first and last of each row skipped). A still ends with such pictures so that players which
// pass a picture on only when the next start code arrives still show the page at once.
// Throws nothing.
#include <cstdint>
#include <vector>

namespace tavrel::mux {

struct SkippedPictureFormat {
    int width = 0;   // luma samples, from the sequence header
    int height = 0;
    bool mpeg2 = true;                // a sequence extension follows the sequence header
    bool progressiveSequence = true;  // MPEG-2 only
};

// Picture header, picture coding extension (MPEG-2) and one slice per macroblock row.
std::vector<uint8_t> skippedPicture(const SkippedPictureFormat& format, int temporalReference);

}  // namespace tavrel::mux
