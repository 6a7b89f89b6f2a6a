// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The menu design page's font dialog: Qt's font dialog (face, size, style, strike-out and
// underline) with a colour choice that starts at black, mapped to and from the stored font
// description. Sizes: the description holds pixels (negative height), the dialog points.
#include <QDialog>
#include <cstdint>
#include <optional>

#include "menu/text_drawing.h"

class QFontDialog;

namespace tavrel::ui {

class ColourButton;

// The dialog's font for a description, in points at dotsPerInch.
QFont dialogFontOf(const menu::FontDescription& description, double dotsPerInch);
// The description for the dialog's font: face, pixel height, weight, italic, underline and
// strike-out from the font; width, escapement and orientation 0 as a new font has them; the
// remaining fields kept from previous.
menu::FontDescription descriptionOf(const QFont& font, const menu::FontDescription& previous,
                                    double dotsPerInch);

struct FontChoice {
    menu::FontDescription font;
    std::uint32_t colour = 0;  // 0x00BBGGRR
};

class MenuFontDialog : public QDialog {
    Q_OBJECT
public:
    MenuFontDialog(const menu::FontDescription& current, QWidget* parent = nullptr);

    FontChoice choice() const;
    QFontDialog* fontChooser() const { return m_fonts; }
    ColourButton* colourChooser() const { return m_colour; }

private:
    menu::FontDescription m_start;
    QFontDialog* m_fonts;
    ColourButton* m_colour;
};

// Runs the dialog; nothing when it is cancelled.
std::optional<FontChoice> chooseMenuFont(const menu::FontDescription& current, QWidget* parent);

}  // namespace tavrel::ui
