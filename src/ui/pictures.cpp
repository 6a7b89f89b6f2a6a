// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/pictures.h"

#include <QImage>

namespace tavrel::ui {

// Loads a picture from the resources and clears its magenta pixels; the mask leaves alpha out of
// the comparison, and a file 64 pixels wide reports 32 because of the ratio set last.
QPixmap loadPicture(const QString& name) {
    QImage image(QStringLiteral(":/pictures/%1.png").arg(name));
    if (image.isNull()) return {};
    image = image.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < image.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x)
            if ((line[x] & 0xFFFFFF) == 0xFF00FF) line[x] = 0;
    }
    QPixmap picture = QPixmap::fromImage(image);
    picture.setDevicePixelRatio(2.0);
    return picture;
}

}  // namespace tavrel::ui
