// SPDX-License-Identifier: GPL-3.0-or-later
// Adds songs to the audio list page as "Add audio files" does (each file probed) and records
// when the audio list repaints meanwhile: the largest gap between paints says how long the
// window stood still. usage: paint_gaps FILE... (run under a display; run.sh uses Xvfb)
#include <QApplication>
#include <QElapsedTimer>
#include <algorithm>
#include <cstdio>
#include <vector>

#include "app/audio_list_page.h"
#include "app/main_window.h"
#include "app/qt_host.h"
#include "app/skin.h"
#include "burn/libburn_kit.h"
#include "unattended.h"

namespace {

class PaintClock : public QObject {
public:
    QElapsedTimer clock;
    std::vector<qint64> paints;  // microseconds
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint) paints.push_back(clock.nsecsElapsed() / 1000);
        return false;
    }
};

}  // namespace

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    tavrel::app::applySkin(application);
    tavrel::bench::Files dialogs;
    for (int i = 1; i < argc; ++i) dialogs.files << QString::fromLocal8Bit(argv[i]);
    tavrel::app::QtHost host;
    tavrel::bench::Silent player;
    tavrel::app::MainWindow window(host, dialogs, player, tavrel::burn::makeLibburnKit);
    host.setWindow(&window);
    window.show();
    tavrel::bench::letWindowSettle();
    PaintClock clock;
    window.audioListPage()->view()->viewport()->installEventFilter(&clock);
    clock.clock.start();
    window.audioListPage()->action(tavrel::app::AudioListPage::AddAudioFiles)->trigger();
    const qint64 end = clock.clock.nsecsElapsed() / 1000;

    std::vector<qint64> gaps;
    qint64 previous = 0;
    for (qint64 paint : clock.paints) {
        if (paint > end) break;
        gaps.push_back(paint - previous);
        previous = paint;
    }
    gaps.push_back(end - previous);
    std::vector<qint64> sorted = gaps;
    std::sort(sorted.begin(), sorted.end());
    const int songs = window.audioListPage()->list().disc()
                          ? window.audioListPage()->list().disc()->child(0)->childCount()
                          : 0;
    std::printf(
        "songs added %d, paints %zu, total %.1f ms, gap between paints: median %.1f ms, "
        "largest %.1f ms\n",
        songs, gaps.size() - 1, end / 1000.0, sorted[sorted.size() / 2] / 1000.0,
        sorted.back() / 1000.0);
    return 0;
}
