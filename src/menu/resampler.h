// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Resampling of 32-bit pixels (blue, green, red, 0 in one little-endian word): the two-pass
// bilinear resampler used for drawing, and the area-averaging and bilinear reductions used to
// resample a picture in place. Sizes in pixels; rows top-down; buffers are the caller's.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace tavrel::menu {

// Which input positions feed one output position, and with what weight.
struct Contribution {
    int left = 0;                // first input position
    std::vector<float> weights;  // for left, left + 1, ...
};

// One axis of the two-pass resampler: dst output positions from src input positions.
std::vector<Contribution> buildContributions(int dst, int src);

// Two-pass bilinear resampling (vertical pass first, single precision, ties to even).
// destination holds dw x dh pixels. Sizes must be positive.
void resampleBilinear(const std::uint32_t* source, int sw, int sh, std::uint32_t* destination,
                      int dw, int dh);

// The same over 24-bit rows (blue, green, red bytes): row y of the source, counted from the top,
// starts at rows + y * rowStep (rowStep is negative for bottom-up storage). The result is
// identical to converting the rows to 32-bit pixels first.
void resampleBilinear24(const std::uint8_t* rows, std::ptrdiff_t rowStep, int sw, int sh,
                        std::uint32_t* destination, int dw, int dh);

// Average of the covered input pixels, edge coverage in thousandths; for nw <= sw, nh <= sh.
void resampleAreaAverage(const std::uint32_t* source, int sw, int sh, std::uint32_t* destination,
                         int nw, int nh);

// Interpolates each output pixel from the four input pixels around (x*sw/nw, y*sh/nh),
// channels truncated.
void resampleFourPoint(const std::uint32_t* source, int sw, int sh, std::uint32_t* destination,
                       int nw, int nh);

}  // namespace tavrel::menu
