// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The colour palette popup of the colour button: a 191 x 150 grid of colours with a swatch, the
// colour text and a more-colours button below. Hovering picks the colour under the pointer
// (outside the popup, the screen pixel: an eyedropper); releasing the mouse, Return or losing
// activation commits it; Escape closes without committing; the arrow keys walk the grid.
// Colours are 0x00BBGGRR.
#include <QWidget>
#include <cstdint>

namespace tavrel::ui {

class ColourPalettePopup : public QWidget {
    Q_OBJECT
public:
    // A top-level popup owned by parent (the button), placed by the caller.
    ColourPalettePopup(std::uint32_t colour, QWidget* parent);

    std::uint32_t currentColour() const { return m_current; }
    // Where the more-colours button lies, in popup pixels.
    static QRect moreColoursRect() { return {167, 126, 16, 16}; }

signals:
    // One of these is sent once, then the popup closes (and deletes itself).
    void committed(std::uint32_t colour);
    // The more-colours button: the owner opens the colour dialog, starting at colour.
    void moreColoursRequested(std::uint32_t colour);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void pick(const QPoint& position, const QPoint& globalPosition);
    void commit(std::uint32_t colour);
    void openColourDialog();
    void moveCell(int columns, int rows);

    const std::uint32_t m_opening;
    std::uint32_t m_current;
    QPoint m_cell{-1, -1};  // the cell with the focus rectangle
    bool m_done = false;
    bool m_pressedOnMoreColours = false;
};

}  // namespace tavrel::ui
