// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/qt_host.h"

#include <QApplication>
#include <QFontMetrics>
#include <QGridLayout>
#include <QMessageBox>

#include "app/gui_thread_host.h"
#include "app/preview_player.h"
#include "app/progress_window.h"
#include "base/folders.h"
#include "ui/screen_fit.h"

namespace tavrel::app {
namespace {

// Carries the base::Host calls of the program's work over to Qt widgets: message boxes, cursor,
// progress window and sound. Boxes take their parent from parentWindow() and run modally under a
// NormalCursor. The progress setters keep their value, forward it if a window exists, and end in
// showTimeLeft(), which feeds caption, status and percent to one estimator. The windows are held
// by QPointer, so they read as null once Qt has destroyed them, and the progress calls then skip
// the window.
QMessageBox::Icon boxIcon(base::MessageIcon icon) {
    switch (icon) {
        case base::MessageIcon::Information:
            return QMessageBox::Information;
        case base::MessageIcon::Warning:
            return QMessageBox::Warning;
        case base::MessageIcon::Error:
            return QMessageBox::Critical;
        case base::MessageIcon::Question:
            return QMessageBox::Question;
        case base::MessageIcon::None:
            break;
    }
    return QMessageBox::NoIcon;
}

QString captionText(const std::string& caption) {
    return QString::fromStdString(caption.empty() ? base::kApplicationTitle : caption);
}

// A box shown while the wait cursor is up gets the normal pointer.
class NormalCursor {
public:
    // Override cursors form a stack. This pushes an arrow over a wait cursor and the destructor
    // pops it, so an object must live exactly as long as its box is shown.
    NormalCursor() { QApplication::setOverrideCursor(Qt::ArrowCursor); }
    ~NormalCursor() { QApplication::restoreOverrideCursor(); }
};

// Room a title bar keeps beside its title: the window's icon and its buttons.
constexpr int kTitleBarExtras = 120;

}  // namespace

// Call it after the title is set and before exec(), since the width is measured once. The title is
// measured in bold so that a title bar with a bold font has room too.
void widenForTitle(QMessageBox& box) {
    QFont titleFont = box.font();
    titleFont.setBold(true);
    const int width = QFontMetrics(titleFont).horizontalAdvance(ui::shownTitle(box.windowTitle())) +
                      kTitleBarExtras;
    auto* grid = qobject_cast<QGridLayout*>(box.layout());
    if (!grid) return;
    // An extra last row of no height across all columns forces the width: a 200 pixel title makes
    // the box's content at least 320 wide. The layout takes ownership of the spacer.
    grid->addItem(new QSpacerItem(width, 0, QSizePolicy::Minimum, QSizePolicy::Fixed),
                  grid->rowCount(), 0, 1, grid->columnCount());
}

std::string completionSoundPath() { return base::dataFolder() + "sounds/complete.wav"; }

void QtHost::setWindow(QWidget* window) {
    m_window = window;
    // The QPointer is null when the old main window has already deleted its child, and deleting
    // null does nothing. After a null window there is no progress window until the next call.
    delete m_progress;
    m_progress = window ? new ProgressWindow(window) : nullptr;
}

QWidget* QtHost::parentWindow() const {
    // During a build a box belongs over the progress window, not behind it.
    if (m_progress && m_progress->isVisible()) return m_progress.data();
    return m_window ? m_window.data() : QApplication::activeWindow();
}

void QtHost::showMessage(const std::string& text, const std::string& caption,
                         base::MessageIcon icon) {
    NormalCursor cursor;
    QMessageBox box(boxIcon(icon), captionText(caption), QString::fromStdString(text),
                    QMessageBox::Ok, parentWindow());
    box.setObjectName("Dialog");
    widenForTitle(box);
    box.exec();
}

base::Answer QtHost::ask(const std::string& text, const std::string& caption,
                         base::QuestionButtons buttons, base::MessageIcon icon) {
    NormalCursor cursor;
    // Ok and Cancel stand for any button set that is not one of the two tested below.
    QMessageBox::StandardButtons shown = QMessageBox::Ok | QMessageBox::Cancel;
    if (buttons == base::QuestionButtons::YesNo) shown = QMessageBox::Yes | QMessageBox::No;
    if (buttons == base::QuestionButtons::YesNoCancel)
        shown = QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel;
    QMessageBox box(boxIcon(icon), captionText(caption), QString::fromStdString(text), shown,
                    parentWindow());
    box.setObjectName("Dialog");
    widenForTitle(box);
    switch (box.exec()) {
        case QMessageBox::Ok:
            return base::Answer::Ok;
        case QMessageBox::Yes:
            return base::Answer::Yes;
        case QMessageBox::No:
            return base::Answer::No;
        // Covers Cancel, and also Escape or the close box when Cancel is shown. With Yes and No
        // alone Qt takes No as the escape button, so closing the box answers No.
        default:
            return base::Answer::Cancel;
    }
}

void QtHost::dispatchPendingEvents() {
    // Long work calls this thousands of times a second; every call is a trip to the display
    // server, and a person sees nothing finer than a hundredth of a second.
    if (guiThreadWaitsForWork()) return;
    // The timer is invalid before the first dispatch, so the first call goes through at once.
    if (m_sinceDispatch.isValid() && m_sinceDispatch.elapsed() < kDispatchIntervalMs) return;
    // Slots and paint events run inside this call, so callers must be in a state that can bear
    // that.
    QCoreApplication::processEvents();
    // Started after the events are handled, so slow handlers do not use up the 10 ms left to the
    // work.
    m_sinceDispatch.start();
}

void QtHost::enableMainWindow(bool enabled) {
    if (!m_window) return;
    // Must come before the progress window is enabled again, as it would disable that window too.
    // A Cancel button turned off by enableProgressCancel(false) stays off through both steps.
    m_window->setEnabled(enabled);
    // A disabled window disables its child windows too; the progress window must take input.
    if (m_progress) m_progress->setEnabled(true);
}

void QtHost::showProgress(bool shown) {
    // Forgets the finished work's estimate, so the next one does not start from its pace.
    if (!shown) m_timeLeft.reset();
    if (!m_progress) return;
    // Cleared before the window appears, so no old estimate shows until the next setter call
    // brings a new one.
    m_progress->setTimeLeft(std::nullopt);
    m_progress->showCentred(shown);
}

void QtHost::setProgressCaption(const std::string& caption) {
    m_caption = caption;
    if (m_progress) m_progress->setWindowTitle(QString::fromStdString(caption));
    showTimeLeft();
}

void QtHost::setProgressStatus(const std::string& status) {
    m_status = status;
    if (m_progress) m_progress->setStatus(QString::fromStdString(status));
    showTimeLeft();
}

void QtHost::setProgressValue(int percent) {
    m_value = percent;
    if (m_progress) m_progress->setValue(percent);
    showTimeLeft();
}

// The estimator is fed even without a window. It sees caption and status beside the percentage, so
// all three must be stored before this runs.
void QtHost::showTimeLeft() {
    m_timeLeft.observe(m_caption, m_status, m_value);
    if (m_progress) m_progress->setTimeLeft(m_timeLeft.secondsLeft());
}

void QtHost::enableProgressCancel(bool enabled) {
    if (m_progress) m_progress->enableCancel(enabled);
}

// Without a progress window there is no button to press, so the work is never reported as
// cancelled.
bool QtHost::progressCancelled() const { return m_progress && m_progress->cancelled(); }

void QtHost::resetProgressCancelled() {
    if (m_progress) m_progress->resetCancelled();
}

void QtHost::playCompletionSound() {
    if (m_soundPlayer) m_soundPlayer->play(completionSoundPath());
}

// Calls nest: after true, true, false the depth is 1 and the wait cursor is still up. A false
// without its true is ignored, since restoring then could pop a cursor pushed by someone else.
void QtHost::setWaitCursor(bool waiting) {
    if (waiting) {
        ++m_waitDepth;
        QApplication::setOverrideCursor(Qt::WaitCursor);
    } else if (m_waitDepth > 0) {
        --m_waitDepth;
        QApplication::restoreOverrideCursor();
    }
}

}  // namespace tavrel::app
