// SPDX-License-Identifier: GPL-3.0-or-later
#include "menu/colour_palette.h"

#include <algorithm>
#include <cstdio>

#include "menu/image.h"

namespace tavrel::menu {

namespace {

// One grey per grid row, from white at the top to black at the bottom.
constexpr std::uint8_t kGreyRamp[kPaletteRows] = {255, 232, 209, 186, 163, 140,
                                                  117, 94,  71,  48,  23,  0};

}  // namespace

std::uint32_t paletteCellColour(int column, int row) {
    if (column == 0) return colourRef(kGreyRamp[row], kGreyRamp[row], kGreyRamp[row]);
    // Three groups of six columns; the lower half of the grid repeats them with red 153..255.
    const int group = (column - 1) / 6;
    // Column 8, row 7 lies in group 1 of the lower half: red 51 * (1 + 3) = 204, green 51 * 1 =
    // 51, blue 51 * 1 = 51.
    const int red = 51 * (group + (row >= 6 ? 3 : 0));
    const int green = 51 * ((column - 1) % 6);
    const int blue = 51 * (row % 6);
    return colourRef(std::uint8_t(red), std::uint8_t(green), std::uint8_t(blue));
}

std::optional<std::uint32_t> paletteColourAt(int x, int y) {
    if (x < 0 || y < 0 || x >= kPaletteColumns * kPaletteCell || y >= kPaletteGridBottom)
        return std::nullopt;
    // The last pixel of a cell in either direction is the line: x = 9 gives nothing, x = 10 is
    // already column 1.
    if (x % kPaletteCell == kPaletteCell - 1 || y % kPaletteCell == kPaletteCell - 1)
        return std::nullopt;
    return paletteCellColour(x / kPaletteCell, y / kPaletteCell);
}

std::string paletteColourText(std::uint32_t colour) {
    // Seven characters and the closing zero.
    char text[8];
    std::snprintf(text, sizeof text, "#%02X%02X%02X", unsigned(colour & 0xFF),
                  unsigned(colour >> 8 & 0xFF), unsigned(colour >> 16 & 0xFF));
    return text;
}

ScreenPoint palettePlacement(int buttonLeft, int buttonBottom, int screenWidth, int screenHeight) {
    ScreenPoint at{buttonLeft, buttonBottom - 1};
    // The right edge is handled first and 0 second, so on a screen narrower than the popup the
    // left edge stays visible.
    if (at.x + kPaletteWidth > screenWidth) at.x = screenWidth - kPaletteWidth;
    at.x = std::max(at.x, 0);
    if (at.y + kPaletteHeight > screenHeight) at.y = buttonBottom - 151;
    return at;
}

}  // namespace tavrel::menu
