// SPDX-License-Identifier: GPL-3.0-or-later
#include "menu/menu_settings.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/folders.h"
#include "support/temp_folder.h"

namespace tavrel::menu {
namespace {

// Follows the menu settings to option.ini and back: the values used when there is no file, a round
// trip through the disk, the reading of damaged values, and the cut of a face name that is too
// long. The tests write or name the file in a temporary folder, open it as a base::IniFile and
// pass that to loadMenuSettings. A key that is absent and a key with an unreadable value behave
// differently: the first gives the default, the second reads as a number and may give 0.
TEST(MenuSettings, MissingFileGivesTheFirstRunValues) {
    testing::TempFolder folder;
    // The file is never created, so each setting below comes from its default.
    const base::IniFile file(folder.file("option.ini"));
    const MenuSettings s = loadMenuSettings(file);
    EXPECT_EQ(s.backgroundPath, base::dataFolder() + "background/sky.jpg");
    EXPECT_EQ(s.otherBackgroundPath, "");
    EXPECT_FALSE(s.useOtherBackground);
    // No thumbnail has been chosen yet; 0 would already mean the first one.
    EXPECT_EQ(s.backgroundIndex, -1);
    // Red: the low byte of a colour value is its red part.
    EXPECT_EQ(s.textColour, 0x0000FFu);
    const FontDescription& f = s.font;
    EXPECT_EQ(f.height, -16);
    EXPECT_EQ(f.width, 0);
    EXPECT_EQ(f.escapement, 0);
    EXPECT_EQ(f.orientation, 0);
    EXPECT_EQ(f.weight, 400);
    EXPECT_EQ(f.italic, 0);
    EXPECT_EQ(f.underline, 0);
    EXPECT_EQ(f.strikeOut, 0);
    EXPECT_EQ(f.charSet, 0);
    EXPECT_EQ(f.outPrecision, 3);
    EXPECT_EQ(f.clipPrecision, 2);
    EXPECT_EQ(f.quality, 1);
    EXPECT_EQ(f.pitchAndFamily, 34);
    EXPECT_EQ(f.faceName, "Arial");
    // The defaults and a load without a file must agree on the background.
    EXPECT_EQ(defaultMenuSettings().backgroundPath, s.backgroundPath);
    EXPECT_EQ(s.pageShape, base::PageShape::Standard);
    EXPECT_EQ(s.albumBackgrounds, AlbumBackgrounds::Chosen);
}

TEST(MenuSettings, SaveWritesEveryKeyInOrderAndLoadReadsItBack) {
    MenuSettings s;
    s.backgroundPath = "/pictures/a b.jpg";
    s.otherBackgroundPath = "/pictures/other.gif";
    s.useOtherBackground = true;
    s.backgroundIndex = 3;
    s.textColour = 0x00123456;
    // Each font value differs from its first-run value, so a field that is not saved or not read
    // cannot go unnoticed by falling back to its default.
    s.font = {-24, 7, 900, 900, 700, 1, 1, 1, 128, 4, 5, 4, 49, "Liberation Serif"};
    s.pageShape = base::PageShape::Wide;
    s.albumBackgrounds = AlbumBackgrounds::Covers;
    testing::TempFolder folder;
    base::IniFile file(folder.file("option.ini"));
    // Hands the settings to the IniFile object; save() then writes them out. The load further down
    // opens the file anew and so sees only what reached the disk.
    saveMenuSettings(s, file);
    ASSERT_TRUE(file.save());

    // The order counts as well as the names. The character set has no key here, which is why it
    // needs special treatment below.
    EXPECT_EQ(file.keyNames("Font"),
              (std::vector<std::string>{"Height", "Width", "Escapement", "Orientation", "Weight",
                                        "Italic", "Underline", "StrikeOut", "Out Precision",
                                        "Clip Precision", "Quality", "Pitch And Family",
                                        "Face Name", "Color"}));
    EXPECT_EQ(file.keyNames("Menu"),
              (std::vector<std::string>{"Background Index", "Use Other Background", "Background",
                                        "Other Background", "Page shape", "Album backgrounds"}));
    const std::string text = testing::readFile(folder.file("option.ini"));
    // Colours are stored as decimal numbers: 0x00123456 is 1193046.
    EXPECT_NE(text.find("Color=1193046"), std::string::npos);
    EXPECT_NE(text.find("Height=-24"), std::string::npos);
    EXPECT_NE(text.find("Use Other Background=1"), std::string::npos);
    EXPECT_NE(text.find("Page shape=1"), std::string::npos);

    MenuSettings back = loadMenuSettings(base::IniFile(folder.file("option.ini")));
    EXPECT_EQ(back.font.charSet, 0);  // not stored
    // Puts the one unsaved field back so that the whole font can be compared in a single step.
    back.font.charSet = s.font.charSet;
    EXPECT_EQ(back.font, s.font);
    EXPECT_EQ(back.backgroundPath, s.backgroundPath);
    EXPECT_EQ(back.otherBackgroundPath, s.otherBackgroundPath);
    EXPECT_EQ(back.useOtherBackground, s.useOtherBackground);
    EXPECT_EQ(back.backgroundIndex, s.backgroundIndex);
    EXPECT_EQ(back.textColour, s.textColour);
    EXPECT_EQ(back.pageShape, base::PageShape::Wide);
    EXPECT_EQ(back.albumBackgrounds, AlbumBackgrounds::Covers);
}

// A value that is present but damaged does not fall back to the default. Digits at the start are
// read and the rest is dropped, so "700bold" gives 700 and "abc" gives 0.
TEST(MenuSettings, DamagedValuesReadAsTheProfileFunctionsRead) {
    testing::TempFolder folder;
    const std::string longFace = "Face" + std::string(40, 'x');
    testing::writeFile(
        folder.file("option.ini"),
        "[Font]\r\nHeight=abc\r\nWeight=700bold\r\nItalic=257\r\nFace Name=" + longFace +
            "\r\nColor=-1\r\n[Menu]\r\nBackground Index=x\r\n"
            "Use Other Background=5\r\nBackground=" +
            std::string(300, 'b') + "\r\nPage shape=7\r\n");
    const MenuSettings s = loadMenuSettings(base::IniFile(folder.file("option.ini")));
    // 0 and not the default -16, because the key is there.
    EXPECT_EQ(s.font.height, 0);
    EXPECT_EQ(s.font.weight, 700);
    EXPECT_EQ(s.font.italic, 1);  // one byte, as the font description holds it
    // 44 characters in the file, 31 kept.
    EXPECT_EQ(s.font.faceName, longFace.substr(0, 31));
    // -1 fills all 32 bits of the unsigned colour.
    EXPECT_EQ(s.textColour, 0xFFFFFFFFu);
    // An unreadable index gives 0, the first picture, and not the -1 of a first run.
    EXPECT_EQ(s.backgroundIndex, 0);
    // Any number but 0 would count as true here; the file holds 5.
    EXPECT_TRUE(s.useOtherBackground);
    // 300 characters in the file, 255 kept.
    EXPECT_EQ(s.backgroundPath, std::string(255, 'b'));
    EXPECT_EQ(s.pageShape, base::PageShape::Standard);  // only 1 means 16:9
}

// The limit is 31 bytes. A plain cut would keep the first byte of the two-byte character and leave
// invalid UTF-8, so the cut moves back to 30.
TEST(MenuSettings, FaceNameIsNeverCutInsideACharacter) {
    // 30 ASCII bytes and then a two-byte character: 32 bytes, cut before the character.
    const std::string name = std::string(30, 'a') + "\xC3\xA9";
    EXPECT_EQ(cutFaceName(name), std::string(30, 'a'));
    EXPECT_EQ(cutFaceName("Arial"), "Arial");
}

}  // namespace
}  // namespace tavrel::menu
