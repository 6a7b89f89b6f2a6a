// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Keeps windows on their screen: the room a window's client area has there, a window made to
// fit it, and a filter that does so for every window and dialog as it shows, so none opens
// partly off the screen (a high scale factor makes a screen small in logical pixels).
#include <QObject>
#include <QRect>
#include <QString>

class QScreen;
class QWidget;

namespace tavrel::ui {

// What a window's frame and title bar are allowed around its client area: the frame's real
// size is not known before the window shows.
inline constexpr QSize kFrameAllowance{16, 48};

// The screen's available area less the frame allowance; an empty one without a screen.
QRect clientRoom(const QScreen* screen);

// Shrinks window to the room of its screen (as far as its minimum size lets it) and moves it
// inside.
void keepOnScreen(QWidget* window);

// The text a window manager shows in a window's title bar: the title and the application's
// display name, as Qt joins them.
QString shownTitle(const QString& title);

// Installed on the application: keeps each window and dialog on its screen as it shows.
class ScreenFit : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};

}  // namespace tavrel::ui
