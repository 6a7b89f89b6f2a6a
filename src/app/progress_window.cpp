// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/progress_window.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include "base/time_left.h"

namespace tavrel::app {

// Shows the progress of long work and records a wish to cancel it. The work's side pushes status,
// percent and time left in through the setters and polls cancelled(); pressing the button raises
// that flag and leaves the window open. Closing and Escape are swallowed, so the window goes away
// through showCentred(false), whose hide() does not pass through closeEvent().
ProgressWindow::ProgressWindow(QWidget* parent) : QDialog(parent) {
    setObjectName("Dialog");
    setWindowTitle("Tavrel");
    setModal(false);
    // No close box to offer: the window goes when the work is over.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    m_status = new QLabel(this);
    m_status->setObjectName("ProgressStatus");
    m_status->setMinimumWidth(340);
    m_timeLeft = new QLabel(this);
    m_timeLeft->setObjectName("ProgressTimeLeft");
    m_bar = new QProgressBar(this);
    m_bar->setRange(0, 100);
    m_bar->setTextVisible(false);
    m_bar->setFixedHeight(16);
    m_cancel = new QPushButton("Cancel", this);
    m_cancel->setEnabled(false);
    // Push buttons in a dialog are auto-default, so without this Enter could cancel the work.
    m_cancel->setAutoDefault(false);
    connect(m_cancel, &QPushButton::clicked, this, [this] { m_cancelled = true; });
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 14, 16, 12);
    layout->setSpacing(10);
    layout->addWidget(m_status);
    layout->addWidget(m_bar);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(m_timeLeft);
    buttons->addStretch();
    buttons->addWidget(m_cancel);
    layout->addLayout(buttons);
    // Fixed once, while the labels are still empty, so changing texts do not resize the window.
    // The status line needs 340 + 16 + 16 = 372 pixels, below the floor of 380.
    setFixedSize(sizeHint().expandedTo(QSize(380, 0)));
}

void ProgressWindow::setStatus(const QString& status) { m_status->setText(status); }

void ProgressWindow::setValue(int percent) { m_bar->setValue(percent); }

void ProgressWindow::setTimeLeft(std::optional<int64_t> seconds) {
    if (!seconds) {
        m_timeLeft->clear();
        return;
    }
    const base::RoughTime time = base::roughTime(*seconds);
    // At most two units are shown and a zero second unit is dropped: 1 h 0 min reads "about 1 h
    // left", and seconds are left out once there are hours.
    if (time.hours > 0)
        m_timeLeft->setText(time.minutes > 0
                                ? tr("about %1 h %2 min left").arg(time.hours).arg(time.minutes)
                                : tr("about %1 h left").arg(time.hours));
    else if (time.minutes > 0)
        m_timeLeft->setText(time.seconds > 0
                                ? tr("about %1 min %2 s left").arg(time.minutes).arg(time.seconds)
                                : tr("about %1 min left").arg(time.minutes));
    else
        m_timeLeft->setText(tr("about %1 s left").arg(time.seconds));
}

void ProgressWindow::enableCancel(bool enabled) { m_cancel->setEnabled(enabled); }

void ProgressWindow::showCentred(bool shown) {
    if (!shown) {
        hide();
        return;
    }
    if (QWidget* owner = parentWidget()) {
        const QRect frame = owner->frameGeometry();
        // Moved before show() so that it does not jump on screen. With the parent's centre at
        // (500, 400) and a size of 380 x 120 it goes to (310, 340); without a parent the position
        // is left alone.
        move(frame.center() - QPoint(width() / 2, height() / 2));
    }
    show();
    raise();
}

void ProgressWindow::closeEvent(QCloseEvent* event) { event->ignore(); }

// QDialog answers Escape with reject(), which would hide the window while the work goes on.
void ProgressWindow::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

}  // namespace tavrel::app
