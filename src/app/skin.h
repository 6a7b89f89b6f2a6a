// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The program's look: the style sheet from the resources (object names "MainDialog",
// "ChildDialog" and "Dialog" stand for the skin classes), the program's font and the palette
// the sheet draws with. The palette follows the desktop's: a light desktop gets the skin's own
// light colours, a dark one keeps its dark colours; both take the skin's blue accent.
#include <QPalette>

class QApplication;

namespace tavrel::app {

bool isDarkPalette(const QPalette& palette);
// The palette the skin draws with on a desktop whose palette is `desktop`.
QPalette skinPalette(const QPalette& desktop);

// Takes the desktop's palette as the application has it now.
void applySkin(QApplication& application);

}  // namespace tavrel::app
