// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The menu page renderer: draws one menu page (up to six entry names centred over the stretched
// background, the "previous", "next" and "menu" labels, the arrow beside the current song) into
// a 720 x 480 (NTSC) or 720 x 576 (PAL) 24-bit BMP, reports the nine button rectangles in page
// pixels and writes the page's sub-picture file on the page's first call. A 16:9 page (the
// settings' page shape) is drawn on a canvas of the wide picture's shape and squeezed into the
// 720 pixels, so that it shows undistorted at 16:9. Throws base::FatalError only when no Qt GUI
// application can exist for the fonts.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "author/subpicture_file.h"
#include "menu/menu_settings.h"

namespace tavrel::project {
class Node;
}

namespace tavrel::menu {

// The kind of the page's parent entry: the disc entry lists albums, an album lists its songs.
enum class PageKind { AlbumList = 0, Title = 1 };

struct PageEntry {
    std::string title;
    std::string sourcePath;  // a song's audio file; empty for albums
};

// The parent entry and its children in list order.
struct MenuPageContent {
    PageKind kind = PageKind::Title;
    std::string parentTitle;
    std::vector<PageEntry> entries;
};

// The content of an audio list node: an album (kind 1) gives a title page, anything else an
// album-list page.
MenuPageContent pageContentOf(const project::Node& parent);

// An album's title as album-list pages show it: from two characters after its first "-", so
// "Album 3 - My album" shows as "My album".
std::string withoutAlbumNumber(const std::string& title);

// Page flags; only the low byte is read.
inline constexpr int kPagePrevious = 1;
inline constexpr int kPageNext = 2;
inline constexpr int kPageMenu = 4;

// Slots 0-5 are the page's entries in order.
inline constexpr int kSlotPrevious = 6;
inline constexpr int kSlotNext = 7;
inline constexpr int kSlotMenu = 8;
inline constexpr int kEntriesPerPage = 6;
using MenuButtonRects = std::array<author::ButtonRect, 9>;

inline constexpr int kPageWidth = 720;

// The title-safe area across a canvas: a tenth of its width in from either edge, which every
// television shows.
constexpr int titleSafeInset(int canvasWidth) { return canvasWidth / 10; }
inline constexpr int kTitleSafeLeft = titleSafeInset(kPageWidth);
inline constexpr int kTitleSafeRight = kPageWidth - kTitleSafeLeft;

class TextFont;
// The entry text as a page draws it on its line: shortened with "..." to fit the title-safe
// area, on title pages leaving room for the marker on both sides so the text stays centred.
std::string fittedEntryText(const TextFont& font, const std::string& text, PageKind kind,
                            int canvasWidth = kPageWidth);

struct PageGeometry {
    int height;
    int firstTop;  // top of the first entry
    int pitch;     // line pitch
    int labelRow;  // 7 x pitch + 30
    int width;     // of the canvas drawn on: kPageWidth, or square pixels of 16:9 (854, 1024)
};
PageGeometry pageGeometry(bool ntsc, base::PageShape shape = base::PageShape::Standard);

// A drawn page: kPageWidth x height pixels, blue, green, red bytes, rows of 2160 bytes stored
// bottom-up.
struct DrawnPage {
    int height = 0;
    std::vector<std::uint8_t> pixels;
    MenuButtonRects rects{};

    SurfaceView view() { return {pixels.data(), kPageWidth, height, kPageWidth * 3, true}; }
};

// The background picture decoded and stretched to a whole canvas once, for the many pages of one
// build. All black when the picture cannot be loaded (or is no regular file, which is never
// opened); error, when given, then says why.
struct PageBackground {
    std::string path;
    int width = kPageWidth;  // the canvas's
    int height = 0;
    std::vector<std::uint8_t> pixels;  // as DrawnPage::pixels, width pixels a row
};
PageBackground stretchedBackground(const std::string& path, bool ntsc,
                                   base::PageShape shape = base::PageShape::Standard,
                                   std::string* error = nullptr);

// Draws the page whose first entry is `first` (a multiple of 6); the arrow goes beside entry
// `current` on title pages. The background that cannot be loaded leaves the page black; a
// given `background` of the canvas's size and the settings' path is used instead of loading it.
// Fatal when no QGuiApplication exists (the front end creates it).
DrawnPage drawMenuPage(const MenuPageContent& content, int flags, int first, int current, bool ntsc,
                       const MenuSettings& settings, const PageBackground* background = nullptr);

// Draws the page and, when current equals first and subPicturePath is not empty, writes the
// sub-picture file there.
DrawnPage drawMenuPageWithSubpicture(const MenuPageContent& content, int flags, int first,
                                     int current, bool ntsc, const MenuSettings& settings,
                                     const std::string& subPicturePath,
                                     const PageBackground* background = nullptr);

// Draws the page, saves it as a 24-bit BMP to bitmapPath (failures are only logged; an empty
// path saves nothing) and, when current equals first and subPicturePath is not empty, writes
// the sub-picture file there.
MenuButtonRects renderMenuPageTo(const MenuPageContent& content, int flags, int first, int current,
                                 bool ntsc, const MenuSettings& settings,
                                 const std::string& bitmapPath, const std::string& subPicturePath,
                                 const PageBackground* background = nullptr);

// What a build tells the renderer besides the page: the build settings it reads.
struct RenderOptions {
    bool ntsc = true;
    int audioFormat = 0;  // 0 LPCM (.wav), 1 AC3 (.ac3), anything else MP2 (.mp2)
    std::string temporaryFolder;
};

// Names of the current entry's intermediate files in the temporary folder.
struct MenuPageFiles {
    std::string bitmap;
    std::string stillVideo;
    std::string subPicture;  // set only on a page's first call
    std::string audio;
    std::string vob;
};

// The whole renderer call of a build: draws and saves the page, builds the file names of the
// current entry (titles pass through base::sanitizeFileNamePart, so no name leaves the
// temporary folder), deletes "<title>.wav" in the temporary folder when it is the current song's
// own source (a ripped CD track already converted), and writes the sub-picture file
// "<parent title>_<page>_sub.vob" when current equals first. Fields of files are only set when
// produced; the rectangles are always replaced.
void RenderMenuPage(const MenuPageContent& parent, int albumIndex, MenuPageFiles& files, int flags,
                    int first, int current, MenuButtonRects& rects, const RenderOptions& options,
                    const MenuSettings& settings);

}  // namespace tavrel::menu
