// SPDX-License-Identifier: GPL-3.0-or-later
// One build from the program's build page (AC-3, PAL, into OUTPUT with TEMP) of the songs
// given, one album; asks the main window to repaint every 10 ms meanwhile and records when it
// does: the largest gap between paints says how long the window stood still in the build.
// Questions are answered OK/Yes (the disc check's No), messages noted. Prints the time from adding
// the songs to the end of the build, and the largest gap in each step. --time-only asks for no
// repaints, for timing the build against tavrel-cli's; --cancel presses Cancel two seconds into the
// conversion and prints how long the build took to end after it.
// usage: build_paint_gaps [--time-only|--cancel] OUTPUT TEMP SONG... (under a display;
// build.sh uses Xvfb)
#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "app/audio_list_page.h"
#include "app/build_page.h"
#include "app/disc_check.h"
#include "app/main_window.h"
#include "app/progress_window.h"
#include "app/qt_host.h"
#include "app/settings_dialog.h"
#include "app/skin.h"
#include "burn/libburn_kit.h"
#include "unattended.h"

namespace {

// The program's host with its progress window, but nobody at the keyboard.
class UnattendedHost : public tavrel::app::QtHost {
public:
    void showMessage(const std::string& text, const std::string&,
                     tavrel::base::MessageIcon) override {
        std::fprintf(stderr, "message: %s\n", text.c_str());
    }
    tavrel::base::Answer ask(const std::string& text, const std::string&,
                             tavrel::base::QuestionButtons buttons,
                             tavrel::base::MessageIcon) override {
        // The disc check comes after the build and is not part of its time.
        if (text == tavrel::app::kCheckDiscQuestion) return tavrel::base::Answer::No;
        return buttons == tavrel::base::QuestionButtons::OkCancel ? tavrel::base::Answer::Ok
                                                                  : tavrel::base::Answer::Yes;
    }
    void setProgressCaption(const std::string& caption) override {
        step = caption;
        QtHost::setProgressCaption(caption);
    }
    std::string step = "start";
};

class PaintClock : public QObject {
public:
    QElapsedTimer clock;
    UnattendedHost* host = nullptr;
    std::vector<std::pair<qint64, std::string>> paints;  // microseconds, step
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint)
            paints.push_back({clock.nsecsElapsed() / 1000, host->step});
        return false;
    }
};

}  // namespace

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    const std::string mode = argc > 1 ? argv[1] : "";
    const bool timeOnly = mode == "--time-only", cancel = mode == "--cancel";
    if (timeOnly || cancel) {
        --argc;
        ++argv;
    }
    if (argc < 4) {
        std::fprintf(stderr,
                     "usage: build_paint_gaps [--time-only|--cancel] OUTPUT TEMP SONG...\n");
        return 2;
    }
    tavrel::app::applySkin(application);
    tavrel::bench::Files dialogs;
    tavrel::bench::Silent player;
    UnattendedHost host;
    tavrel::app::MainWindow window(host, dialogs, player, tavrel::burn::makeLibburnKit);
    host.setWindow(&window);
    window.show();
    tavrel::bench::letWindowSettle();
    QStringList songs;
    for (int i = 3; i < argc; ++i) songs << QString::fromLocal8Bit(argv[i]);
    QElapsedTimer total;
    total.start();
    window.audioListPage()->addPaths(songs);
    window.showPage(2);
    tavrel::app::BuildPage& page = *window.buildPage();
    page.outputFolderRadio()->click();
    page.palRadio()->click();
    page.outputFolderField()->setText(QString::fromLocal8Bit(argv[1]));
    page.temporaryFolderField()->setText(QString::fromLocal8Bit(argv[2]));
    page.runDialog = [](QDialog& dialog) {
        static_cast<tavrel::app::SettingsDialog&>(dialog)
            .formatRadio(tavrel::project::AudioFormat::Ac3)
            ->click();
        dialog.accept();
    };
    page.settingButton()->click();
    if (cancel) {
        // The GUI thread handles its events throughout the build, so the press comes when due.
        QElapsedTimer sinceStart, sincePress;
        qint64 pressedAt = 0;
        QTimer::singleShot(2000, Qt::PreciseTimer, [&] {
            pressedAt = sinceStart.elapsed();
            host.progressWindow()->cancelButton()->click();
            sincePress.start();
        });
        sinceStart.start();
        page.start();
        std::printf("cancel due at 2000 ms, pressed at %lld ms in %s, build over %.1f ms later\n",
                    static_cast<long long>(pressedAt), host.step.c_str(),
                    sincePress.nsecsElapsed() / 1e6);
        return 0;
    }
    if (timeOnly) {
        page.start();
        std::printf("program build %.2f s\n", total.nsecsElapsed() / 1e9);
        return 0;
    }

    PaintClock clock;
    clock.host = &host;
    window.installEventFilter(&clock);
    QTimer ask;
    ask.setInterval(10);
    QObject::connect(&ask, &QTimer::timeout, &window, qOverload<>(&QWidget::update));
    ask.start();
    clock.clock.start();
    page.start();
    const qint64 end = clock.clock.nsecsElapsed() / 1000;
    ask.stop();
    // What follows the last paint: moving the disc into place and removing the intermediates
    // (a person would see the completion message come up meanwhile).
    clock.paints.push_back({end, "end"});

    std::map<std::string, qint64> largest;
    qint64 previous = 0, overall = 0;
    for (const auto& [paint, step] : clock.paints) {
        largest[step] = std::max(largest[step], paint - previous);
        overall = std::max(overall, paint - previous);
        previous = paint;
    }
    std::printf("paints %zu, largest gap %.1f ms (", clock.paints.size() - 1, overall / 1000.0);
    const char* separator = "";
    for (const auto& [step, gap] : largest) {
        std::printf("%s%s: %.1f ms", separator, step.c_str(), gap / 1000.0);
        separator = ", ";
    }
    std::printf(")\n");
    return 0;
}
