// SPDX-License-Identifier: GPL-3.0-or-later
// The main window by keyboard alone: Tab reaches the page selector, whose arrow keys choose
// the page, and the page keys work from wherever the focus is.
#include <QTemporaryDir>
#include <QtTest>

#include "app/audio_list_page.h"
#include "app/main_window.h"
#include "app/page_selector.h"
#include "main_window_fixture.h"
#include "support/scripted_host.h"
#include "ui/audio_list_view.h"

using tavrel::app::MainWindow;
using tavrel::app::PageSelector;
using namespace tavrel::testing;

// Sends key presses to whichever widget of a shown main window has the focus and checks which page
// is up afterwards. Each test builds its own Fixture, so neither page nor focus carries over from
// one test to the other. The page is read both from the window's pages and from the selector,
// because the two have to stay in step.
class MainWindowKeysTest : public QObject {
    Q_OBJECT

    QTemporaryDir m_config;

    struct Fixture : ShownMainWindow {
        int page() const { return window.pages()->currentIndex(); }
        // The focus widget is looked up at each press, since the press before may have moved the
        // focus. Some widget must have it, or the key has no target.
        void press(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key(key), modifiers);
        }
    };

private slots:
    // Runs once before the tests, so the variable already names the temporary directory when the
    // first window is built.
    void initTestCase() { qputenv("TAVREL_CONFIG_DIR", m_config.path().toUtf8()); }

    void tabReachesThePageSelectorAndItsArrowsChooseThePage() {
        Fixture f;
        PageSelector* selector = f.window.pageSelector();
        QVERIFY(selector->focusPolicy() & Qt::TabFocus);
        QVERIFY(!selector->accessibleName().isEmpty());
        // From the audio list, Tab goes round the window's controls and so reaches it.
        f.window.audioListPage()->view()->setFocus();
        // The limit of 60 presses ends the loop if Tab never gets to the selector; the compare
        // below then fails instead of the test hanging.
        for (int presses = 0; presses < 60 && QApplication::focusWidget() != selector; ++presses)
            f.press(Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), selector);
        f.press(Qt::Key_Right);
        QCOMPARE(f.page(), 1);
        QCOMPARE(selector->current(), 1);
        // Pages run from 0 to 2. Right on page 2 and Left on page 0 change nothing: the arrows
        // stop at the ends, while Ctrl+Tab in the next test goes round.
        f.press(Qt::Key_End);
        QCOMPARE(f.page(), 2);
        f.press(Qt::Key_Right);
        QCOMPARE(f.page(), 2);
        f.press(Qt::Key_Home);
        QCOMPARE(f.page(), 0);
        f.press(Qt::Key_Left);
        QCOMPARE(f.page(), 0);
    }

    void pageKeysWorkFromAnyFocusedWidget() {
        Fixture f;
        f.window.audioListPage()->view()->setFocus();
        struct Press {
            int key;
            Qt::KeyboardModifiers modifiers;
            int page;
        };
        // The rows share one window, so each starts from the page the row above left. From page 0,
        // Ctrl+Tab gives 1, 2 and then 0 again, and Ctrl+Shift+Tab, which Qt reports as
        // Key_Backtab, goes back round to 2. The Alt digits count from 1, so Alt+3 is page 2.
        const Press presses[] = {
            {Qt::Key_Tab, Qt::ControlModifier, 1},
            {Qt::Key_Tab, Qt::ControlModifier, 2},
            {Qt::Key_Tab, Qt::ControlModifier, 0},
            {Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier, 2},
            {Qt::Key_PageUp, Qt::ControlModifier, 1},
            {Qt::Key_PageDown, Qt::ControlModifier, 2},
            {Qt::Key_1, Qt::AltModifier, 0},
            {Qt::Key_3, Qt::AltModifier, 2},
            {Qt::Key_2, Qt::AltModifier, 1},
        };
        for (const Press& p : presses) {
            f.press(p.key, p.modifiers);
            QCOMPARE(f.page(), p.page);
            QCOMPARE(f.window.pageSelector()->current(), p.page);
        }
    }
};

QTEST_MAIN(MainWindowKeysTest)
#include "main_window_keys_test.moc"
