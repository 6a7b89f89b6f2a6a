// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/menu_preview_widget.h"

#include <QPainter>

#include "project/audio_list.h"

namespace tavrel::ui {

MenuPreviewWidget::MenuPreviewWidget(base::Host& host, QWidget* parent)
    : QWidget(parent), m_host(host), m_settings(menu::defaultMenuSettings()) {
    setFixedSize(menu::kPreviewWidth, menu::kPreviewHeight);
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
    painter.setClipRect(QRect(0, 0, menu::kPreviewAreaWidth, menu::kPreviewHeight));
    painter.drawImage(0, 0, pageImage());
}

}  // namespace tavrel::ui
