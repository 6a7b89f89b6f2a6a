// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/screen_fit.h"

#include <QEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <algorithm>

namespace tavrel::ui {

// Fits windows to the available area of their screen. The application-wide filter catches the show
// event of top-level windows and dialogs and hands them to keepOnScreen, which shrinks first and
// then moves, since the allowed positions depend on the final size. The frame allowance comes off
// the right and bottom only, because a window's position is that of its frame.
QRect clientRoom(const QScreen* screen) {
    if (!screen) return {};
    const QRect available = screen->availableGeometry();
    return available.adjusted(0, 0, -kFrameAllowance.width(), -kFrameAllowance.height());
}

void keepOnScreen(QWidget* window) {
    const QRect room = clientRoom(window->screen());
    if (room.isEmpty()) return;
    // The minimum size is applied last, so it wins over the room.
    const QSize size = window->size().boundedTo(room.size()).expandedTo(window->minimumSize());
    if (size != window->size()) window->resize(size);
    // A window nobody placed is the window manager's to place, and it places it on screen.
    if (!window->testAttribute(Qt::WA_Moved)) return;
    // bottomRight is the last point inside: with right at 1903, a window 800 wide may start at
    // 1104 and covers 1104 to 1903.
    const QPoint last = room.bottomRight() - QPoint(size.width(), size.height()) + QPoint(1, 1);
    // The inner max keeps the clamp's bounds in order when the window is larger than the room; it
    // then sits at the top left.
    const QPoint at(std::clamp(window->x(), room.left(), std::max(room.left(), last.x())),
                    std::clamp(window->y(), room.top(), std::max(room.top(), last.y())));
    if (at != window->pos()) window->move(at);
}

QString shownTitle(const QString& title) {
    const QString application = QGuiApplication::applicationDisplayName();
    if (application.isEmpty() || title == application) return title;
    return title + QStringLiteral(" \u2014 ") + application;
}

bool ScreenFit::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Show && watched->isWidgetType()) {
        auto* widget = static_cast<QWidget*>(watched);
        const Qt::WindowType type = widget->windowType();
        if (widget->isWindow() && (type == Qt::Window || type == Qt::Dialog)) keepOnScreen(widget);
    }
    return QObject::eventFilter(watched, event);
}

}  // namespace tavrel::ui
