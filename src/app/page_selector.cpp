// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/page_selector.h"

#include <QMouseEvent>
#include <QPainter>

#include "ui/pictures.h"

namespace tavrel::app {

PageSelector::PageSelector(QWidget* parent) : QWidget(parent) {
    setObjectName("PageSelector");
    setCursor(Qt::PointingHandCursor);
    for (int k = 0; k < kPages; ++k) m_pictures[k] = ui::loadPicture(QString("selector-%1").arg(k));
}

int PageSelector::pageAt(int x) const {
    const int area = std::max(1, width() / kPages);
    return std::clamp(x / area, 0, kPages - 1);
}

void PageSelector::setCurrent(int page) {
    if (page < 0 || page >= kPages || page == m_current) return;
    m_current = page;
    update();
}

void PageSelector::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    const int page = pageAt(event->position().toPoint().x());
    setCurrent(page);
    emit pageChosen(page);
}

void PageSelector::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const QPixmap& picture = m_pictures[m_current];
    painter.drawPixmap(QRectF(rect()), picture, QRectF(picture.rect()));
}

}  // namespace tavrel::app
