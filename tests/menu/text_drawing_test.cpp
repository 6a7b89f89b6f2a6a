// SPDX-License-Identifier: GPL-3.0-or-later
#include "menu/text_drawing.h"

#include <gtest/gtest.h>

#include <QFontInfo>
#include <QFontMetrics>
#include <cstdint>
#include <string>
#include <vector>

namespace tavrel::menu {
namespace {

// Checks text rendering by its results: a FontDescription becomes a QFont through toQFont, or a
// TextFont that measures strings and draws them into 24-bit pages whose bytes are then read back.
// The fixture asserts a GUI application before each test because Qt fonts need one, and a failure
// there skips the test body. The expected families and pixel sizes depend on the installed fonts,
// with Liberation faces standing in for Arial and Times New Roman.
class TextDrawing : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(guiApplicationExists()); }
};

// A 24-bit page filled with one colour, stored bottom-up or top-down.
struct Page {
    // Rows are packed at width * 3 bytes with no padding. The view points into this object's own
    // vector, so resizing the vector, or using a copy's view after the original is gone, would
    // leave it dangling.
    Page(int width, int height, bool bottomUp, std::uint8_t fill = 0x11)
        : bytes(std::size_t(width) * 3 * height, fill) {
        view = {bytes.data(), width, height, width * 3, bottomUp};
    }
    // Coordinates count from the visible top-left in both row orders, because rowFromTop does the
    // flipping. Nothing checks the range here, so callers stay within the page.
    const std::uint8_t* at(int x, int y) const { return view.rowFromTop(y) + 3 * x; }
    std::vector<std::uint8_t> bytes;
    SurfaceView view;
};

// Only the height is set; face, weight and the rest keep FontDescription's defaults. A negative
// height gives the glyph size in pixels, a positive one the height of the whole cell.
FontDescription arial(int height) {
    FontDescription d;
    d.height = height;
    return d;
}

TEST_F(TextDrawing, FacesResolveThroughFontconfigAndFallBackToSansSerif) {
    // Asked at run time, since the family behind the generic name depends on the machine's font
    // configuration.
    const std::string sansSerif =
        QFontInfo(QFont(QStringLiteral("sans-serif"))).family().toStdString();
    struct Case {
        const char* face;
        std::uint8_t pitchAndFamily;
        std::string family;
    };
    // The unknown face is tried with both 34 and 18 to show that pitchAndFamily does not change
    // the fallback: 18, used above with a serif face, still gives sans-serif.
    const Case cases[] = {
        {"Arial", 34, "Liberation Sans"},           {"Times New Roman", 18, "Liberation Serif"},
        {"Liberation Mono", 49, "Liberation Mono"}, {"No Such Face At All", 34, sansSerif},
        {"No Such Face At All", 18, sansSerif},     {"", 34, sansSerif},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.face);
        FontDescription d;
        d.faceName = c.face;
        d.pitchAndFamily = c.pitchAndFamily;
        // QFontInfo reports the family actually matched, whereas QFont::family would only repeat
        // the requested name.
        EXPECT_EQ(QFontInfo(toQFont(d)).family().toStdString(), c.family);
    }
}

TEST_F(TextDrawing, DescriptionFieldsMapOntoTheFont) {
    struct Case {
        const char* name;
        FontDescription description;
        int pixelSize;
        int weight;
        bool italic, underline, strikeOut;
    };
    FontDescription bold = arial(-20);
    bold.weight = 700;
    FontDescription styled = arial(-30);
    styled.italic = styled.underline = styled.strikeOut = 1;
    FontDescription zeroWeight = arial(-12);
    zeroWeight.weight = 0;
    // A negative height maps to its magnitude, so -20 gives 20 pixels; 0 falls back to 16, and
    // -2000000000 is capped at 1000.
    const Case cases[] = {
        {"default", arial(-16), 16, 400, false, false, false},
        {"bold", bold, 20, 700, false, false, false},
        {"styled", styled, 30, 400, true, true, true},
        {"weight 0 is normal", zeroWeight, 12, 400, false, false, false},
        {"height 0", arial(0), 16, 400, false, false, false},
        {"absurd height", arial(-2000000000), 1000, 400, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QFont font = toQFont(c.description);
        const QFontInfo info(font);
        EXPECT_EQ(info.pixelSize(), c.pixelSize);
        EXPECT_EQ(info.weight(), c.weight);
        EXPECT_EQ(info.italic(), c.italic);
        EXPECT_EQ(font.underline(), c.underline);
        EXPECT_EQ(font.strikeOut(), c.strikeOut);
    }
}

TEST_F(TextDrawing, PositiveHeightIsTheWholeCell) {
    for (int cell : {12, 19, 40, 75}) {
        SCOPED_TRACE(cell);
        const TextSize size = TextFont(arial(cell)).measure("Hg");
        // The text may never be taller than the requested cell but may fall up to two pixels
        // short: a cell of 40 accepts 38, 39 or 40.
        EXPECT_LE(size.height, cell);
        EXPECT_GE(size.height, cell - 2);
    }
}

TEST_F(TextDrawing, MeasureGivesAdvanceAndAscentPlusDescent) {
    const TextFont font(arial(-16));
    const TextSize empty = font.measure("");
    EXPECT_EQ(empty.width, 0);
    const TextSize one = font.measure("menu");
    const TextSize two = font.measure("menumenu");
    EXPECT_GT(one.width, 20);
    EXPECT_EQ(two.width, 2 * one.width);  // hinted advances add up
    // The height belongs to the font, not the text, so even an empty string reports a full line.
    EXPECT_EQ(one.height, empty.height);
    // Liberation Sans at 16 pixels: ascent 15 and descent 4 would be DejaVu; this is 14 + 3.
    EXPECT_EQ(one.height, 17);
    // UTF-8 titles are measured as characters, not bytes.
    EXPECT_EQ(font.measure("\xC3\xA9").width, font.measure("\xC3\xA8").width);
}

TEST_F(TextDrawing, DrawsInTheColourInsideItsBoxOnATransparentBackground) {
    const TextFont font(arial(-40));
    const std::string text = "Album Menu";
    const TextSize size = font.measure(text);
    // 0x00BBGGRR: red 0x20, green 0xC0, blue 0xF0.
    const std::uint32_t colour = 0x00F0C020;
    for (bool bottomUp : {true, false}) {
        SCOPED_TRACE(bottomUp ? "bottom-up" : "top-down");
        Page page(400, 120, bottomUp);
        font.draw(page.view, 30, 20, text, colour);
        int exact = 0, changedOutside = 0, untouchedInside = 0;
        for (int y = 0; y < 120; ++y)
            for (int x = 0; x < 400; ++x) {
                const std::uint8_t* p = page.at(x, y);
                // The fill 0x11 differs from all three colour bytes, so a solidly painted pixel
                // always counts as changed.
                const bool changed = p[0] != 0x11 || p[1] != 0x11 || p[2] != 0x11;
                const bool inside =
                    x >= 30 && x < 30 + size.width && y >= 20 && y < 20 + size.height;
                if (changed && !inside) ++changedOutside;
                if (!changed && inside) ++untouchedInside;
                // Only fully covered pixels match; antialiased edges are blends of the colour and
                // the fill.
                if (p[0] == 0xF0 && p[1] == 0xC0 && p[2] == 0x20) ++exact;
            }
        EXPECT_EQ(changedOutside, 0);
        EXPECT_GT(exact, 200);  // solid glyph interiors carry the exact colour, B G R in memory
        EXPECT_GT(untouchedInside, size.width * size.height / 3);  // background shows through
    }
}

TEST_F(TextDrawing, BothRowOrdersShowTheSamePicture) {
    const TextFont font(arial(-24));
    Page up(200, 60, true), down(200, 60, false);
    font.draw(up.view, 5, 10, "previous", 0x0000FF);
    font.draw(down.view, 5, 10, "previous", 0x0000FF);
    // Both pages are compared by visible position, not by memory offset. ASSERT stops at the first
    // difference instead of reporting up to 12000 pixels.
    for (int y = 0; y < 60; ++y)
        for (int x = 0; x < 200; ++x)
            ASSERT_EQ(0, std::memcmp(up.at(x, y), down.at(x, y), 3)) << x << "," << y;
}

TEST_F(TextDrawing, UnderlineAndStrikeOutAddLinesAcrossTheText) {
    // A row whose run of text colour spans most of the width: only the lines give one.
    auto longestRun = [](const Page& page, int width, int height) {
        int best = 0;
        for (int y = 0; y < height; ++y) {
            int run = 0;
            for (int x = 0; x < width; ++x) {
                // Byte 2 is red, the channel that 0x0000FF sets. The threshold drops faint
                // antialiased edges, and any darker pixel restarts the run.
                run = page.at(x, y)[2] > 0x80 ? run + 1 : 0;
                best = std::max(best, run);
            }
        }
        return best;
    };
    FontDescription plain = arial(-30);
    FontDescription underlined = plain;
    underlined.underline = 1;
    FontDescription struck = plain;
    struck.strikeOut = 1;
    // Narrow letters with spaces between them keep the glyphs' own runs short, under a third of
    // the width, so a longer run can only come from a line.
    const std::string text = "i i i i";
    const int width = TextFont(plain).measure(text).width;
    for (const FontDescription* d : {&plain, &underlined, &struck}) {
        Page page(200, 60, true, 0);
        TextFont(*d).draw(page.view, 10, 10, text, 0x0000FF);
        const int run = longestRun(page, 200, 60);
        if (d == &plain)
            EXPECT_LT(run, width / 3);
        else
            EXPECT_GT(run, width * 3 / 4);
    }
}

TEST_F(TextDrawing, TextOutsideThePageIsClipped) {
    const TextFont huge(arial(-700));
    Page page(720, 480, true, 0);
    // The three huge draws overlap the page from its top left, leave at most a 20 x 10 corner at
    // the bottom right, and miss the page entirely.
    huge.draw(page.view, -300, -200, "Wide title", 0xFFFFFF);
    huge.draw(page.view, 700, 470, "Wide title", 0xFFFFFF);
    huge.draw(page.view, -100000, 100000, "far away", 0xFFFFFF);
    const TextFont small(arial(-16));
    Page tiny(4, 4, false, 0);
    small.draw(tiny.view, 0, 0, "W", 0xFFFFFF);
    small.draw(SurfaceView{}, 0, 0, "W", 0xFFFFFF);
    FontDescription absurd = arial(2000000000);
    absurd.width = 2000000000;
    absurd.weight = 2000000000;
    absurd.escapement = -2000000000;
    TextFont(absurd).draw(page.view, 0, 0, "x", 0xFFFFFF);
    // No pixels are compared: the test passes once every draw has returned.
    SUCCEED();
}

TEST_F(TextDrawing, EscapementTurnsTheTextCounterClockwise) {
    FontDescription turned = arial(-30);
    turned.escapement = 900;  // 90 degrees: the text runs upwards from its start
    Page page(100, 300, true, 0);
    TextFont(turned).draw(page.view, 50, 250, "previous", 0x0000FF);
    // The bounds start inverted, so if nothing is drawn minY stays 300 and the check against 150
    // fails.
    int minY = 300, maxY = -1, minX = 100, maxX = -1;
    for (int y = 0; y < 300; ++y)
        for (int x = 0; x < 100; ++x)
            if (page.at(x, y)[2] != 0) {
                minY = std::min(minY, y), maxY = std::max(maxY, y);
                minX = std::min(minX, x), maxX = std::max(maxX, x);
            }
    EXPECT_LE(maxY, 251);
    EXPECT_LT(minY, 150);  // about 110 pixels of text above the start
    EXPECT_GE(minX, 48);   // the glyphs' tops face left
    // Turned this way, the top edge of the cell stands at x = 50 and the glyph bodies extend to
    // its right, here no further than x = 82.
    EXPECT_LE(maxX, 50 + 32);
}

}  // namespace
}  // namespace tavrel::menu
