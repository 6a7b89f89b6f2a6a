// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Text on menu pages: a Windows-style font description turned into a Qt font, texts measured
// (width, and height = ascent + descent, in pixels) and drawn with a transparent background onto
// 24-bit page surfaces. The only QtGui user of the core; fonts need a QGuiApplication, which the
// front end creates (see guiApplicationExists). Nothing here throws except std::bad_alloc.
#include <QFont>
#include <cstdint>
#include <string>

#include "menu/image.h"

namespace tavrel::menu {

inline constexpr std::size_t kMaxFaceNameLength = 31;

// The fields of a Windows LOGFONT. Height < 0 is the character height in pixels, > 0 the cell
// height (ascent + descent), 0 a default; weight 100..900 as in Qt 6, 0 meaning normal.
struct FontDescription {
    int height = -16;
    int width = 0;       // average character width, 0 = natural
    int escapement = 0;  // tenths of a degree, counter-clockwise
    int orientation = 0;
    int weight = 400;
    std::uint8_t italic = 0;
    std::uint8_t underline = 0;
    std::uint8_t strikeOut = 0;
    std::uint8_t charSet = 0;
    std::uint8_t outPrecision = 3;
    std::uint8_t clipPrecision = 2;
    std::uint8_t quality = 1;
    std::uint8_t pitchAndFamily = 34;  // variable pitch, Swiss family
    std::string faceName = "Arial";

    friend bool operator==(const FontDescription&, const FontDescription&) = default;
};

// name cut to kMaxFaceNameLength bytes without splitting a UTF-8 character.
std::string cutFaceName(const std::string& name);

// True when the front end has created a QGuiApplication (a QApplication is one), so fonts can be
// used.
bool guiApplicationExists();

// The Qt font for a description. A face that is not installed falls back to the system's sans
// serif; "Arial" resolves through fontconfig (Liberation Sans on Debian).
QFont toQFont(const FontDescription& description);

struct TextSize {
    int width = 0;
    int height = 0;  // ascent + descent
    friend bool operator==(const TextSize&, const TextSize&) = default;
};

// A font ready for measuring and drawing UTF-8 texts, once guiApplicationExists().
class TextFont {
public:
    explicit TextFont(const FontDescription& description);

    TextSize measure(const std::string& text) const;
    // text when it is at most maxWidth pixels wide, else its longest start of whole characters
    // (without trailing blanks) followed by "..." that is; "..." alone when nothing else fits.
    std::string shortened(const std::string& text, int maxWidth) const;
    // Draws text with its top-left corner at (x, y) in colour 0x00BBGGRR; pixels between the
    // glyphs keep what was there. Parts outside the surface are clipped.
    void draw(const SurfaceView& surface, int x, int y, const std::string& text,
              std::uint32_t colour) const;

    const QFont& font() const { return m_font; }

private:
    QFont m_font;
    int m_escapement = 0;
};

}  // namespace tavrel::menu
