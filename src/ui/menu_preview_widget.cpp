// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/menu_preview_widget.h"

#include <QPainter>

#include "project/audio_list.h"

namespace tavrel::ui {

// Keeps a rendered menu page in m_preview and paints it scaled and centred: in a widget of 1026 x
// 400 it is 570 x 400 at x 228. Changes to the list, settings or cover source, and backgrounds
// that load, lead to redraw(), which renders either the disc or the album named by shownAlbum(),
// then schedules a repaint and emits redrawn. Painting only copies the finished buffer.
QRect previewPlace(QSize widget) {
    const QSize picture =
        QSize(menu::kPreviewWidth, menu::kPreviewHeight).scaled(widget, Qt::KeepAspectRatio);
    return QRect(
        QPoint((widget.width() - picture.width()) / 2, (widget.height() - picture.height()) / 2),
        picture);
}

MenuPreviewWidget::MenuPreviewWidget(base::Host& host, QWidget* parent)
    : QWidget(parent), m_host(host), m_settings(menu::defaultMenuSettings()) {
    setMinimumSize(sizeHint());
    m_preview.redraw(nullptr, m_settings);
}

// Unregisters from the list, which would otherwise keep calling a destroyed listener.
MenuPreviewWidget::~MenuPreviewWidget() { setAudioList(nullptr); }

void MenuPreviewWidget::setAudioList(project::AudioList* list) {
    if (m_list) m_list->removeListener(this);
    m_list = list;
    if (m_list) m_list->addListener(this);
    redraw();
}

bool MenuPreviewWidget::loadBackground(const std::string& path) {
    const bool loaded = m_preview.loadBackground(path, m_host);
    if (loaded) redraw();
    return loaded;
}

void MenuPreviewWidget::setSettings(const menu::MenuSettings& settings) {
    m_settings = settings;
    redraw();
}

QSize MenuPreviewWidget::sizeHint() const { return {menu::kPreviewWidth, menu::kPreviewHeight}; }

void MenuPreviewWidget::setCoverSource(CoverSource source) {
    m_coverSource = std::move(source);
    forgetCover();
}

void MenuPreviewWidget::forgetCover() {
    // The album is remembered by address only, and a new node could reuse the address of a removed
    // one. Clearing it forces a fresh lookup.
    m_coverAlbum = nullptr;
    m_cover.reset();
    redraw();
}

const project::Node* MenuPreviewWidget::shownAlbum() const {
    if (!m_list || !m_coverSource || m_settings.albumBackgrounds != menu::AlbumBackgrounds::Covers)
        return nullptr;
    const project::Node* selected = m_list->selectedNode();
    if (!selected || selected->record().kind == project::EntryKind::Disc) return nullptr;
    // A selected song stands for the album that holds it.
    return selected->record().kind == project::EntryKind::Song ? selected->parent() : selected;
}

void MenuPreviewWidget::redraw() {
    const project::Node* album = shownAlbum();
    if (!album) {
        m_preview.redraw(m_list ? m_list->disc() : nullptr, m_settings);
    } else {
        // The source is asked once per album and shape. The key is stored before asking, so
        // finding no cover is remembered too and later redraws do not search again.
        if (album != m_coverAlbum || m_settings.pageShape != m_coverShape) {
            m_coverAlbum = album;
            m_coverShape = m_settings.pageShape;
            m_cover.reset();
            std::optional<menu::PageBackground> cover = m_coverSource(*album, m_settings.pageShape);
            auto picture = std::make_unique<menu::Image>();
            // Rows are packed at three bytes a pixel: a cover 720 wide has rows of 2160 bytes. If
            // this fails, m_cover stays null.
            if (cover && picture->createFromBitmap({cover->pixels.data(), cover->width,
                                                    cover->height, cover->width * 3, true}))
                m_cover = std::move(picture);
        }
        m_preview.redrawAlbum(*album, m_settings, m_cover.get());
    }
    // update() only queues the painting, while redrawn is emitted at once, when the buffer already
    // holds the new page.
    update();
    emit redrawn();
}

QImage MenuPreviewWidget::pageImage() const {
    // The buffer stays alive and unchanged while the image is in use: painting is synchronous.
    return QImage(m_preview.pixels(), menu::kPreviewBufferWidth, menu::kPreviewBufferHeight,
                  menu::MenuPreview::kStride, QImage::Format_BGR888);
}

QImage MenuPreviewWidget::pageCopy() const {
    // pageImage() merely wraps the preview's buffer; copy() gives the caller pixels that later
    // redraws leave alone.
    return pageImage().copy(0, 0, menu::kPreviewWidth, menu::kPreviewHeight);
}

void MenuPreviewWidget::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), Qt::white);
    painter.fillRect(rect(), QBrush(QColor(191, 191, 191), Qt::DiagCrossPattern));
    // Drawn as large as the widget allows; the cross-hatch fills the rest.
    const QRect place = previewPlace(size());
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(place, pageCopy());
}

}  // namespace tavrel::ui
