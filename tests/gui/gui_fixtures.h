// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What the GUI tests share: a fake preview player, file dialogs answered from a script, a kit
// that finds no drive, test songs made with the ffmpeg command line, and mouse events sent
// straight to a widget.
#include <QApplication>
#include <QMouseEvent>
#include <QPalette>
#include <QProcess>
#include <QStringList>
#include <deque>
#include <string>
#include <vector>

#include "app/page_dialogs.h"
#include "app/preview_player.h"
#include "burn/fake_drive.h"

namespace tavrel::testing {

class FakePlayer : public app::PreviewPlayer {
public:
    void play(const std::string& path,
              const std::optional<media::CdFrameRange>& range = std::nullopt) override {
        played.push_back(path);
        lastRange = range;
        m_playing = true;
    }
    void stop() override {
        ++stops;
        m_playing = false;
    }
    bool playing() const override { return m_playing; }
    // The song ends by itself.
    void end() {
        m_playing = false;
        emit finished();
    }

    std::vector<std::string> played;
    std::optional<media::CdFrameRange> lastRange;  // of the last play
    int stops = 0;

private:
    bool m_playing = false;
};

class FakeDialogs : public app::PageDialogs {
public:
    QStringList chooseAudioFiles(QWidget*) override {
        ++audioChoices;
        if (files.empty()) return {};
        QStringList next = files.front();
        files.pop_front();
        return next;
    }
    QString chooseProjectToOpen(QWidget*) override { return openName; }
    QString chooseProjectToSave(QWidget*) override { return saveName; }
    void showWindowsMediaNotice(QWidget*) override { ++notices; }
    void importCdTracks(QWidget*, tavrel::project::AudioList&, tavrel::base::Host&,
                        const std::string& folder) override {
        cdFolders.push_back(folder);
    }

    std::deque<QStringList> files;  // one answer per "Add audio files" dialog
    QString openName, saveName;
    int audioChoices = 0;
    int notices = 0;
    std::vector<std::string> cdFolders;  // one per CD tracks dialog
};

// A dark desktop's palette, as a dark desktop theme hands it to Qt.
inline QPalette darkDesktopPalette() {
    QPalette palette(QColor(0x31, 0x36, 0x3b), QColor(0x2a, 0x2e, 0x32));
    palette.setColor(QPalette::WindowText, QColor(0xef, 0xf0, 0xf1));
    palette.setColor(QPalette::Base, QColor(0x23, 0x26, 0x29));
    palette.setColor(QPalette::AlternateBase, QColor(0x2a, 0x2e, 0x32));
    palette.setColor(QPalette::Text, QColor(0xef, 0xf0, 0xf1));
    palette.setColor(QPalette::ButtonText, QColor(0xef, 0xf0, 0xf1));
    palette.setColor(QPalette::Button, QColor(0x31, 0x36, 0x3b));
    palette.setColor(QPalette::Midlight, QColor(0x40, 0x46, 0x4c));
    palette.setColor(QPalette::Mid, QColor(0x4d, 0x53, 0x5a));
    palette.setColor(QPalette::Link, QColor(0x6f, 0xa8, 0xff));
    return palette;
}

// The build page's kit for tests that need no recorder: the host's own drives stay out of them.
inline std::unique_ptr<burn::DriveKit> noDriveKit() { return std::make_unique<burn::FakeKit>(); }

// A sine tone made by ffmpeg; false when ffmpeg fails.
inline bool makeTone(const QString& path, double seconds, int rate = 44100, int channels = 2) {
    QProcess ffmpeg;
    ffmpeg.start("ffmpeg",
                 {"-v", "error", "-y", "-f", "lavfi", "-i",
                  QString("sine=frequency=440:sample_rate=%1:duration=%2").arg(rate).arg(seconds),
                  "-ac", QString::number(channels), path});
    return ffmpeg.waitForFinished(30000) && ffmpeg.exitCode() == 0;
}

inline void sendMouse(QWidget* widget, QEvent::Type type, const QPoint& at, Qt::MouseButton button,
                      Qt::MouseButtons buttons) {
    QMouseEvent event(type, QPointF(at), QPointF(widget->mapToGlobal(at)), button, buttons,
                      Qt::NoModifier);
    QApplication::sendEvent(widget, &event);
}

}  // namespace tavrel::testing
