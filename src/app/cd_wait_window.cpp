// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/cd_wait_window.h"

#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QLabel>
#include <QVBoxLayout>

#include "base/host.h"
#include "cd/disc_loader.h"

namespace tavrel::app {

// Sets up a window-modal dialog of fixed size whose Cancel button only leaves a mark. The rejected
// signal runs the overridden reject(), which sets the flag and does not hide the dialog, so the
// code that shows it has to read cancelled() and take the window down itself.
CdWaitWindow::CdWaitWindow(QWidget* parent) : QDialog(parent) {
    setObjectName("Dialog");
    setWindowTitle(base::kApplicationTitle);
    setWindowModality(Qt::WindowModal);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 18, 24, 12);
    layout->addWidget(new QLabel(cd::kGettingCddbDataText, this));
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::rejected, this, &CdWaitWindow::reject);
    layout->addWidget(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

void CdWaitWindow::showNow() {
    // The final size has to be known first, since the centring below uses this window's own
    // rect().
    adjustSize();
    if (QWidget* over = parentWidget())
        move(over->mapToGlobal(over->rect().center()) - rect().center());
    show();
    // Paints the window even when the caller goes on without returning to the event loop.
    QCoreApplication::processEvents();
}

// The window stays up until the load is over; a cancel only ends the wait.
void CdWaitWindow::reject() { m_cancelled = true; }

}  // namespace tavrel::app
