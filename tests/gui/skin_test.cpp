// SPDX-License-Identifier: GPL-3.0-or-later
// The skin on a light and on a dark desktop: the windows take the desktop's lightness, the
// accent stays the skin's, and no dialog stays light on a dark desktop.
#include "app/skin.h"

#include <QMessageBox>
#include <QTemporaryDir>
#include <QtTest>
#include <functional>
#include <memory>

#include "app/about_dialog.h"
#include "app/main_window.h"
#include "app/progress_window.h"
#include "app/settings_dialog.h"
#include "app/tips_dialog.h"
#include "gui_fixtures.h"
#include "project/audio_list.h"
#include "support/scripted_host.h"

using namespace tavrel;

// Checks the skin at two levels: skinPalette() as a function from a desktop palette to the skin's,
// and finished windows by their pixels. For the second, windows() supplies makers, and a window is
// built only after applySkin() has run on the desktop palette in question; it is then shown,
// grabbed and averaged. The makers hold the host and the settings by reference, so both must
// outlive the windows made from them.
class SkinTest : public QObject {
    Q_OBJECT

    QTemporaryDir m_config;

    // The mean lightness of what the widget shows, 0 to 255.
    static double meanLightness(QWidget& widget) {
        widget.show();
        // A mean lies between 0 and 255, so -1 can only say that the window never came up; the
        // caller tests for it first, as -1 would also pass for dark.
        if (!QTest::qWaitForWindowExposed(&widget)) return -1;
        const QImage image = widget.grab().toImage();
        double total = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) total += QColor(image.pixel(x, y)).lightness();
        widget.hide();
        // One number stands for the whole window: if half of it were at 250 and half at 40, the
        // mean would be 145 and fail the dark limit of 110 as well as the light one of 190.
        return total / (double(image.width()) * image.height());
    }

    // Every kind of window the program opens, each made afresh.
    static std::vector<std::pair<const char*, std::function<std::unique_ptr<QWidget>()>>> windows(
        testing::ScriptedHost& host, project::BuildSettings& settings) {
        return {{"main window",
                 [&host] {
                     // Static, because the window is returned and used after this function has
                     // ended, and it was built on references to both.
                     static testing::FakeDialogs dialogs;
                     static testing::FakePlayer player;
                     return std::make_unique<app::MainWindow>(host, dialogs, player,
                                                              testing::noDriveKit);
                 }},
                {"about", [&host] { return std::make_unique<app::AboutDialog>(host); }},
                {"tips", [&host] { return std::make_unique<app::TipsDialog>(host); }},
                {"settings",
                 [&settings] {
                     return std::make_unique<app::SettingsDialog>(settings, nullptr,
                                                                  project::BuildMode(1));
                 }},
                {"progress", [] { return std::make_unique<app::ProgressWindow>(); }},
                {"message", [] {
                     return std::make_unique<QMessageBox>(QMessageBox::Warning, "Tavrel",
                                                          "Fail to open file /x.mp3");
                 }}};
    }

private slots:
    // Runs ahead of the first test, so the variable is set before any window is made.
    void initTestCase() { qputenv("TAVREL_CONFIG_DIR", m_config.path().toUtf8()); }

    void paletteFollowsTheDesktopsLightnessAndKeepsTheAccent() {
        const QPalette light = app::skinPalette(QPalette(Qt::white));
        const QPalette dark = app::skinPalette(testing::darkDesktopPalette());
        QVERIFY(!app::isDarkPalette(light));
        QVERIFY(app::isDarkPalette(dark));
        // The two cases differ: on the light desktop the window colour is the skin's own, on the
        // dark one it stays the desktop's.
        QCOMPARE(light.color(QPalette::Window), QColor(0xf5, 0xf7, 0xfb));
        QCOMPARE(dark.color(QPalette::Window),
                 testing::darkDesktopPalette().color(QPalette::Window));
        for (const QPalette& palette : {light, dark}) {
            QCOMPARE(palette.color(QPalette::Highlight), QColor(0x2f, 0x6f, 0xde));
            // The difference counts in both directions, dark text on a light base or light text on
            // a dark one.
            QVERIFY(qAbs(palette.color(QPalette::Text).lightness() -
                         palette.color(QPalette::Base).lightness()) > 150);
        }
    }

    void everyWindowIsDarkOnADarkDesktopAndLightOnALightOne() {
        testing::ScriptedHost host;
        project::BuildSettings settings;
        for (const bool darkDesktop : {true, false}) {
            // The second round sets a light palette afresh, since the first has left the
            // application dark.
            QApplication::setPalette(darkDesktop ? testing::darkDesktopPalette()
                                                 : QPalette(QColor(0xef, 0xef, 0xef)));
            app::applySkin(*qApp);
            for (auto& [name, make] : windows(host, settings)) {
                std::unique_ptr<QWidget> window = make();
                const double lightness = meanLightness(*window);
                QVERIFY2(lightness >= 0, name);
                if (darkDesktop)
                    QVERIFY2(lightness < 110, name);
                else
                    QVERIFY2(lightness > 190, name);
            }
        }
    }
};

QTEST_MAIN(SkinTest)
#include "skin_test.moc"
