// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/colour_button.h"

#include <QColorDialog>
#include <QGuiApplication>
#include <QPainter>
#include <QScreen>
#include <QStyleOptionButton>

#include "menu/colour_palette.h"
#include "ui/colour_palette_popup.h"
#include "ui/colour_value.h"

namespace tavrel::ui {

// Paints a button filled with its colour and lets the user change it through a popup or a colour
// dialog. A click runs openPopup(); the popup's commit and an accepted dialog both end in take(),
// which stores the colour and reports a change. m_popup empties itself when the popup is deleted,
// so it also tells whether one is open.
ColourButton::ColourButton(QWidget* parent) : QAbstractButton(parent) {
    setFocusPolicy(Qt::StrongFocus);
    // It shows only its colour: screen readers need a name.
    setAccessibleName(tr("Colour"));
    connect(this, &QAbstractButton::clicked, this, &ColourButton::openPopup);
}

ColourButton::~ColourButton() {
    // An open popup goes first, so its last commit finds no half-destroyed button.
    if (m_popup) {
        m_popup->disconnect(this);
        delete m_popup.data();
    }
}

ColourPalettePopup* ColourButton::popup() const { return m_popup.data(); }

void ColourButton::setColour(std::uint32_t colour) {
    // Drops the top byte, so take() compares plain 24-bit values. No signal is sent from here.
    m_colour = colour & 0xFFFFFF;
    update();
}

void ColourButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    // The bevel is left out while the popup is open.
    if (!m_popup) {
        QStyleOptionButton option;
        option.initFrom(this);
        option.state |= isDown() ? QStyle::State_Sunken : QStyle::State_Raised;
        style()->drawPrimitive(QStyle::PE_PanelButtonBevel, &option, &painter, this);
    }
    const QRect inside = rect().adjusted(3, 3, -3, -3);
    // At 20 x 16 the colour fills x 3 to 16 and y 3 to 12, and the notch below covers x 11 to 16
    // and y 9 to 12, ending in the same corner.
    painter.fillRect(inside, qColour(m_colour));
    // The drop-down notch: a small black triangle in a corner cut out of the colour.
    const QRect notch(inside.right() - 5, inside.bottom() - 3, 6, 4);
    painter.fillRect(notch, palette().button());
    const QPoint triangle[] = {{notch.left(), notch.top() + 1},
                               {notch.right(), notch.top() + 1},
                               {notch.center().x(), notch.bottom()}};
    painter.setPen(Qt::black);
    painter.setBrush(Qt::black);
    painter.drawPolygon(triangle, 3);
}

void ColourButton::openPopup() {
    if (m_popup) return;
    auto* popup = new ColourPalettePopup(m_colour, this);
    m_popup = popup;
    connect(popup, &ColourPalettePopup::committed, this, &ColourButton::take);
    // Queued, so the popup finishes closing itself before the modal dialog starts.
    connect(popup, &ColourPalettePopup::moreColoursRequested, this, &ColourButton::openColourDialog,
            Qt::QueuedConnection);
    // Repaints to bring the bevel back.
    connect(popup, &QObject::destroyed, this, [this] { update(); });
    const QPoint bottomLeft = mapToGlobal(QPoint(0, height()));
    const QScreen* screen = this->screen();
    const QRect area = screen ? screen->geometry() : QRect(0, 0, 1024, 768);
    // QRect::right() is the last pixel inside: a screen 1920 wide from 0 gives 1919, hence the +
    // 1.
    const menu::ScreenPoint at =
        menu::palettePlacement(bottomLeft.x(), bottomLeft.y(), area.right() + 1, area.bottom() + 1);
    popup->move(at.x, at.y);
    popup->show();
    popup->setFocus();
    update();
}

void ColourButton::take(std::uint32_t colour) {
    colour &= 0xFFFFFF;
    const bool changed = colour != m_colour;
    // Stored before the signal, so a handler that calls colour() gets the new value.
    m_colour = colour;
    update();
    if (changed) emit colourChanged(colour);
}

void ColourButton::openColourDialog(std::uint32_t start) {
    QColorDialog dialog(qColour(start), this);
    if (dialog.exec() == QDialog::Accepted) take(colourValue(dialog.selectedColor()));
}

}  // namespace tavrel::ui
