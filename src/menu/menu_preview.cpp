// SPDX-License-Identifier: GPL-3.0-or-later
#include "menu/menu_preview.h"

#include <cstring>

#include "base/text.h"
#include "menu/page_renderer.h"
#include "menu/text_drawing.h"
#include "project/audio_tree.h"

namespace tavrel::menu {

namespace {

// Chooses the preview's texts from the audio tree, then composes picture and texts in the page
// buffer. redraw and redrawAlbum differ only in where the texts come from and which picture they
// pass to compose, which lays everything out in 4:3 rows and moves it into the page's frame
// through previewRow. Without a cover, a background must have been loaded first, or the page stays
// without text.
constexpr const char* kEmptyListText = "Tavrel";
constexpr const char* kNextText = "next";

// Copies the first six titles; a seventh child only sets next, so 6 children give six lines
// without "next" and 7 give six lines with it.
void takeTitles(const project::Node& parent, bool albums, PreviewText& text) {
    const int count = parent.childCount();
    for (int i = 0; i < count && i < kPreviewMaxLines; ++i) {
        const std::string& title = parent.child(i)->record().title;
        text.lines.push_back(albums ? withoutAlbumNumber(title) : title);
    }
    text.next = count > kPreviewMaxLines;
}

bool previewShowsAlbums(const project::Node* disc) { return disc && disc->childCount() > 1; }

}  // namespace

PreviewText previewTextOf(const project::Node* disc) {
    PreviewText text;
    const int albums = disc ? disc->childCount() : 0;
    // The order of the tests protects child(0): it is reached only with exactly one album, so
    // never with a null disc.
    if (albums == 0 || (albums == 1 && disc->child(0)->childCount() == 0))
        text.lines.push_back(kEmptyListText);
    else if ((text.albums = previewShowsAlbums(disc)))
        takeTitles(*disc, true, text);
    else
        takeTitles(*disc->child(0), false, text);
    return text;
}

PreviewText previewTextOfAlbum(const project::Node& album) {
    PreviewText text;
    if (album.childCount() == 0)
        text.lines.push_back(kEmptyListText);
    else
        takeTitles(album, false, text);
    return text;
}

// A width of 100 gives 209; a text wider than the area gets a negative edge, 530 giving -6.
int previewLineX(int textWidth) { return (kPreviewAreaWidth - textWidth) / 2; }

PreviewFrame previewFrame(base::PageShape shape) {
    if (shape != base::PageShape::Wide) return {};
    // 513 * 9 / 16 truncates to 288, which leaves 36 black rows above and below.
    const int height = kPreviewWidth * 9 / 16;
    return {(kPreviewHeight - height) / 2, height};
}

int previewRow(int row, const PreviewFrame& frame) {
    // Multiplies before dividing, to keep the fraction until the end: in the 16:9 band row 50
    // becomes 36 + 50 * 288 / 360 = 76. In the 4:3 frame each row maps to itself.
    return frame.top + row * frame.height / kPreviewHeight;
}

MenuPreview::MenuPreview()
    : m_pixels(std::size_t(kStride) * std::size_t(kPreviewBufferHeight), 0) {}

bool MenuPreview::loadBackground(const std::string& path, base::Host& host) {
    // Loaded into a separate image, so that m_background is replaced only after success.
    auto image = std::make_unique<Image>();
    if (!image->loadImageByExtension(path)) {
        host.showMessage(base::formatText(kCannotLoadBackgroundMessage, path.c_str()));
        return false;
    }
    if (image->width() != kPreviewAreaWidth || image->height() != kPreviewHeight)
        image->resampleInPlace(kPreviewAreaWidth, kPreviewHeight);
    m_background = std::move(image);
    return true;
}

void MenuPreview::redraw(const project::Node* disc, const MenuSettings& settings) {
    compose(previewTextOf(disc), settings, m_background.get());
}

void MenuPreview::redrawAlbum(const project::Node& album, const MenuSettings& settings,
                              Image* cover) {
    compose(previewTextOfAlbum(album), settings, cover ? cover : m_background.get());
}

void MenuPreview::compose(const PreviewText& text, const MenuSettings& settings,
                          Image* background) {
    const SurfaceView view = page();
    const PreviewFrame frame = previewFrame(settings.pageShape);
    // Bars are painted on each call, otherwise rows of an earlier 4:3 page would remain in them.
    // The band is filled with white only when no picture is going to cover it.
    for (int y = 0; y < kPreviewHeight; ++y) {
        const bool bar = y < frame.top || y >= frame.top + frame.height;
        if (bar || !background)
            std::memset(view.rowFromTop(y), bar ? 0 : 0xFF, std::size_t(kPreviewWidth) * 3);
    }
    if (!background) return;
    background->drawStretched(view, view, 0, frame.top, kPreviewWidth, frame.height, 255,
                              PixelRect{0, 0, kPreviewBufferWidth, kPreviewBufferHeight});

    const TextFont font(settings.font);
    // Shortened as the pages shorten them.
    const PageKind kind = text.albums ? PageKind::AlbumList : PageKind::Title;
    for (std::size_t k = 0; k < text.lines.size(); ++k) {
        // Shortened before measuring, so that the text actually drawn is the one centred.
        const std::string line = fittedEntryText(font, text.lines[k], kind);
        // Line k starts at row 50 + 40 * k before the mapping, so the sixth is at 250, or at 236
        // in the 16:9 band. The font keeps its size in both shapes.
        font.draw(view, previewLineX(font.measure(line).width),
                  previewRow(kPreviewFirstLineY + int(k) * kPreviewLinePitch, frame), line,
                  settings.textColour);
    }
    if (text.next)
        font.draw(view, kPreviewNextX, previewRow(kPreviewNextY, frame), kNextText,
                  settings.textColour);
}

}  // namespace tavrel::menu
