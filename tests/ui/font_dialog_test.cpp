// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/font_dialog.h"

#include <gtest/gtest.h>

#include <QFontDialog>
#include <QFontInfo>

#include "menu/menu_settings.h"
#include "ui/colour_button.h"

namespace tavrel::ui {
namespace {

// Checks the conversion between the menu's FontDescription and the QFont a dialog works with, in
// both directions, and then the dialog built on it. Heights are negative pixel counts while QFont
// takes points, so the resolution in dots per inch enters each conversion. The dialog test reads
// choice() once untouched and once after both choosers were changed.
TEST(FontDialogMapping, DescriptionAndDialogFontMatchFieldByField) {
    struct Case {
        const char* face;
        int height, weight;
        bool italic, underline, strikeOut;
    };
    const Case cases[] = {
        {"Liberation Sans", -16, 400, false, false, false},
        {"Liberation Serif", -30, 700, true, false, true},
        {"Liberation Mono", -12, 300, false, true, false},
        {"DejaVu Sans", -48, 900, true, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.face);
        menu::FontDescription d;
        d.faceName = c.face;
        d.height = c.height;
        d.weight = c.weight;
        d.italic = c.italic;
        d.underline = c.underline;
        d.strikeOut = c.strikeOut;
        // Non-zero on purpose: QFont carries neither this nor the quality, so the checks on the
        // way back show which one is reset and which is taken from d.
        d.escapement = 450;
        d.quality = 4;
        const QFont font = dialogFontOf(d, 96);
        // Points are pixels * 72 / dpi: height -16 at 96 dpi gives 12 points, and -30 gives 22.5.
        EXPECT_DOUBLE_EQ(font.pointSizeF(), -c.height * 72.0 / 96);
        EXPECT_EQ(font.weight(), c.weight);
        EXPECT_EQ(font.italic(), c.italic);
        EXPECT_EQ(font.underline(), c.underline);
        EXPECT_EQ(font.strikeOut(), c.strikeOut);

        const menu::FontDescription back = descriptionOf(font, d, 96);
        EXPECT_EQ(back.faceName, c.face);
        EXPECT_EQ(back.height, c.height);
        EXPECT_EQ(back.weight, c.weight);
        EXPECT_EQ(back.italic, c.italic);
        EXPECT_EQ(back.underline, c.underline);
        EXPECT_EQ(back.strikeOut, c.strikeOut);
        EXPECT_EQ(back.escapement, 0);  // a new font is upright
        EXPECT_EQ(back.quality, 4);     // kept
    }
}

TEST(FontDialogMapping, PixelSizedFontsAndOtherResolutions) {
    QFont pixels(QStringLiteral("Liberation Sans"));
    pixels.setPixelSize(22);
    // A font sized in pixels keeps its number; the resolution plays no part.
    EXPECT_EQ(descriptionOf(pixels, {}, 96).height, -22);
    QFont points(QStringLiteral("Liberation Sans"));
    points.setPointSizeF(12);
    // 12 points at 120 dpi are 12 * 120 / 72 = 20 pixels.
    EXPECT_EQ(descriptionOf(points, {}, 120).height, -20);
    QFont huge(QStringLiteral("Liberation Sans"));
    huge.setPointSizeF(5000);
    // 5000 points would be about 6667 pixels, so the height is held at the limit, with its sign
    // kept negative.
    EXPECT_EQ(descriptionOf(huge, {}, 96).height, -menu::kMaxFontHeight);
}

TEST(MenuFontDialog, StartsOnTheCurrentFontAndABlackColour) {
    menu::FontDescription current;
    current.faceName = "Liberation Serif";
    current.height = -24;
    current.weight = 700;
    MenuFontDialog dialog(current);
    // QFontInfo names the font actually found, so this needs Liberation Serif installed.
    EXPECT_EQ(QFontInfo(dialog.fontChooser()->currentFont()).family(), "Liberation Serif");
    EXPECT_EQ(dialog.colourChooser()->colour(), 0u);
    const FontChoice untouched = dialog.choice();
    EXPECT_EQ(untouched.colour, 0u);
    EXPECT_EQ(untouched.font.faceName, "Liberation Serif");
    EXPECT_EQ(untouched.font.height, -24);
    EXPECT_EQ(untouched.font.weight, 700);

    QFont other(QStringLiteral("Liberation Mono"));
    other.setPointSizeF(9);
    other.setItalic(true);
    dialog.fontChooser()->setCurrentFont(other);
    dialog.colourChooser()->setColour(0x00FF00);
    const FontChoice changed = dialog.choice();
    EXPECT_EQ(changed.font.faceName, "Liberation Mono");
    // 9 points give 12 pixels at 96 dpi.
    EXPECT_EQ(changed.font.height, -12);
    EXPECT_EQ(changed.font.italic, 1);
    EXPECT_EQ(changed.colour, 0x00FF00u);
}

}  // namespace
}  // namespace tavrel::ui
