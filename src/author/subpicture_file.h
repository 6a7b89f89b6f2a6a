// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The sub-picture file of a menu page: a bar under every button, coded as one DVD sub-picture
// unit (run-length, two fields, one display control sequence) in the file form of
// mpeg/subpicture_units.h, which the multiplexer packs into the page's VOB. Coordinates are
// page pixels (720 wide). Nothing here throws except std::bad_alloc.
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "base/disc_format.h"
#include "base/disc_layout.h"

namespace tavrel::author {

// A button's rectangle in page pixels, right and bottom exclusive. Left 0 means "no button".
struct ButtonRect {
    std::int32_t left = 0;
    std::int32_t top = 0;
    std::int32_t right = 0;
    std::int32_t bottom = 0;

    bool present() const { return left != 0; }
    friend bool operator==(const ButtonRect&, const ButtonRect&) = default;
};

inline constexpr int kOverlayWidth = 720;
inline constexpr int kNtscPageHeight = 480;
inline constexpr int kPalPageHeight = 576;
// A unit of this size or more does not fit the buffer DVD players give a sub-picture.
inline constexpr std::size_t kSubPictureUnitLimit = 53220;
// Bar pixel value; the highlight colour table of the NAV packs recolours it.
inline constexpr std::uint8_t kBarPixel = 2;
inline constexpr std::uint8_t kSubStreamId = 0x20;
// A 16:9 page's letterbox picture, the stream after the wide one.
inline constexpr std::uint8_t kLetterboxSubStreamId = 0x21;
inline constexpr std::uint32_t kPresentationTime = 15876;  // 90 kHz ticks

// Lines of a bar: the button area reaches three lines below the rectangle's bottom.
inline constexpr int kBarLines = 4;

// One byte per pixel (0..3), kOverlayWidth x pageHeight, rows top-down: for every present
// rectangle, value 2 on lines bottom .. bottom + 3 and columns left .. right - 1, clipped to the
// page.
std::vector<std::uint8_t> drawButtonBars(std::span<const ButtonRect> rects, int pageHeight);

// The overlay as a 4:3 set shows a 16:9 page letterboxed (see letterbox.h).
std::vector<std::uint8_t> letterboxOverlay(std::span<const std::uint8_t> overlay, int pageHeight);

// The sub-picture unit of lines 2 .. pageHeight - 3 of the overlay; empty when it would reach
// kSubPictureUnitLimit bytes.
std::vector<std::uint8_t> encodeSubPictureUnit(std::span<const std::uint8_t> overlay,
                                               int pageHeight);

// Writes the unit for the rectangles to path, creating or truncating it; a unit too large
// gives an empty file. A 16:9 page gets the letterbox unit after the wide one. 0 on
// success; -1 (with a warning in the log) when the file cannot be written or pageHeight is not a
// page height between 8 and 4094 lines.
int WriteSubPictureFile(const std::string& path, std::span<const ButtonRect> rects, int pageHeight,
                        base::PageShape shape = base::PageShape::Standard);

}  // namespace tavrel::author
