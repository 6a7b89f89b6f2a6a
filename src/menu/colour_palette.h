// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The colour palette popup's values: its 19 x 12 grid of 10-pixel cells (a grey ramp in column
// 0, the 216 colours of six levels per channel in columns 1-18), the colour text "#RRGGBB" and
// where the 191 x 150 popup goes beside its button. Colours are 0x00BBGGRR; positions in screen
// or popup pixels. Nothing here throws.
#include <cstdint>
#include <optional>
#include <string>

namespace tavrel::menu {

inline constexpr int kPaletteWidth = 191;
inline constexpr int kPaletteHeight = 150;
inline constexpr int kPaletteColumns = 19;
inline constexpr int kPaletteRows = 12;
inline constexpr int kPaletteCell = 10;  // a 9 x 9 square and a 1-pixel line
inline constexpr int kPaletteGridBottom = kPaletteRows * kPaletteCell;  // the strip below: 120..150

// The colour of a grid cell; column and row must lie in the grid.
std::uint32_t paletteCellColour(int column, int row);

// The colour under a popup pixel when it lies on a cell's square, nothing on the lines between
// squares and outside the grid.
std::optional<std::uint32_t> paletteColourAt(int x, int y);

// "#" and the red, green and blue bytes in two upper-case hex digits each.
std::string paletteColourText(std::uint32_t colour);

struct ScreenPoint {
    int x = 0;
    int y = 0;
    friend bool operator==(const ScreenPoint&, const ScreenPoint&) = default;
};

// The popup's top-left corner for a button whose left edge is buttonLeft and whose bottom edge
// (exclusive) is buttonBottom: below the button, moved left to stay on the screen (never left
// of 0), and above it when it would pass the screen's bottom.
ScreenPoint palettePlacement(int buttonLeft, int buttonBottom, int screenWidth, int screenHeight);

}  // namespace tavrel::menu
