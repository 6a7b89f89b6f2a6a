// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The colour button of the menu design page: shows a colour (0x00BBGGRR) with a drop-down
// notch and opens the colour palette popup beside itself; the colour dialog is reached through
// the popup's more-colours button.
#include <QAbstractButton>
#include <QPointer>
#include <cstdint>

namespace tavrel::ui {

class ColourPalettePopup;

class ColourButton : public QAbstractButton {
    Q_OBJECT
public:
    explicit ColourButton(QWidget* parent = nullptr);
    ~ColourButton() override;

    std::uint32_t colour() const { return m_colour; }
    void setColour(std::uint32_t colour);
    // The popup while it is open (tests drive it), else null.
    ColourPalettePopup* popup() const;

    QSize sizeHint() const override { return {20, 16}; }

signals:
    // A committed colour that differs from the one shown.
    void colourChanged(std::uint32_t colour);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void openPopup();
    void take(std::uint32_t colour);
    void openColourDialog(std::uint32_t start);

    std::uint32_t m_colour = 0;
    QPointer<ColourPalettePopup> m_popup;
};

}  // namespace tavrel::ui
