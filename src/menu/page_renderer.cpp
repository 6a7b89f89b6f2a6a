// SPDX-License-Identifier: GPL-3.0-or-later
#include "menu/page_renderer.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <system_error>

#include "base/disc_format.h"
#include "base/file_kind.h"
#include "base/folders.h"
#include "base/log.h"
#include "base/text.h"
#include "menu/image.h"
#include "menu/resampler.h"
#include "menu/text_drawing.h"
#include "project/audio_tree.h"

namespace tavrel::menu {

namespace {

// Draws menu pages in memory and, for a build, saves them with their sub-pictures and names the
// files of the current entry. RenderMenuPage works out the names and passes them to
// renderMenuPageTo, which saves the bitmap of the page that drawMenuPageWithSubpicture gets from
// drawMenuPage. The button rectangles come from the measured text, so they travel back up the same
// path with the pixels. Everything is drawn on a canvas as wide as pageGeometry says; a wide
// canvas is squeezed to 720 columns at the end, and the rectangles with it. Pixel rows are stored
// bottom-up, but positions count from the top.
constexpr int kMarkerSize = 32;
constexpr int kMarkerGap = 36;  // from the marker's left edge to the text: 4 pixels of space

// A navigation label: the flag that asks for it, the rectangle slot it fills, and its left edge in
// 720-wide page pixels, which depends on whether "menu" is shown too.
struct Label {
    int flag;
    int slot;
    const char* text;
    int xWithMenu;
    int xWithoutMenu;
};
// The 0 for "menu" is never used, since that label is drawn only when kPageMenu is set, and then
// xWithMenu applies.
constexpr Label kLabels[] = {
    {kPagePrevious, kSlotPrevious, "previous", 100, 200},
    {kPageNext, kSlotNext, "next", 350, 425},
    {kPageMenu, kSlotMenu, "menu", 550, 0},
};

// Only album titles lose their number; a song title may contain a "-" of its own and is drawn
// whole.
std::string drawnTitle(const std::string& title, PageKind kind) {
    return kind == PageKind::AlbumList ? withoutAlbumNumber(title) : title;
}

// The arrow and its mask from the data folder; both 32 x 32. Drawn where the mask is black.
class Marker {
public:
    // Both pictures must load and be exactly 32 x 32, because draw reads every x and y up to
    // kMarkerSize from each. On failure the page is still drawn, just without an arrow.
    Marker() {
        const std::string folder = base::dataFolder() + "marker/";
        m_ok = m_arrow.loadImageByExtension(folder + "arrow.bmp") &&
               m_mask.loadImageByExtension(folder + "arrow_mask.bmp") &&
               m_arrow.width() == kMarkerSize && m_arrow.height() == kMarkerSize &&
               m_mask.width() == kMarkerSize && m_mask.height() == kMarkerSize;
        if (!m_ok)
            base::logMessage(
                base::LogLevel::Warning, "WARN: cannot load the current-entry marker from %s: %s\n",
                folder.c_str(),
                (m_arrow.lastError().empty() ? m_mask.lastError() : m_arrow.lastError()).c_str());
    }

    // Pixels that fall outside the page are skipped one by one, so left and top may be negative or
    // too large.
    void draw(const SurfaceView& page, int left, int top) const {
        if (!m_ok) return;
        for (int y = 0; y < kMarkerSize; ++y) {
            const int py = top + y;
            if (py < 0 || py >= page.height) continue;
            for (int x = 0; x < kMarkerSize; ++x) {
                const int px = left + x;
                if (px < 0 || px >= page.width || (m_mask.colourAt(x, y) & 0xFFFFFF) != 0) continue;
                // colourAt gives red in the low byte, while the page stores blue first, hence the
                // reversed shifts.
                const std::uint32_t c = m_arrow.colourAt(x, y);
                std::uint8_t* p = page.rowFromTop(py) + 3 * px;
                p[0] = std::uint8_t(c >> 16);
                p[1] = std::uint8_t(c >> 8);
                p[2] = std::uint8_t(c);
            }
        }
    }

private:
    Image m_arrow;
    Image m_mask;
    bool m_ok = false;
};

// The marker gap is taken off twice although the arrow stands only on the left, because the text
// is centred. On a 720-pixel canvas album names get 576 pixels and song names 504.
int entryLineWidth(PageKind kind, int canvasWidth) {
    const int safeWidth = canvasWidth - 2 * titleSafeInset(canvasWidth);
    return kind == PageKind::Title ? safeWidth - 2 * kMarkerGap : safeWidth;
}

// The page stays black when the picture cannot be loaded; a FIFO would block every page.
void drawBackground(const SurfaceView& page, const std::string& path,
                    std::string* error = nullptr) {
    // An empty path means no picture was chosen: the page stays as it is and no error is set.
    if (path.empty()) return;
    std::optional<std::string> problem = base::notRegularFileReason(path);
    Image background;
    if (!problem && !background.loadImageByExtension(path)) problem = background.lastError();
    if (problem) {
        if (error) *error = *problem;
        return;
    }
    background.drawStretched(page, page, 0, 0, page.width, page.height, 255,
                             PixelRect{0, 0, page.width, page.height});
}

// The canvas squeezed into the 720 pixels of a page, both bottom-up.
std::vector<std::uint8_t> squeezedToPage(const std::vector<std::uint8_t>& canvas, int width,
                                         int height) {
    const std::ptrdiff_t stride = std::ptrdiff_t(width) * 3;
    std::vector<std::uint32_t> squeezed(std::size_t(kPageWidth) * std::size_t(height));
    // The canvas is bottom-up, so reading starts at its last stored row, the top of the picture,
    // and steps back with a negative stride. The squeezed rows therefore come out top-down, and
    // the loop below turns them over again.
    resampleBilinear24(canvas.data() + stride * (height - 1), -stride, width, height,
                       squeezed.data(), kPageWidth, height);
    std::vector<std::uint8_t> page(std::size_t(kPageWidth) * 3 * std::size_t(height));
    for (int y = 0; y < height; ++y) {
        const std::uint32_t* from = squeezed.data() + std::size_t(y) * kPageWidth;
        std::uint8_t* to = page.data() + std::size_t(height - 1 - y) * kPageWidth * 3;
        for (int x = 0; x < kPageWidth; ++x, to += 3) {
            // The resampled pixels carry blue in their low byte, the opposite of the 0x00BBGGRR
            // text colour.
            to[0] = std::uint8_t(from[x]);
            to[1] = std::uint8_t(from[x] >> 8);
            to[2] = std::uint8_t(from[x] >> 16);
        }
    }
    return page;
}

// A canvas column as a page column, rounded down from the half so that only column 0 (an absent
// button's left) becomes 0.
int pageColumn(int x, int canvasWidth) {
    // Division in C++ truncates towards zero, so a negative result is lowered by one to round
    // down. With a canvas of 854, column -1 gives -293 / 854 = 0, corrected to -1, and column 1
    // gives 1147 / 854 = 1.
    const std::int64_t scaled = std::int64_t(x) * kPageWidth + canvasWidth / 2;
    const std::int64_t column = scaled / canvasWidth;
    return static_cast<int>(scaled < 0 && column * canvasWidth != scaled ? column - 1 : column);
}

// The error_code overload does not throw on a file system error; a missing file or a failed
// removal is ignored.
void removeIfPresent(const std::string& path) {
    std::error_code error;
    std::filesystem::remove(path, error);
}

}  // namespace

std::string withoutAlbumNumber(const std::string& title) {
    // In "Album 3 - My album" the dash is at 8, so the text starts at 10. A title without a dash
    // is returned unchanged, and one that ends with its first dash becomes empty.
    const std::size_t dash = title.find('-');
    if (dash == std::string::npos) return title;
    std::size_t start = dash + 1;
    if (start < title.size()) ++start;
    // Never start inside a UTF-8 character.
    while (start < title.size() && (static_cast<unsigned char>(title[start]) & 0xC0) == 0x80)
        ++start;
    return title.substr(std::min(start, title.size()));
}

// Titles and paths are copied out of the tree, so a page can be drawn later without touching the
// nodes.
MenuPageContent pageContentOf(const project::Node& parent) {
    MenuPageContent content;
    content.kind =
        parent.record().kind == project::EntryKind::Album ? PageKind::Title : PageKind::AlbumList;
    content.parentTitle = parent.record().title;
    for (const auto& child : parent.children())
        content.entries.push_back({child->record().title, child->record().path()});
    return content;
}

std::string fittedEntryText(const TextFont& font, const std::string& text, PageKind kind,
                            int canvasWidth) {
    return font.shortened(text, entryLineWidth(kind, canvasWidth));
}

PageGeometry pageGeometry(bool ntsc, base::PageShape shape) {
    // Six entries at this pitch end well above the labels: the sixth starts at row 300 of an NTSC
    // page, with the labels at 380, and at 360 of a PAL page, with the labels at 450.
    PageGeometry geometry = ntsc ? PageGeometry{author::kNtscPageHeight, 50, 50, 380, kPageWidth}
                                 : PageGeometry{author::kPalPageHeight, 60, 60, 450, kPageWidth};
    // Adding 8 rounds the width up: 480 rows give 7688 / 9 = 854, and 576 rows give exactly 1024.
    if (shape == base::PageShape::Wide) geometry.width = (geometry.height * 16 + 8) / 9;
    return geometry;
}

PageBackground stretchedBackground(const std::string& path, bool ntsc, base::PageShape shape,
                                   std::string* error) {
    const PageGeometry geometry = pageGeometry(ntsc, shape);
    PageBackground background;
    // Path and size are kept because drawMenuPage compares them with its settings before it uses
    // these pixels.
    background.path = path;
    background.width = geometry.width;
    background.height = geometry.height;
    // Filled with black first, so a picture that fails to load leaves a complete black page.
    background.pixels.assign(std::size_t(geometry.width) * 3 * std::size_t(geometry.height), 0);
    drawBackground(
        {background.pixels.data(), geometry.width, geometry.height, geometry.width * 3, true},
        path, error);
    return background;
}

DrawnPage drawMenuPage(const MenuPageContent& content, int flags, int first, int current, bool ntsc,
                       const MenuSettings& settings, const PageBackground* background) {
    if (!guiApplicationExists())
        base::fatal("ERR:  menu pages need fonts: the program has not created a QGuiApplication\n");
    const PageGeometry geometry = pageGeometry(ntsc, settings.pageShape);
    const int width = geometry.width;
    DrawnPage page;
    page.height = geometry.height;
    std::vector<std::uint8_t> canvas;
    if (background && background->width == width && background->height == geometry.height &&
        background->path == settings.backgroundPath) {
        // Copied, not drawn on directly, because the same background serves other pages. If the
        // size or path differs, the picture is loaded afresh below, and a failure there shows only
        // as a black page.
        canvas = background->pixels;
    } else {
        canvas.assign(std::size_t(width) * 3 * std::size_t(geometry.height), 0);
        drawBackground({canvas.data(), width, geometry.height, width * 3, true},
                       settings.backgroundPath);
    }
    const SurfaceView view{canvas.data(), width, geometry.height, width * 3, true};

    const TextFont font(settings.font);
    const std::uint32_t colour = settings.textColour;
    const int count = static_cast<int>(content.entries.size());
    std::optional<Marker> marker;
    // i runs through the entries and k through the slots, so with first = 6 entry 6 lands in slot
    // 0. A negative first starts at entry 0, and slots without an entry keep their initial
    // rectangle.
    for (int i = std::max(first, 0), k = 0; i < count && k < kEntriesPerPage; ++i, ++k) {
        const std::string text =
            fittedEntryText(font, drawnTitle(content.entries[std::size_t(i)].title, content.kind),
                            content.kind, width);
        const TextSize size = font.measure(text);
        const int x = (width - size.width) / 2;
        const int y = geometry.firstTop + k * geometry.pitch;
        page.rects[std::size_t(k)] = {x, y, x + size.width, y + size.height};
        font.draw(view, x, y, text, colour);
        if (i == current && content.kind == PageKind::Title) {
            // The marker files are read only when a page really shows the arrow, which is at most
            // once per call.
            if (!marker) marker.emplace();
            // Centres the arrow on the text's height: for text 18 pixels high it starts 7 pixels
            // above the text.
            marker->draw(view, x - kMarkerGap, y + size.height / 2 - kMarkerSize / 2);
        }
    }

    const int lowFlags = flags & 0xFF;
    for (const Label& label : kLabels) {
        if (!(lowFlags & label.flag)) continue;
        // The table's positions are scaled to the canvas: 100 becomes 142 on a canvas of 1024, and
        // pageColumn later brings it back to 100.
        const int x =
            ((lowFlags & kPageMenu) ? label.xWithMenu : label.xWithoutMenu) * width / kPageWidth;
        const TextSize size = font.measure(label.text);
        page.rects[std::size_t(label.slot)] = {x, geometry.labelRow, x + size.width,
                                               geometry.labelRow + size.height};
        font.draw(view, x, geometry.labelRow, label.text, colour);
    }
    if (width == kPageWidth) {
        page.pixels = std::move(canvas);
        return page;
    }
    page.pixels = squeezedToPage(canvas, width, geometry.height);
    // Only the columns change, since the squeeze keeps the height. Absent buttons are left alone.
    for (author::ButtonRect& rect : page.rects) {
        if (!rect.present()) continue;
        rect.left = pageColumn(rect.left, width);
        rect.right = pageColumn(rect.right, width);
    }
    return page;
}

MenuButtonRects renderMenuPageTo(const MenuPageContent& content, int flags, int first, int current,
                                 bool ntsc, const MenuSettings& settings,
                                 const std::string& bitmapPath, const std::string& subPicturePath,
                                 const PageBackground* background) {
    DrawnPage page = drawMenuPageWithSubpicture(content, flags, first, current, ntsc, settings,
                                                subPicturePath, background);
    if (!bitmapPath.empty()) {
        Image picture;
        std::string error;
        if (!picture.createFromBitmap(page.view()))
            error = bitmapPath + ": " + picture.lastError();
        else
            picture.saveBmp24(bitmapPath, &error);
        // Either failure ends in this warning, and the rectangles are returned regardless, so the
        // caller learns of an unsaved bitmap only from the log.
        if (!error.empty())
            base::logMessage(base::LogLevel::Warning, "WARN: cannot write %s\n", error.c_str());
    }
    return page.rects;
}

DrawnPage drawMenuPageWithSubpicture(const MenuPageContent& content, int flags, int first,
                                     int current, bool ntsc, const MenuSettings& settings,
                                     const std::string& subPicturePath,
                                     const PageBackground* background) {
    DrawnPage page = drawMenuPage(content, flags, first, current, ntsc, settings, background);
    // The rectangles do not depend on current, only the arrow does, so writing the sub-picture for
    // the page's first entry is enough.
    if (first == current && !subPicturePath.empty())
        author::WriteSubPictureFile(subPicturePath, page.rects, page.height, settings.pageShape);
    return page;
}

void RenderMenuPage(const MenuPageContent& parent, int albumIndex, MenuPageFiles& files, int flags,
                    int first, int current, MenuButtonRects& rects, const RenderOptions& options,
                    const MenuSettings& settings) {
    const std::string folder = base::withTrailingSlash(options.temporaryFolder);
    const bool titlePage = parent.kind == PageKind::Title;

    std::string subPicture;
    if (first == current) {
        // The page number counts from 1: first = 6 gives 6 / 6 + 1 = 2.
        const std::string pageName =
            base::formatText("%s_%d", parent.parentTitle.c_str(), first / kEntriesPerPage + 1);
        subPicture = folder + base::sanitizeFileNamePart(pageName) + "_sub.vob";
    }

    MenuPageFiles produced;
    // For first = 6 this accepts 6 to 11, as far as there are entries. Otherwise the bitmap path
    // stays empty and nothing is saved for the entry.
    const bool currentDrawn = current >= first && current < first + kEntriesPerPage &&
                              current >= 0 && current < int(parent.entries.size());
    if (currentDrawn) {
        const PageEntry& entry = parent.entries[std::size_t(current)];
        const std::string name = base::sanitizeFileNamePart(entry.title);
        // The album and song numbers keep songs with equal titles apart: song 0 of album 2,
        // "Intro", gets "2_0_Intro1.bmp" and "2_0_Intro.vob". Only the bitmap is written here; the
        // still video, audio and vob are just names for the caller.
        const std::string stem =
            titlePage ? folder + base::formatText("%d_%d_", albumIndex, current) + name
                      : folder + name;
        produced.bitmap = stem + "1.bmp";
        produced.stillVideo = stem + ".m2v";
        produced.vob = stem + ".vob";
        produced.audio =
            stem + base::audioExtension(static_cast<base::AudioFormat>(options.audioFormat));
        // The ripped copy of a CD track has served its purpose once converted; a file of that
        // name that is not this song's source is the user's and stays.
        const std::string ripped = folder + name + ".wav";
        // The paths are compared as text, so a source spelt differently is kept.
        if (!entry.sourcePath.empty() && entry.sourcePath == ripped) removeIfPresent(ripped);
    }

    rects = renderMenuPageTo(parent, flags, first, current, options.ntsc, settings, produced.bitmap,
                             subPicture);
    // Fields this call did not produce are left as they were, so a caller that passes the same
    // files for a whole page keeps the sub-picture name from the first call.
    if (currentDrawn) {
        files.bitmap = produced.bitmap;
        files.stillVideo = produced.stillVideo;
        files.audio = produced.audio;
        files.vob = produced.vob;
    }
    if (!subPicture.empty()) files.subPicture = subPicture;
}

}  // namespace tavrel::menu
