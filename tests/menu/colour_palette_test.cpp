// SPDX-License-Identifier: GPL-3.0-or-later
#include "menu/colour_palette.h"

#include <gtest/gtest.h>

#include <set>

#include "menu/image.h"

namespace tavrel::menu {
namespace {

// From column 1 on, green follows (column - 1) % 6, blue row % 6, and red (column - 1) / 6 plus 3
// in the lower six rows, in steps of 51. Cell 9,7 has red 1 + 3 = 4, green 2, blue 1: 204, 102,
// 51.
TEST(ColourPalette, GridHoldsTheGreyRampAndTheSixLevelColours) {
    struct Case {
        int column, row;
        int red, green, blue;
    };
    const Case cases[] = {
        {0, 0, 255, 255, 255},   {0, 4, 163, 163, 163},  {0, 10, 23, 23, 23}, {0, 11, 0, 0, 0},
        {1, 0, 0, 0, 0},         {6, 0, 0, 255, 0},      {1, 5, 0, 0, 255},   {7, 0, 51, 0, 0},
        {13, 3, 102, 0, 153},    {18, 5, 102, 255, 255}, {1, 6, 153, 0, 0},   {9, 7, 204, 102, 51},
        {18, 11, 255, 255, 255}, {13, 6, 255, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.column << "," << c.row);
        EXPECT_EQ(paletteCellColour(c.column, c.row),
                  colourRef(std::uint8_t(c.red), std::uint8_t(c.green), std::uint8_t(c.blue)));
    }
    // 216 is 6 * 6 * 6, so this size is reached only if no colour of the cube is missing.
    std::set<std::uint32_t> colours;
    for (int column = 1; column < kPaletteColumns; ++column)
        for (int row = 0; row < kPaletteRows; ++row) colours.insert(paletteCellColour(column, row));
    EXPECT_EQ(colours.size(), 216u);
}

// Cells repeat every 10 pixels, 9 of square and 1 of line: pixel 8 ends cell 0, 9 is line, 10
// starts cell 1.
TEST(ColourPalette, PixelsOnSquaresGiveTheirCellAndLinesGiveNothing) {
    EXPECT_EQ(paletteColourAt(0, 0), paletteCellColour(0, 0));
    EXPECT_EQ(paletteColourAt(8, 8), paletteCellColour(0, 0));
    EXPECT_EQ(paletteColourAt(10, 10), paletteCellColour(1, 1));
    EXPECT_EQ(paletteColourAt(188, 118), paletteCellColour(18, 11));
    for (auto [x, y] :
         {std::pair{9, 0}, {0, 9}, {179, 5}, {5, 119}, {189, 5}, {190, 5}, {5, 120}, {-1, 0}})
        EXPECT_FALSE(paletteColourAt(x, y)) << x << "," << y;
}

TEST(ColourPalette, ColourTextIsRedGreenBlueInHex) {
    EXPECT_EQ(paletteColourText(colourRef(255, 0, 0)), "#FF0000");
    EXPECT_EQ(paletteColourText(colourRef(0, 0, 255)), "#0000FF");
    EXPECT_EQ(paletteColourText(paletteCellColour(0, 4)), "#A3A3A3");
    // The low byte is red and the top byte is ignored: 0x56, 0x34, 0x12.
    EXPECT_EQ(paletteColourText(0xFF123456), "#563412");
}

TEST(ColourPalette, PopupStaysOnTheScreen) {
    struct Case {
        const char* name;
        int left, bottom, screenWidth, screenHeight;
        ScreenPoint at;
    };
    // The popup is 191 wide and starts one pixel above the given bottom. In the exact fit 833 +
    // 191 = 1024, so it isn't moved.
    const Case cases[] = {
        {"below the button", 100, 200, 1024, 768, {100, 199}},
        {"moved left at the right edge", 900, 200, 1024, 768, {1024 - 191, 199}},
        {"never left of 0", 50, 200, 150, 768, {0, 199}},
        {"above at the bottom edge", 100, 700, 1024, 768, {100, 549}},
        {"fits exactly", 833, 619, 1024, 768, {833, 618}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(palettePlacement(c.left, c.bottom, c.screenWidth, c.screenHeight), c.at);
    }
}

}  // namespace
}  // namespace tavrel::menu
