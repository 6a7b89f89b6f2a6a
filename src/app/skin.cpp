// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/skin.h"

#include <QApplication>
#include <QFile>
#include <QFont>

namespace tavrel::app {

void applySkin(QApplication& application) {
    application.setStyle("Fusion");
    QFont font("Liberation Sans");
    font.setPixelSize(13);
    application.setFont(font);
    QFile sheet(":/skin/tavrel.qss");
    if (sheet.open(QIODevice::ReadOnly))
        application.setStyleSheet(QString::fromUtf8(sheet.readAll()));
}

}  // namespace tavrel::app
