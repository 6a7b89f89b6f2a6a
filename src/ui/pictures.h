// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The program's pictures from the resources (drawn at twice their size on screen, so they come
// with a device pixel ratio of 2). Button pictures are opaque with magenta (255, 0, 255) as the
// transparent colour; loadPicture makes those pixels transparent. A missing picture gives an
// empty pixmap.
#include <QPixmap>
#include <QString>

namespace tavrel::ui {

// name without folder and extension, e.g. "play-normal" for :/pictures/play-normal.png.
QPixmap loadPicture(const QString& name);

}  // namespace tavrel::ui
