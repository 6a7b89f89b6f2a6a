// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The menu appearance settings: which background every menu page is drawn on, the text colour
// (0x00BBGGRR), the font description and the page shape (4:3 or 16:9), kept in the [Menu] and
// [Font] sections of option.ini.
// Plain values; load and save go through base::IniFile and never throw.
#include <cstdint>
#include <string>

#include "base/disc_format.h"
#include "base/ini_file.h"
#include "menu/text_drawing.h"

namespace tavrel::menu {

// What an album's pages are drawn on: the chosen background, or the album's cover (the picture
// embedded in its first song or beside it), else the chosen background.
enum class AlbumBackgrounds { Chosen = 0, Covers = 1 };

struct MenuSettings {
    std::string backgroundPath;       // the picture pages are drawn on
    std::string otherBackgroundPath;  // a file the user chose outside the background folder
    bool useOtherBackground = false;
    int backgroundIndex = -1;        // 0-based among the built-in backgrounds, -1 = none
    std::uint32_t textColour = 255;  // 0x00BBGGRR: red
    FontDescription font;
    base::PageShape pageShape = base::PageShape::Standard;
    AlbumBackgrounds albumBackgrounds = AlbumBackgrounds::Chosen;
};

inline constexpr const char* kMenuSection = "Menu";
inline constexpr const char* kFontSection = "Font";

// The data folder's background/sky.jpg.
std::string defaultBackgroundPath();

// The values of a first run: default background, red Arial of 16 pixels.
MenuSettings defaultMenuSettings();

// Characters never grow beyond a page (the PAL page height, in pixels).
inline constexpr int kMaxFontHeight = 576;

// The description with its height within +-kMaxFontHeight, its weight within 100..1000 (0
// stays "normal") and its face name cut to 31 bytes, so any font from a settings file draws.
FontDescription drawableFont(FontDescription font);

// Every [Menu] and [Font] key, with the defaults for missing keys; a non-number reads as 0. The
// character set is 0 after loading; the font is made drawable (drawableFont).
MenuSettings loadMenuSettings(const base::IniFile& file);

// Writes [Font] Height .. Face Name, Color, then [Menu] Background Index, Use Other Background,
// Background, Other Background, Page shape (0 = 4:3, 1 = 16:9), Album backgrounds (0 = chosen,
// 1 = covers), into file (the caller saves it).
void saveMenuSettings(const MenuSettings& settings, base::IniFile& file);

}  // namespace tavrel::menu
