// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/skin.h"

#include <QApplication>
#include <QFile>
#include <QFont>

namespace tavrel::app {

namespace {

// Turns the desktop's palette into the program's and installs it together with the style, font and
// style sheet. applySkin reads the desktop palette and hands it to skinPalette, which asks
// isDarkPalette whether to keep it or start from lightSkin, then lays the accent over either.
const QColor kAccent(0x2f, 0x6f, 0xde);

QPalette lightSkin() {
    const QColor text(0x26, 0x32, 0x47), muted(0x9a, 0xa6, 0xb8);
    QPalette palette;
    palette.setColor(QPalette::Window, QColor(0xf5, 0xf7, 0xfb));
    palette.setColor(QPalette::WindowText, text);
    palette.setColor(QPalette::Base, Qt::white);
    palette.setColor(QPalette::AlternateBase, QColor(0xe3, 0xe8, 0xf1));
    palette.setColor(QPalette::Text, text);
    palette.setColor(QPalette::Button, Qt::white);
    palette.setColor(QPalette::ButtonText, text);
    palette.setColor(QPalette::Light, Qt::white);
    palette.setColor(QPalette::Midlight, QColor(0xea, 0xf1, 0xfd));
    palette.setColor(QPalette::Mid, QColor(0xc9, 0xd3, 0xe3));
    palette.setColor(QPalette::Dark, muted);
    palette.setColor(QPalette::Shadow, text);
    palette.setColor(QPalette::Link, kAccent);
    palette.setColor(QPalette::ToolTipBase, text);
    palette.setColor(QPalette::ToolTipText, Qt::white);
    palette.setColor(QPalette::PlaceholderText, muted);
    // setColor without a group writes the Active, Inactive and Disabled groups alike, so these
    // muted colours must come after the general ones or be overwritten.
    for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        palette.setColor(QPalette::Disabled, role, muted);
    palette.setColor(QPalette::Disabled, QPalette::Button, QColor(0xf0, 0xf2, 0xf6));
    palette.setColor(QPalette::Disabled, QPalette::Base, QColor(0xf0, 0xf2, 0xf6));
    return palette;
}

}  // namespace

bool isDarkPalette(const QPalette& palette) {
    // Lightness runs from 0 to 255, and 128 itself counts as light; the light skin's own window
    // colour gives (251 + 245) / 2 = 248.
    return palette.color(QPalette::Window).lightness() < 128;
}

QPalette skinPalette(const QPalette& desktop) {
    QPalette palette = isDarkPalette(desktop) ? desktop : lightSkin();
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
        palette.setColor(group, QPalette::Highlight, kAccent);
        palette.setColor(group, QPalette::HighlightedText, Qt::white);
    }
    return palette;
}

void applySkin(QApplication& application) {
    // Read before setStyle, which can replace the application's palette with the style's own.
    const QPalette desktop = QApplication::palette();
    application.setStyle("Fusion");
    QApplication::setPalette(skinPalette(desktop));
    QFont font("Liberation Sans");
    font.setPixelSize(13);
    application.setFont(font);
    QFile sheet(":/skin/tavrel.qss");
    // If the sheet cannot be opened, the style, palette and font set above still apply.
    if (sheet.open(QIODevice::ReadOnly))
        application.setStyleSheet(QString::fromUtf8(sheet.readAll()));
}

}  // namespace tavrel::app
