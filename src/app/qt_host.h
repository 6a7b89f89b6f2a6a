// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The program's Host: messages and questions as modal message boxes with their captions and
// icons (an empty caption is "Tavrel"), the wait cursor, and pending events dispatched from
// long work on the GUI thread (work on a thread of its own goes through gui_thread_host.h), the
// progress window (owned by the main window, made when the window is given) with the step's
// time left, and the completion sound.
#include <QElapsedTimer>
#include <QMessageBox>
#include <QPointer>
#include <QWidget>
#include <string>

#include "app/progress_window.h"
#include "base/host.h"
#include "base/time_left.h"

namespace tavrel::app {

class PreviewPlayer;

// Widens box so that the title bar has room for its caption: a message box sizes itself by its
// text alone, and a short text left the caption cut.
void widenForTitle(QMessageBox& box);

class QtHost : public base::Host {
public:
    // Boxes open over window (may be null: over the active window), or over the progress window
    // while it shows. The progress window is made as the window's child.
    void setWindow(QWidget* window);
    // The player of the completion sound (not the preview's, so a preview is never cut short);
    // null plays nothing. It must outlive the host's use.
    void setSoundPlayer(PreviewPlayer* player) { m_soundPlayer = player; }
    ProgressWindow* progressWindow() const { return m_progress; }

    void showMessage(const std::string& text, const std::string& caption,
                     base::MessageIcon icon) override;
    base::Answer ask(const std::string& text, const std::string& caption,
                     base::QuestionButtons buttons, base::MessageIcon icon) override;
    void dispatchPendingEvents() override;
    void enableMainWindow(bool enabled) override;
    void setWaitCursor(bool waiting) override;

    void showProgress(bool shown) override;
    void setProgressCaption(const std::string& caption) override;
    void setProgressStatus(const std::string& status) override;
    void setProgressValue(int percent) override;
    void enableProgressCancel(bool enabled) override;
    bool progressCancelled() const override;
    void resetProgressCancelled() override;
    void playCompletionSound() override;

private:
    QWidget* parentWindow() const;
    void showTimeLeft();
    QPointer<QWidget> m_window;
    QPointer<ProgressWindow> m_progress;
    static constexpr qint64 kDispatchIntervalMs = 10;
    QElapsedTimer m_sinceDispatch;
    PreviewPlayer* m_soundPlayer = nullptr;
    int m_waitDepth = 0;
    // What the progress window shows, for its time left.
    std::string m_caption;
    std::string m_status;
    int m_value = 0;
    base::TimeLeft m_timeLeft;
};

// The sound played when a build is done: the data folder's sounds/complete.wav.
std::string completionSoundPath();

}  // namespace tavrel::app
