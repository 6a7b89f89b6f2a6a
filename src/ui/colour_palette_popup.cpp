// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/colour_palette_popup.h"

#include <QBitmap>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QScreen>
#include <algorithm>

#include "menu/colour_palette.h"
#include "ui/colour_value.h"

namespace tavrel::ui {

namespace {

// Lets the user pick a colour from a grid, from anywhere on the screen, or with the arrow keys.
// Mouse moves go through pick() and arrows through moveCell(); both keep m_current and m_cell up
// to date for painting. The popup ends through commit(), Escape or openColourDialog(), and m_done
// makes sure that at most one result is sent, since closing also runs hideEvent().
const QColor kLineColour(128, 128, 128);
const QColor kStripColour(212, 208, 200);

// A 16 x 16 eyedropper lying diagonally, its tip at the bottom-left corner (the hot spot).
QCursor eyedropperCursor() {
    QBitmap shape(16, 16);
    shape.fill(Qt::color0);
    QBitmap mask(16, 16);
    mask.fill(Qt::color0);
    for (QBitmap* bitmap : {&shape, &mask}) {
        QPainter painter(bitmap);
        // Pixels set in both bitmaps show black, and those set only in the mask show white. The
        // wider mask pen thus puts a light edge around the dark line, which keeps it visible on
        // dark colours.
        painter.setPen(QPen(Qt::color1, bitmap == &mask ? 3 : 1));
        painter.drawLine(0, 15, 10, 5);
        painter.setBrush(Qt::color1);
        painter.drawEllipse(QPoint(12, 3), 3, 3);
    }
    return QCursor(shape, mask, 0, 15);
}

std::uint32_t screenPixel(const QPoint& global) {
    QScreen* screen = QGuiApplication::screenAt(global);
    // Black stands in when the point is on no screen or the grab gives no image.
    if (!screen) return 0;
    // The grab counts from the screen's own corner: on a screen that starts at (1920, 0), global
    // (2000, 50) becomes (80, 50).
    const QPoint local = global - screen->geometry().topLeft();
    const QImage pixel = screen->grabWindow(0, local.x(), local.y(), 1, 1).toImage();
    return pixel.isNull() ? 0 : colourValue(pixel.pixelColor(0, 0));
}

}  // namespace

ColourPalettePopup::ColourPalettePopup(std::uint32_t colour, QWidget* parent)
    : QWidget(parent, Qt::Popup | Qt::WindowStaysOnTopHint),
      m_opening(colour & 0xFFFFFF),
      m_current(m_opening) {
    setWindowTitle(QStringLiteral("Palatte"));
    // Each close() ends in deletion, so the owner must not count on the popup after it has closed.
    setAttribute(Qt::WA_DeleteOnClose);
    setFixedSize(menu::kPaletteWidth, menu::kPaletteHeight);
    // Moves arrive with no button held, so the colour shown follows the pointer.
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
    setCursor(eyedropperCursor());
}

void ColourPalettePopup::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), Qt::white);
    const int cell = menu::kPaletteCell;
    // Each square is painted one pixel short of its cell, leaving the right column and bottom row
    // of pixels for the grid lines.
    for (int column = 0; column < menu::kPaletteColumns; ++column)
        for (int row = 0; row < menu::kPaletteRows; ++row)
            painter.fillRect(column * cell, row * cell, cell - 1, cell - 1,
                             qColour(menu::paletteCellColour(column, row)));
    painter.setPen(kLineColour);
    for (int x = cell - 1; x < menu::kPaletteColumns * cell - 1; x += cell)
        painter.drawLine(x, 0, x, menu::kPaletteGridBottom - 1);
    for (int y = cell - 1; y < menu::kPaletteGridBottom; y += cell)
        painter.drawLine(0, y, menu::kPaletteColumns * cell - 2, y);
    // A negative x means that no cell is marked, as after pointing outside the grid.
    if (m_cell.x() >= 0) {
        // The focus rectangle: a dotted frame on the lines around the cell.
        painter.setPen(QPen(Qt::black, 1, Qt::DotLine));
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(m_cell.x() * cell - 1, m_cell.y() * cell - 1, cell, cell);
    }

    painter.fillRect(0, menu::kPaletteGridBottom, width(), height() - menu::kPaletteGridBottom,
                     kStripColour);
    painter.setPen(Qt::black);
    painter.setBrush(qColour(m_current));
    painter.drawRect(5, 125, 35, 18);
    QFont font(QStringLiteral("sans-serif"));
    font.setPixelSize(12);
    painter.setFont(font);
    painter.drawText(80, 127 + painter.fontMetrics().ascent(),
                     QString::fromStdString(menu::paletteColourText(m_current)));
    // The more-colours button: three overlapping squares.
    const QRect more = moreColoursRect();
    painter.fillRect(more, kStripColour.lighter(110));
    painter.setPen(Qt::black);
    painter.setBrush(QColor(255, 0, 0));
    painter.drawRect(more.left() + 1, more.top() + 1, 8, 8);
    painter.setBrush(QColor(0, 255, 0));
    painter.drawRect(more.left() + 6, more.top() + 4, 8, 8);
    painter.setBrush(QColor(255, 255, 0));
    painter.drawRect(more.left() + 3, more.top() + 7, 8, 8);
}

void ColourPalettePopup::pick(const QPoint& position, const QPoint& globalPosition) {
    // Starts with no cell marked; only a point inside one of the grid's columns sets it again.
    m_cell = QPoint(-1, -1);
    if (!rect().contains(position)) {
        unsetCursor();
        setCursor(eyedropperCursor());
        m_current = screenPixel(globalPosition);
    } else if (position.y() >= menu::kPaletteGridBottom) {
        setCursor(Qt::ArrowCursor);
        // Over the bottom strip the choice goes back to the opening colour, so a release there,
        // off the more-colours button, commits the colour the popup began with.
        m_current = m_opening;
    } else {
        setCursor(eyedropperCursor());
        const int column = position.x() / menu::kPaletteCell;
        const int row = position.y() / menu::kPaletteCell;
        // The white margin right of the last column gives a column number past the end, and no
        // cell is marked for it.
        if (column < menu::kPaletteColumns) m_cell = QPoint(column, row);
        // On a line between squares or the white margin: the colour of that pixel.
        const bool onLine = position.x() < menu::kPaletteColumns * menu::kPaletteCell - 1;
        m_current = menu::paletteColourAt(position.x(), position.y())
                        .value_or(colourValue(onLine ? kLineColour : QColor(Qt::white)));
    }
    update();
}

void ColourPalettePopup::mouseMoveEvent(QMouseEvent* event) {
    pick(event->position().toPoint(), event->globalPosition().toPoint());
}

void ColourPalettePopup::mousePressEvent(QMouseEvent* event) {
    // A press outside must not close the popup as Qt's popups do: it picks a screen colour.
    m_pressedOnMoreColours = moreColoursRect().contains(event->position().toPoint());
    if (!m_pressedOnMoreColours)
        pick(event->position().toPoint(), event->globalPosition().toPoint());
}

void ColourPalettePopup::mouseReleaseEvent(QMouseEvent* event) {
    if (m_pressedOnMoreColours && moreColoursRect().contains(event->position().toPoint())) {
        openColourDialog();
        return;
    }
    m_pressedOnMoreColours = false;
    // Picks again at the release point, so dragging from one square to another commits the last
    // one.
    pick(event->position().toPoint(), event->globalPosition().toPoint());
    commit(m_current);
}

void ColourPalettePopup::moveCell(int columns, int rows) {
    // With no cell marked, the first arrow key goes to the top-left cell whatever its direction.
    // After that the clamps stop the mark at the edges, without wrapping.
    QPoint cell = m_cell.x() < 0 ? QPoint(0, 0) : m_cell + QPoint(columns, rows);
    cell.setX(std::clamp(cell.x(), 0, menu::kPaletteColumns - 1));
    cell.setY(std::clamp(cell.y(), 0, menu::kPaletteRows - 1));
    m_cell = cell;
    m_current = menu::paletteCellColour(cell.x(), cell.y());
    update();
}

void ColourPalettePopup::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
        case Qt::Key_Escape:
            // Set before close(), because hideEvent() would otherwise commit the current colour on
            // Escape.
            m_done = true;
            close();
            return;
        case Qt::Key_Return:
        case Qt::Key_Enter:
        case Qt::Key_Space:
            commit(m_current);
            return;
        case Qt::Key_Left:
            moveCell(-1, 0);
            return;
        case Qt::Key_Right:
            moveCell(1, 0);
            return;
        case Qt::Key_Up:
            moveCell(0, -1);
            return;
        case Qt::Key_Down:
            moveCell(0, 1);
            return;
        default:
            QWidget::keyPressEvent(event);
    }
}

void ColourPalettePopup::hideEvent(QHideEvent* event) {
    // Losing activation hides a popup: that commits too.
    commit(m_current);
    QWidget::hideEvent(event);
}

void ColourPalettePopup::commit(std::uint32_t colour) {
    if (m_done) return;
    // Set before the signal and close(): closing hides the popup, and hideEvent() calls commit()
    // again, which must then return at once.
    m_done = true;
    emit committed(colour);
    close();
}

void ColourPalettePopup::openColourDialog() {
    // Keeps the hide that follows from also sending committed; the dialog's result takes its
    // place.
    m_done = true;
    emit moreColoursRequested(m_current);
    close();
}

}  // namespace tavrel::ui
