// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/font_dialog.h"

#include <QDialogButtonBox>
#include <QFontDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QScreen>
#include <QVBoxLayout>
#include <cmath>

#include "menu/menu_design_state.h"
#include "menu/menu_settings.h"
#include "ui/colour_button.h"

namespace tavrel::ui {

namespace {

// Converts between the stored font description, sized in pixels, and the point sizes of Qt's font
// chooser, and runs a modal dialog around the two conversions. A description goes in through
// dialogFontOf and comes out through descriptionOf, which starts from the original so that fields
// the chooser has no say in survive. Both directions use the dots per inch of the parent's screen,
// or 96 without one, so that each undoes the other's scaling.
double dotsPerInchOf(const QWidget* widget) {
    const QScreen* screen = widget ? widget->screen() : nullptr;
    const double dpi = screen ? screen->logicalDotsPerInchY() : 96.0;
    return dpi > 0 ? dpi : 96.0;
}

}  // namespace

QFont dialogFontOf(const menu::FontDescription& description, double dotsPerInch) {
    QFont font = menu::toQFont(menu::drawableFont(description));
    const int pixels = font.pixelSize() > 0 ? font.pixelSize() : 16;
    // At 96 dots per inch, 16 pixels become 12 points.
    font.setPointSizeF(pixels * 72.0 / dotsPerInch);
    return font;
}

menu::FontDescription descriptionOf(const QFont& font, const menu::FontDescription& previous,
                                    double dotsPerInch) {
    menu::FontDescription d = previous;
    const QStringList families = font.families();
    d.faceName = (families.isEmpty() ? font.family() : families.front()).toStdString();
    // A font sized in points reports a pixel size of -1, so its pixels come from the points: 12
    // points at 96 dots per inch give 16, stored as height -16.
    const double pixels =
        font.pixelSize() > 0 ? font.pixelSize() : font.pointSizeF() * dotsPerInch / 72.0;
    d.height = -std::max(1, int(std::lround(pixels)));
    d.width = 0;
    d.escapement = 0;
    d.orientation = 0;
    d.weight = font.weight();
    d.italic = font.italic() ? 1 : 0;
    d.underline = font.underline() ? 1 : 0;
    d.strikeOut = font.strikeOut() ? 1 : 0;
    return menu::drawableFont(d);
}

MenuFontDialog::MenuFontDialog(const menu::FontDescription& current, QWidget* parent)
    : QDialog(parent), m_start(current) {
    setWindowTitle(QStringLiteral("Font"));
    m_fonts = new QFontDialog(this);
    // A QDialog is a window of its own by default; this flag embeds it as a plain child. The
    // native dialog could not be embedded, and the button box below replaces the chooser's
    // buttons.
    m_fonts->setWindowFlags(Qt::Widget);
    m_fonts->setOptions(QFontDialog::NoButtons | QFontDialog::DontUseNativeDialog);
    m_fonts->setCurrentFont(dialogFontOf(current, dotsPerInchOf(parent)));

    m_colour = new ColourButton(this);
    m_colour->setColour(menu::kFontDialogStartColour);
    m_colour->setFixedSize(40, 20);
    auto* colourRow = new QHBoxLayout;
    colourRow->addWidget(new QLabel(QStringLiteral("Colour:"), this));
    colourRow->addWidget(m_colour);
    colourRow->addStretch();

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_fonts);
    layout->addLayout(colourRow);
    layout->addWidget(buttons);
}

FontChoice MenuFontDialog::choice() const {
    return {descriptionOf(m_fonts->currentFont(), m_start, dotsPerInchOf(parentWidget())),
            m_colour->colour()};
}

std::optional<FontChoice> chooseMenuFont(const menu::FontDescription& current, QWidget* parent) {
    MenuFontDialog dialog(current, parent);
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    return dialog.choice();
}

}  // namespace tavrel::ui
