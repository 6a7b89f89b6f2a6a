// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Whether the menu pages of a build can be read at all, checked before it starts: the background
// picture loads, and the text colour stands out from the page where the names go. The measure is
// the WCAG 2 contrast ratio of the text colour against the mean relative luminance of the
// stretched background over the title-safe columns of the rows from the first entry to the
// label row; below kLeastContrast the text hardly differs in brightness from the page. Nothing
// here throws but std::bad_alloc.
#include <cstdint>
#include <string>
#include <vector>

#include "menu/menu_settings.h"

namespace tavrel::menu {

// WCAG asks 3:1 of large text, but the default red text on the built-in sky reaches only 2.2:1
// and reads well on a television; 2:1 still catches white on light and black on dark pictures.
inline constexpr double kLeastContrast = 2.0;

// Relative luminance (0 black .. 1 white) of a colour 0x00BBGGRR, from its sRGB components.
double relativeLuminance(std::uint32_t colour);
// (lighter + 0.05) / (darker + 0.05) of two relative luminances: 1 to 21.
double contrastRatio(double luminance, double otherLuminance);

// The problems, each a sentence without its question: a background that cannot be read (the
// pages would be black), too little contrast. Empty when the pages can be read.
std::vector<std::string> pageLegibilityProblems(const MenuSettings& settings, bool ntsc);

}  // namespace tavrel::menu
