// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Waits in widget tests: runs the event loop until a condition holds or the time is up.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTest>

namespace tavrel::testing {

template <typename Condition>
bool waitFor(Condition condition, int milliseconds = 10000) {
    QElapsedTimer timer;
    timer.start();
    while (!condition()) {
        if (timer.elapsed() > milliseconds) return false;
        QTest::qWait(5);
    }
    return true;
}

}  // namespace tavrel::testing
