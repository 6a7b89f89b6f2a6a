// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The main window as the window tests start with it: a scripted host, fake dialogs and player,
// no drive, shown and active.
#include <QtTest>

#include "app/main_window.h"
#include "gui_fixtures.h"
#include "support/scripted_host.h"

namespace tavrel::testing {

struct ShownMainWindow {
    ScriptedHost host;
    FakeDialogs dialogs;
    FakePlayer player;
    app::MainWindow window{host, dialogs, player, noDriveKit};

    ShownMainWindow() {
        window.show();
        QApplication::setActiveWindow(&window);
        QVERIFY(QTest::qWaitForWindowActive(&window));
    }
};

}  // namespace tavrel::testing
