// SPDX-License-Identifier: GPL-3.0-or-later
#include "menu/page_legibility.h"

#include <algorithm>
#include <cmath>

#include "base/text.h"
#include "menu/page_renderer.h"

namespace tavrel::menu {
namespace {

// Judges whether menu text can be told from its background by comparing both as relative
// luminance. pageLegibilityProblems has the page renderer stretch the background, averages the
// luminance over the area where text goes, and sets that against the text colour. Colours arrive
// in two byte orders: textColour keeps red in its low byte, while canvas pixels store blue first,
// so both callers of luminanceOf reorder them to red, green, blue. A picture that cannot be loaded
// leaves a black page that is still measured, so one call can report both problems.
double linearChannel(int value) {
    const double c = value / 255.0;
    return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

double luminanceOf(int red, int green, int blue) {
    return 0.2126 * linearChannel(red) + 0.7152 * linearChannel(green) +
           0.0722 * linearChannel(blue);
}

// Mean relative luminance of the page where the names and labels go.
double textAreaLuminance(const PageBackground& page, bool ntsc, base::PageShape shape) {
    const PageGeometry geometry = pageGeometry(ntsc, shape);
    const int inset = titleSafeInset(page.width);
    // One pitch below the label row covers the labels too: rows 50 to 429 on an NTSC page, 60 to
    // 509 on a PAL page.
    const int bottom = std::min(geometry.labelRow + geometry.pitch, page.height);
    double sum = 0;
    long long count = 0;
    for (int y = geometry.firstTop; y < bottom; ++y) {
        // Rows are stored bottom-up.
        const std::uint8_t* row =
            page.pixels.data() + std::size_t(page.height - 1 - y) * std::size_t(page.width) * 3;
        for (int x = inset; x < page.width - inset; ++x, ++count) {
            const std::uint8_t* p = row + 3 * x;
            sum += luminanceOf(p[2], p[1], p[0]);
        }
    }
    return count > 0 ? sum / double(count) : 0.0;
}

}  // namespace

double relativeLuminance(std::uint32_t colour) {
    return luminanceOf(int(colour & 0xFF), int((colour >> 8) & 0xFF), int((colour >> 16) & 0xFF));
}

double contrastRatio(double luminance, double otherLuminance) {
    // Sorting first makes the order of the arguments irrelevant; white against black gives 1.05 /
    // 0.05 = 21, equal luminances give 1.
    const auto [darker, lighter] = std::minmax(luminance, otherLuminance);
    return (lighter + 0.05) / (darker + 0.05);
}

std::vector<std::string> pageLegibilityProblems(const MenuSettings& settings, bool ntsc) {
    std::vector<std::string> problems;
    std::string error;
    const PageBackground page =
        stretchedBackground(settings.backgroundPath, ntsc, settings.pageShape, &error);
    if (!error.empty())
        problems.push_back(base::formatText(
            "The background picture %s cannot be read (%s): the menu pages will be black",
            settings.backgroundPath.c_str(), error.c_str()));
    const double contrast =
        contrastRatio(relativeLuminance(settings.textColour), textAreaLuminance(page, ntsc, settings.pageShape));
    if (contrast < kLeastContrast) {
        const std::uint32_t c = settings.textColour;
        problems.push_back(base::formatText(
            "The text colour #%02X%02X%02X stands out too little from the page behind it "
            "(contrast %.1f:1, less than %.0f:1): the menu will be hard to read",
            unsigned(c & 0xFF), unsigned((c >> 8) & 0xFF), unsigned((c >> 16) & 0xFF),
            std::floor(contrast * 10) / 10,  // never "2.0:1, less than 2:1"
            kLeastContrast));
    }
    return problems;
}

}  // namespace tavrel::menu
