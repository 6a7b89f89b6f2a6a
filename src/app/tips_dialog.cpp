// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/tips_dialog.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "ui/pictures.h"

namespace tavrel::app {

// Builds the tip window and shows its first tip at once. The constructor and the Next button both
// go through showNextTip, which takes its text from m_tips. The start-up choice is stored when the
// Close button is clicked, the reading position when the dialog is destroyed.
TipsDialog::TipsDialog(base::Host& host, QWidget* parent, const std::string& tipsPath,
                       const std::string& profilePath)
    : QDialog(parent), m_tips(host, tipsPath, profilePath) {
    setObjectName("Dialog");
    setWindowTitle("Tip of the Day");
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(18, 18, 18, 14);
    auto* top = new QHBoxLayout;
    auto* picture = new QLabel(this);
    picture->setPixmap(ui::loadPicture("tips"));
    picture->setAlignment(Qt::AlignTop);
    top->addWidget(picture);
    auto* right = new QVBoxLayout;
    auto* heading = new QLabel("Did you know...", this);
    heading->setObjectName("TipHeading");
    right->addWidget(heading);
    m_tip = new QLabel(this);
    m_tip->setObjectName("TipText");
    m_tip->setWordWrap(true);
    m_tip->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    // The minimum size and word wrap keep a short tip from shrinking the window and a long one
    // from stretching it into a single line.
    m_tip->setMinimumSize(360, 120);
    right->addWidget(m_tip, 1);
    top->addLayout(right, 1);
    layout->addLayout(top, 1);

    auto* bottom = new QHBoxLayout;
    m_startup = new QCheckBox("&Show Tips on StartUp", this);
    m_startup->setChecked(project::showTipsAtStartup(profilePath));
    bottom->addWidget(m_startup);
    bottom->addStretch();
    m_next = new QPushButton("&Next Tip", this);
    auto* close = new QPushButton("&Close", this);
    // Enter closes the dialog instead of moving to the next tip.
    close->setDefault(true);
    bottom->addWidget(m_next);
    bottom->addWidget(close);
    layout->addLayout(bottom);
    connect(m_next, &QPushButton::clicked, this, &TipsDialog::showNextTip);
    connect(close, &QPushButton::clicked, this, [this] {
        m_tips.storeShowAtStartup(m_startup->isChecked());
        accept();
    });

    // Without a tips file the label holds a fixed message, and the disabled button keeps a click
    // from asking m_tips for a tip.
    if (m_tips.exists()) {
        showNextTip();
    } else {
        m_tip->setText(project::kTipsMissingText);
        m_next->setEnabled(false);
    }
}

// m_tips is still alive in the destructor's body, so the position is stored however the dialog was
// closed.
TipsDialog::~TipsDialog() { m_tips.storePosition(); }

QString TipsDialog::tipText() const { return m_tip->text(); }

void TipsDialog::showNextTip() { m_tip->setText(QString::fromStdString(m_tips.nextTip())); }

}  // namespace tavrel::app
