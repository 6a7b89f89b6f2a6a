// SPDX-License-Identifier: GPL-3.0-or-later
#include "menu/menu_settings.h"

#include <algorithm>

#include "base/folders.h"

namespace tavrel::menu {

namespace {

// Reads and writes the menu settings as two sections of an ini file, supplying a fallback for each
// value read, and holds the font limits that the design page applies too. loadMenuSettings sends
// the font through drawableFont as its last step, so that out-of-range numbers in the file are
// limited before use. Load and save name their keys separately, so a key renamed in one must be
// renamed in the other. readByte keeps the low eight bits of a number: 256 becomes 0 and -1
// becomes 255.
std::uint8_t readByte(const base::IniFile& file, const char* key, int fallback) {
    // The font description keeps these in one byte, as the settings file's writer did.
    return static_cast<std::uint8_t>(file.readInt(kFontSection, key, fallback));
}

}  // namespace

FontDescription drawableFont(FontDescription font) {
    // Both signs of the height are kept, only its size is limited.
    font.height = std::clamp(font.height, -kMaxFontHeight, kMaxFontHeight);
    // Weight 0 passes through as a value of its own; others are limited, so 50 becomes 100 and
    // 1200 becomes 1000.
    if (font.weight != 0) font.weight = std::clamp(font.weight, 100, 1000);
    font.faceName = cutFaceName(font.faceName);
    return font;
}

// Joined without a separator, so dataFolder() has to end with one.
std::string defaultBackgroundPath() { return base::dataFolder() + "background/sky.jpg"; }

MenuSettings defaultMenuSettings() {
    MenuSettings settings;
    settings.backgroundPath = defaultBackgroundPath();
    return settings;
}

MenuSettings loadMenuSettings(const base::IniFile& file) {
    MenuSettings s;
    s.backgroundPath = file.readString(kMenuSection, "Background", defaultBackgroundPath());
    s.otherBackgroundPath = file.readString(kMenuSection, "Other Background", "");
    s.useOtherBackground = file.readInt(kMenuSection, "Use Other Background", 0) != 0;
    // The fallback -1 is no valid position; MenuDesignState::toggleUseOther then takes the
    // folder's last entry.
    s.backgroundIndex = file.readInt(kMenuSection, "Background Index", -1);
    // Only exactly 1 selects the wide page, so an unknown number falls back to 4:3. The album
    // backgrounds below follow the same rule.
    s.pageShape = file.readInt(kMenuSection, "Page shape", 0) == 1 ? base::PageShape::Wide
                                                                   : base::PageShape::Standard;
    s.albumBackgrounds = file.readInt(kMenuSection, "Album backgrounds", 0) == 1
                             ? AlbumBackgrounds::Covers
                             : AlbumBackgrounds::Chosen;

    FontDescription& f = s.font;
    f.height = file.readInt(kFontSection, "Height", -16);
    f.width = file.readInt(kFontSection, "Width", 0);
    f.escapement = file.readInt(kFontSection, "Escapement", 0);
    f.orientation = file.readInt(kFontSection, "Orientation", 0);
    f.weight = file.readInt(kFontSection, "Weight", 400);
    f.italic = readByte(file, "Italic", 0);
    f.underline = readByte(file, "Underline", 0);
    f.strikeOut = readByte(file, "StrikeOut", 0);
    // Not read from the file, and saveMenuSettings does not write it either.
    f.charSet = 0;
    f.outPrecision = readByte(file, "Out Precision", 3);
    f.clipPrecision = readByte(file, "Clip Precision", 2);
    f.quality = readByte(file, "Quality", 1);
    f.pitchAndFamily = readByte(file, "Pitch And Family", 34);
    f.faceName = cutFaceName(file.readString(kFontSection, "Face Name", "Arial"));
    s.textColour = static_cast<std::uint32_t>(file.readInt(kFontSection, "Color", 255));
    // f refers to s.font, so this assignment changes the settings being returned.
    f = drawableFont(f);
    return s;
}

void saveMenuSettings(const MenuSettings& s, base::IniFile& file) {
    const FontDescription& f = s.font;
    file.writeInt(kFontSection, "Height", f.height);
    file.writeInt(kFontSection, "Width", f.width);
    file.writeInt(kFontSection, "Escapement", f.escapement);
    file.writeInt(kFontSection, "Orientation", f.orientation);
    file.writeInt(kFontSection, "Weight", f.weight);
    file.writeInt(kFontSection, "Italic", f.italic);
    file.writeInt(kFontSection, "Underline", f.underline);
    file.writeInt(kFontSection, "StrikeOut", f.strikeOut);
    file.writeInt(kFontSection, "Out Precision", f.outPrecision);
    file.writeInt(kFontSection, "Clip Precision", f.clipPrecision);
    file.writeInt(kFontSection, "Quality", f.quality);
    file.writeInt(kFontSection, "Pitch And Family", f.pitchAndFamily);
    // Cut here as well, since the settings may hold a name that never went through drawableFont.
    // Height and weight are written as they stand and limited on loading.
    file.writeString(kFontSection, "Face Name", cutFaceName(f.faceName));
    file.writeInt(kFontSection, "Color", static_cast<int>(s.textColour));

    file.writeInt(kMenuSection, "Background Index", s.backgroundIndex);
    file.writeInt(kMenuSection, "Use Other Background", s.useOtherBackground ? 1 : 0);
    file.writeString(kMenuSection, "Background", s.backgroundPath);
    file.writeString(kMenuSection, "Other Background", s.otherBackgroundPath);
    // Writes the enumerator's number, while loading tests for 1: Wide, and Covers in the next
    // line, must keep that value for a saved choice to come back.
    file.writeInt(kMenuSection, "Page shape", static_cast<int>(s.pageShape));
    file.writeInt(kMenuSection, "Album backgrounds", static_cast<int>(s.albumBackgrounds));
}

}  // namespace tavrel::menu
