// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/page_selector.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

#include "ui/pictures.h"

namespace tavrel::app {

// Shows one picture for the current page and turns clicks and keys into page choices. Mouse and
// keyboard both end in choose(), which moves the selection through setCurrent() and then emits
// pageChosen. Calling setCurrent() directly moves the selection without the signal, so code that
// already switched the page can use it without a loop. m_current stays within 0 to kPages - 1,
// which lets painting index the pictures unchecked.
PageSelector::PageSelector(QWidget* parent) : QWidget(parent) {
    setObjectName("PageSelector");
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setAccessibleName(tr("Pages"));
    for (int k = 0; k < kPages; ++k) m_pictures[k] = ui::loadPicture(QString("selector-%1").arg(k));
}

int PageSelector::pageAt(int x) const {
    // At least 1, so a widget narrower than three pixels does not divide by zero.
    const int area = std::max(1, width() / kPages);
    // The division can leave a remainder: at width 520 an area is 173, and x = 519 gives 3, which
    // is clamped to page 2.
    return std::clamp(x / area, 0, kPages - 1);
}

void PageSelector::setCurrent(int page) {
    if (page < 0 || page >= kPages || page == m_current) return;
    m_current = page;
    update();
}

// Emits even when page is already current, as with Left on page 0; receivers must accept a
// repeated page.
void PageSelector::choose(int page) {
    setCurrent(page);
    emit pageChosen(page);
}

void PageSelector::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    choose(pageAt(event->position().toPoint().x()));
}

void PageSelector::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
        case Qt::Key_Left:
            choose(std::max(m_current - 1, 0));
            break;
        case Qt::Key_Right:
            choose(std::min(m_current + 1, kPages - 1));
            break;
        case Qt::Key_Home:
            choose(0);
            break;
        case Qt::Key_End:
            choose(kPages - 1);
            break;
        default:
            QWidget::keyPressEvent(event);
    }
}

void PageSelector::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const QPixmap& picture = m_pictures[m_current];
    painter.drawPixmap(QRectF(rect()), picture, QRectF(picture.rect()));
    if (!hasFocus()) return;
    // In the text colour, which shows on the blue of the page shown as on the grey of the others.
    const int area = width() / kPages;
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(palette().color(QPalette::WindowText), 2));
    painter.setBrush(Qt::NoBrush);
    // Drawn inside the area so that the 2 pixel pen is not cut at the edges: for page 2 at width
    // 520 the frame runs from 348 to 517.
    painter.drawRoundedRect(QRectF(m_current * area, 0, area, height()).adjusted(2, 2, -2, -2), 6,
                            6);
}

}  // namespace tavrel::app
