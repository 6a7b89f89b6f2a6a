// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/menu_preview_widget.h"

#include <QPainter>

#include "project/audio_list.h"

namespace tavrel::ui {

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

void MenuPreviewWidget::redraw() {
    m_preview.redraw(m_list ? m_list->disc() : nullptr, m_settings);
    update();
    emit redrawn();
}

QImage MenuPreviewWidget::pageImage() const {
    // The buffer stays alive and unchanged while the image is in use: painting is synchronous.
    return QImage(m_preview.pixels(), menu::kPreviewBufferWidth, menu::kPreviewBufferHeight,
                  menu::MenuPreview::kStride, QImage::Format_BGR888);
}

QImage MenuPreviewWidget::pageCopy() const {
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
