// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The program's look: the style sheet from the resources (object names "MainDialog",
// "ChildDialog" and "Dialog" stand for the skin classes) and the program's font.
class QApplication;

namespace tavrel::app {

void applySkin(QApplication& application);

}  // namespace tavrel::app
