// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/about_dialog.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "project/build_settings.h"
#include "ui/link_label.h"
#include "ui/pictures.h"

namespace tavrel::app {

AboutDialog::AboutDialog(base::Host& host, QWidget* parent) : QDialog(parent) {
    setObjectName("Dialog");
    setWindowTitle("About Tavrel");
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(20, 20, 20, 14);
    layout->setSpacing(18);
    auto* icon = new QLabel(this);
    QPixmap picture = ui::loadPicture("icon-128");
    icon->setPixmap(picture);
    icon->setAlignment(Qt::AlignTop);
    layout->addWidget(icon);

    auto* text = new QVBoxLayout;
    text->setSpacing(8);
    auto* version =
        new QLabel(QString("Tavrel %1").arg(QString::fromStdString(project::ReadVersion())), this);
    version->setObjectName("TipHeading");
    text->addWidget(version);
    auto link = [&host](const char* key) {
        return [&host, key] { return project::ReadLink(key, host); };
    };
    text->addWidget(new ui::LinkLabel("Home page", link("Home page"), this));
    text->addWidget(new ui::LinkLabel("Technical support", link("Support"), this));
    auto* notice = new QLabel(
        "Tavrel turns audio files into DVD-Video discs.\n"
        "This program is provided as is, without warranty of any kind.",
        this);
    text->addWidget(notice);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    text->addStretch();
    text->addWidget(buttons);
    layout->addLayout(text);
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

}  // namespace tavrel::app
