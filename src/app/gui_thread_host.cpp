// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/gui_thread_host.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QThread>
#include <exception>
#include <thread>

namespace tavrel::app {

namespace {

int g_waitingForWork = 0;  // GUI thread only

}  // namespace

bool guiThreadWaitsForWork() { return g_waitingForWork > 0; }

void runOffGuiThread(const std::function<void()>& work) {
    ++g_waitingForWork;
    QEventLoop loop;
    std::exception_ptr failure;
    std::atomic<bool> done{false};
    std::thread worker([&] {
        try {
            work();
        } catch (...) {
            failure = std::current_exception();
        }
        done = true;
        // Queued behind every call the work queued before it ended, so those all run first.
        QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
    });
    loop.exec();
    // A loop told to end by the application's end returns early; the work may still wait for
    // an answer here.
    while (!done) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    worker.join();
    --g_waitingForWork;
    if (failure) std::rethrow_exception(failure);
}

GuiThreadHost::GuiThreadHost(base::Host& gui) : m_gui(gui) {}

void GuiThreadHost::onGuiThread(const std::function<void()>& call) {
    if (QThread::currentThread() == m_guiThread.thread())
        call();
    else
        QMetaObject::invokeMethod(&m_guiThread, call, Qt::BlockingQueuedConnection);
}

void GuiThreadHost::onGuiThreadLater(std::function<void()> call) {
    if (QThread::currentThread() == m_guiThread.thread())
        call();
    else
        QMetaObject::invokeMethod(&m_guiThread, std::move(call), Qt::QueuedConnection);
}

void GuiThreadHost::showMessage(const std::string& text, const std::string& caption,
                                base::MessageIcon icon) {
    onGuiThread([&] { m_gui.showMessage(text, caption, icon); });
}

base::Answer GuiThreadHost::ask(const std::string& text, const std::string& caption,
                                base::QuestionButtons buttons, base::MessageIcon icon) {
    base::Answer answer = base::Answer::Cancel;
    onGuiThread([&] { answer = m_gui.ask(text, caption, buttons, icon); });
    return answer;
}

void GuiThreadHost::dispatchPendingEvents() {
    // The GUI thread handles its events anyway; the call still goes over, as hosts that watch
    // the windows meanwhile (the tests') do it there.
    if (m_dispatchQueued.exchange(true)) return;
    onGuiThreadLater([this] {
        m_dispatchQueued = false;
        m_gui.dispatchPendingEvents();
    });
}

void GuiThreadHost::showProgress(bool shown) {
    onGuiThreadLater([this, shown] { m_gui.showProgress(shown); });
}

void GuiThreadHost::setProgressCaption(const std::string& caption) {
    onGuiThreadLater([this, caption] { m_gui.setProgressCaption(caption); });
}

void GuiThreadHost::setProgressStatus(const std::string& status) {
    onGuiThreadLater([this, status] { m_gui.setProgressStatus(status); });
    // Each status gets a dispatch after it, as each got one when the work ran on the GUI thread.
    m_dispatchQueued = false;
}

void GuiThreadHost::setProgressValue(int percent) {
    onGuiThreadLater([this, percent] { m_gui.setProgressValue(percent); });
}

void GuiThreadHost::enableProgressCancel(bool enabled) {
    onGuiThreadLater([this, enabled] { m_gui.enableProgressCancel(enabled); });
}

void GuiThreadHost::enableMainWindow(bool enabled) {
    onGuiThreadLater([this, enabled] { m_gui.enableMainWindow(enabled); });
}

void GuiThreadHost::setWaitCursor(bool waiting) {
    onGuiThreadLater([this, waiting] { m_gui.setWaitCursor(waiting); });
}

void GuiThreadHost::playCompletionSound() {
    onGuiThreadLater([this] { m_gui.playCompletionSound(); });
}

}  // namespace tavrel::app
