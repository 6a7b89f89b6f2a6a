// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/windows_media_notice.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/qt_host.h"
#include "project/audio_import.h"
#include "project/build_settings.h"
#include "ui/link_label.h"

namespace tavrel::app {

// Lays out a small modal-style notice: the explanatory lines, a sentence with a link in it, and an
// OK button that accepts the dialog. The link's target is looked up by a callback given to the
// label.
WindowsMediaNotice::WindowsMediaNotice(QWidget* parent) : QDialog(parent) {
    setObjectName("Dialog");
    setWindowTitle(project::kWindowsMediaCaption);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 18, 20, 14);
    layout->setSpacing(8);
    for (const char* line : {project::kWindowsMediaNeeds, project::kWindowsMediaNeedOne,
                             project::kWindowsMediaNeedTwo})
        layout->addWidget(new QLabel(QString::fromUtf8(line), this));
    auto* linkLine = new QHBoxLayout;
    linkLine->setSpacing(4);
    linkLine->addWidget(new QLabel("Click", this));
    // The callback uses a QtHost of its own, tied to this dialog for the lookup. Capturing this is
    // sound because the label is the dialog's child and is destroyed with it.
    linkLine->addWidget(new ui::LinkLabel(
        "here",
        [this] {
            QtHost host;
            host.setWindow(this);
            return project::ReadLink(project::kWindowsMediaLinkKey, host);
        },
        this));
    linkLine->addWidget(new QLabel("to download.", this));
    // Takes up the spare width, so the three labels read as one sentence.
    linkLine->addStretch();
    layout->addLayout(linkLine);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    layout->addWidget(buttons);
    // Holds the window at the layout's size hint, so the user cannot resize it.
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

}  // namespace tavrel::app
