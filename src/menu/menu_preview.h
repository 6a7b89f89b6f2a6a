// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The menu preview: the chosen background, resampled once to 518 x 360 and drawn at 513 x 360,
// with the first entries of the audio list in the chosen font and colour, composed into a
// 720 x 576 page buffer (24-bit, rows top-down) whose top-left 513 x 360 pixels the build page
// copies. A 16:9 page shape shows the page as a 513 x 288 band between black bars, its lines
// moved with it. The preview owns its buffer and background. Needs a QGuiApplication for the text
// (see guiApplicationExists); nothing here throws except std::bad_alloc.
#include <memory>
#include <string>
#include <vector>

#include "base/host.h"
#include "menu/image.h"
#include "menu/menu_settings.h"

namespace tavrel::project {
class Node;
}

namespace tavrel::menu {

inline constexpr int kPreviewBufferWidth = 720;
inline constexpr int kPreviewBufferHeight = 576;
inline constexpr int kPreviewWidth = 513;  // the client size, and what the build page copies
inline constexpr int kPreviewHeight = 360;
inline constexpr int kPreviewAreaWidth = 518;  // texts are centred in this width
inline constexpr const char* kCannotLoadBackgroundMessage = "Can not load file %s";

// The texts the preview writes: at most six lines from y 50 down by 40, each centred in the
// preview area, and "next" at (350, 290) when the list holds more.
struct PreviewText {
    std::vector<std::string> lines;
    bool next = false;
    bool albums = false;  // album titles, as the album menu shows them, rather than song titles
};
inline constexpr int kPreviewFirstLineY = 50;
inline constexpr int kPreviewLinePitch = 40;
inline constexpr int kPreviewMaxLines = 6;
inline constexpr int kPreviewNextX = 350;
inline constexpr int kPreviewNextY = 290;

// From the audio list's disc entry (null for an empty list): no album, or one album without
// songs, gives "Tavrel"; one album its songs' titles; more albums their titles without the
// "Album N - " prefix.
PreviewText previewTextOf(const project::Node* disc);
// An album's page: its songs' titles ("Tavrel" without songs).
PreviewText previewTextOfAlbum(const project::Node& album);
// Left edge of a line of the given width: (518 - width) / 2, truncating.
int previewLineX(int textWidth);

// The rows of the client area the page takes: all 360 for 4:3, a 16:9 band in the middle.
struct PreviewFrame {
    int top = 0;
    int height = kPreviewHeight;
};
PreviewFrame previewFrame(base::PageShape shape);
// Where a row of the 4:3 preview (a line's top, "next") lies in the frame.
int previewRow(int row, const PreviewFrame& frame);

class MenuPreview {
public:
    MenuPreview();

    // Loads the picture; on failure shows "Can not load file <path>" through host and keeps
    // the previous background. False on failure.
    bool loadBackground(const std::string& path, base::Host& host);
    bool hasBackground() const { return m_background != nullptr; }
    const Image* background() const { return m_background.get(); }

    // Recomposes the page buffer: the background at 513 x 360 (or its 16:9 band) and the texts
    // over it (the buffer is not cleared first), or a white page and no text without a
    // background.
    void redraw(const project::Node* disc, const MenuSettings& settings);
    // The same for one album's page over its cover (any size; drawn to the page's frame), or
    // over the background when cover is null.
    void redrawAlbum(const project::Node& album, const MenuSettings& settings, Image* cover);

    // kPreviewBufferWidth x kPreviewBufferHeight pixels, blue, green, red, rows top-down.
    SurfaceView page() {
        return {m_pixels.data(), kPreviewBufferWidth, kPreviewBufferHeight, kStride, false};
    }
    const std::uint8_t* pixels() const { return m_pixels.data(); }
    static constexpr int kStride = kPreviewBufferWidth * 3;

private:
    void compose(const PreviewText& text, const MenuSettings& settings, Image* background);

    std::vector<std::uint8_t> m_pixels;
    std::unique_ptr<Image> m_background;
};

}  // namespace tavrel::menu
