// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/picture_button.h"

#include <QEvent>
#include <QPainter>
#include <QStyleOptionFocusRect>

#include "ui/pictures.h"

namespace tavrel::ui {

// Draws a push button from pictures, with or without a text. The three pictures are loaded
// together when the name is set, and painting picks one from the state that Qt keeps for the
// widget, so no hover or pressed flag is stored here. Entering and leaving only request a repaint.
// With no text the picture fills the button as far as its proportions allow, and with a text it
// stands at the left end of a panel. Both ways of painting end with the focus frame, so it lies on
// top.
PictureButton::PictureButton(const QString& pictureName, const QString& toolTip, QWidget* parent)
    : QAbstractButton(parent) {
    setToolTip(toolTip);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    setPictureName(pictureName);
}

void PictureButton::setPictureName(const QString& name) {
    m_name = name;
    m_normal = loadPicture(name + "-normal");
    m_hover = loadPicture(name + "-hover");
    m_pressed = loadPicture(name + "-pressed");
    update();
}

// The extra 16 matches the margins in paintEvent, 10 before the text and 6 after it. A picture of
// 64 x 64 pixels at ratio 2 gives 32 x 32; a text 50 wide makes the hint 98, and painting at that
// size leaves 98 - 42 - 6 = 50 for the text.
QSize PictureButton::sizeHint() const {
    QSize size = m_normal.deviceIndependentSize().toSize();
    if (!text().isEmpty()) size.rwidth() += fontMetrics().horizontalAdvance(text()) + 16;
    return size;
}

bool PictureButton::event(QEvent* event) {
    // A button that shows only its picture has no text to read: the tool tip names it, and
    // follows it (play becomes stop).
    if (event->type() == QEvent::ToolTipChange) setAccessibleName(toolTip());
    return QAbstractButton::event(event);
}

void PictureButton::enterEvent(QEnterEvent* event) {
    update();
    QAbstractButton::enterEvent(event);
}

void PictureButton::leaveEvent(QEvent* event) {
    update();
    QAbstractButton::leaveEvent(event);
}

void PictureButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.setRenderHint(QPainter::Antialiasing);
    const bool lit = underMouse() || hasFocus();
    // Pressed wins over hovered or focused.
    const QPixmap& picture = isDown() ? m_pressed : lit ? m_hover : m_normal;
    if (!isEnabled()) painter.setOpacity(0.4);
    if (text().isEmpty()) {
        // Scaled into the button, so a layout that gives it another size never clips it.
        QSizeF size = picture.deviceIndependentSize();
        // A 40 x 20 picture in a 60 x 60 button becomes 60 x 30 and is then centred, with its top
        // at 15.
        size.scale(QSizeF(rect().size()), Qt::KeepAspectRatio);
        QRectF target(QPointF(0, 0), size);
        target.moveCenter(QRectF(rect()).center());
        painter.drawPixmap(target, picture, QRectF(picture.rect()));
        paintFocusFrame(painter);
        return;
    }
    // A picture with a text: a panel as wide as the button, the picture at its left end.
    const QColor panel = palette().color(isDown() ? QPalette::Mid
                                         : lit    ? QPalette::Midlight
                                                  : QPalette::Button);
    painter.setPen(palette().color(QPalette::Mid));
    painter.setBrush(panel);
    // The half-pixel inset keeps the outline, which is centred on its path, inside the widget.
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
    const int side = height();
    painter.drawPixmap(QRectF(0, 0, side, side), picture, QRectF(picture.rect()));
    painter.setPen(palette().color(QPalette::ButtonText));
    const QRect textArea = rect().adjusted(side + 10, 0, -6, 0);
    painter.drawText(textArea, Qt::AlignVCenter | Qt::AlignLeft,
                     fontMetrics().elidedText(text(), Qt::ElideRight, textArea.width()));
    paintFocusFrame(painter);
}

void PictureButton::paintFocusFrame(QPainter& painter) const {
    if (!hasFocus()) return;
    // paintEvent may have lowered the opacity, and its brush would fill the frame over the
    // picture.
    painter.setOpacity(1);
    painter.setPen(QPen(palette().color(QPalette::WindowText), 2));
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 8, 8);
}

}  // namespace tavrel::ui
