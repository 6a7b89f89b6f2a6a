// SPDX-License-Identifier: GPL-3.0-or-later
// While the thumbnail list loads a folder, a widget beside it repaints as fast as the GUI
// thread lets it; prints the largest gap between two of its paints during the load, the
// median gap, and the time until the list held every thumbnail.
//   paint_gaps FOLDER EXPECTED_COUNT
#include <QApplication>
#include <QElapsedTimer>
#include <QHBoxLayout>
#include <QPainter>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "ui/thumbnail_list.h"

namespace {

class PaintClock : public QWidget {
public:
    explicit PaintClock(QElapsedTimer& clock) : m_clock(clock) { setMinimumSize(200, 200); }
    std::vector<double> paints;

protected:
    void paintEvent(QPaintEvent*) override {
        paints.push_back(double(m_clock.nsecsElapsed()) / 1e6);
        QPainter painter(this);
        painter.fillRect(rect(), QColor::fromHsv(int(paints.size() % 360), 200, 200));
        update();  // at once again: the next paint comes as soon as the event loop is free
    }

private:
    QElapsedTimer& m_clock;
};

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s FOLDER EXPECTED_COUNT\n", argv[0]);
        return 2;
    }
    QApplication application(argc, argv);
    const int expected = std::atoi(argv[2]);
    QElapsedTimer clock;
    QWidget window;
    auto* layout = new QHBoxLayout(&window);
    auto* paints = new PaintClock(clock);
    auto* list = new tavrel::ui::ThumbnailList;
    layout->addWidget(paints);
    layout->addWidget(list);
    window.resize(700, 500);
    window.show();

    double full = -1;
    QObject::connect(list, &tavrel::ui::ThumbnailList::loaded, [&] {
        full = double(clock.nsecsElapsed()) / 1e6;
        QTimer::singleShot(100, &application, &QApplication::quit);
    });
    QTimer::singleShot(300, [&] {
        clock.start();
        paints->paints.clear();
        list->loadFolder(QString::fromLocal8Bit(argv[1]));
    });
    clock.start();
    application.exec();

    std::vector<double> gaps;
    for (std::size_t i = 1; i < paints->paints.size(); ++i)
        if (paints->paints[i] <= full) gaps.push_back(paints->paints[i] - paints->paints[i - 1]);
    std::sort(gaps.begin(), gaps.end());
    if (gaps.empty() || list->count() != expected) {
        std::fprintf(stderr, "list holds %d of %d thumbnails, %zu paints\n", list->count(),
                     expected, gaps.size());
        return 1;
    }
    std::printf(
        "thumbnails %d, list full after %.0f ms, paints %zu, gap median %.1f ms, "
        "max %.1f ms\n",
        list->count(), full, gaps.size() + 1, gaps[gaps.size() / 2], gaps.back());
    return 0;
}
