// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Long work (a build) off the GUI thread. runOffGuiThread runs it on a thread of its own while
// the GUI thread goes on painting and taking clicks; GuiThreadHost is the Host that work talks
// through. Questions and messages wait for the user on the GUI thread and block only the work;
// progress goes over as queued calls in the order given, the many calls to dispatch pending
// events as at most one waiting call; the Cancel flag is read where it is, since it is atomic.
#include <QObject>
#include <atomic>
#include <functional>

#include "base/host.h"

namespace tavrel::app {

// Runs work on a new thread and handles this thread's events until it is done; rethrows what
// work threw. Call it on the GUI thread.
void runOffGuiThread(const std::function<void()>& work);
// True while runOffGuiThread waits: the GUI thread is in its event loop then, and handling
// events from a call it runs would only run later calls ahead of earlier ones.
bool guiThreadWaitsForWork();

class GuiThreadHost : public base::Host {
public:
    // Made on the GUI thread; gui is called there only (progressCancelled and
    // resetProgressCancelled excepted) and must outlive this host.
    explicit GuiThreadHost(base::Host& gui);

    // Runs call on the GUI thread and waits for it.
    void onGuiThread(const std::function<void()>& call);

    void showMessage(const std::string& text, const std::string& caption,
                     base::MessageIcon icon) override;
    base::Answer ask(const std::string& text, const std::string& caption,
                     base::QuestionButtons buttons, base::MessageIcon icon) override;
    void dispatchPendingEvents() override;
    void showProgress(bool shown) override;
    void setProgressCaption(const std::string& caption) override;
    void setProgressStatus(const std::string& status) override;
    void setProgressValue(int percent) override;
    void enableProgressCancel(bool enabled) override;
    bool progressCancelled() const override { return m_gui.progressCancelled(); }
    void resetProgressCancelled() override { m_gui.resetProgressCancelled(); }
    void enableMainWindow(bool enabled) override;
    void setWaitCursor(bool waiting) override;
    void playCompletionSound() override;

private:
    void onGuiThreadLater(std::function<void()> call);

    base::Host& m_gui;
    QObject m_guiThread;  // what the calls are queued to
    std::atomic<bool> m_dispatchQueued{false};
};

}  // namespace tavrel::app
