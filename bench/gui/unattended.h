// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What the GUI benchmarks put in place of the person at the keyboard: file dialogs that answer
// with a fixed list (empty: cancelled) and a preview player that plays nothing.
#include <QApplication>
#include <QStringList>
#include <QThread>

#include "app/page_dialogs.h"
#include "app/preview_player.h"

namespace tavrel::bench {

class Files : public app::PageDialogs {
public:
    QStringList files;
    QStringList chooseAudioFiles(QWidget*) override { return files; }
    QString chooseProjectToOpen(QWidget*) override { return {}; }
    QString chooseProjectToSave(QWidget*) override { return {}; }
    void showWindowsMediaNotice(QWidget*) override {}
    void importCdTracks(QWidget*, project::AudioList&, base::Host&, const std::string&) override {}
};

class Silent : public app::PreviewPlayer {
public:
    void play(const std::string&) override {}
    void stop() override {}
    bool playing() const override { return false; }
};

// Half a second of events, so a window just shown has drawn itself before anything is timed.
inline void letWindowSettle() {
    for (int i = 0; i < 50; ++i) {
        QApplication::processEvents();
        QThread::msleep(10);
    }
}

}  // namespace tavrel::bench
