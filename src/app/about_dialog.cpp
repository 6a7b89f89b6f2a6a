// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/about_dialog.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "base/ini_file.h"
#include "project/build_settings.h"
#include "ui/link_label.h"
#include "ui/pictures.h"

namespace tavrel::app {

// Builds the About box in its constructor: a picture on the left, and a column of texts, links and
// the OK button on the right. A link gets a label only when linkOffered, which opens link.ini anew
// for each key, agrees. The dialog keeps no state of its own; its widgets belong to it through
// Qt's parent ownership.
bool linkOffered(const std::string& key, const std::string& linkIni) {
    base::IniFile file(linkIni);
    return !file.loaded() || !file.readString("Link", key).empty();
}

AboutDialog::AboutDialog(base::Host& host, QWidget* parent) : QDialog(parent) {
    setObjectName("Dialog");
    setWindowTitle(tr("About Tavrel"));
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
        new QLabel(tr("Tavrel %1").arg(QString::fromStdString(project::ReadVersion())), this);
    version->setObjectName("TipHeading");
    text->addWidget(version);
    const std::string linkIni = project::linkIniPath();
    // The click handler outlives this constructor, so it holds the key as a plain pointer, which
    // is good only because the callers below pass string literals. The host is held by reference
    // and must outlive the dialog.
    auto addLink = [&](const QString& label, const char* key) {
        if (!linkOffered(key, linkIni)) return;
        text->addWidget(new ui::LinkLabel(
            label, [&host, key] { return project::ReadLink(key, host); }, this));
    };
    addLink(tr("Home page"), "Home page");
    addLink(tr("Technical support"), "Support");
    auto* notice = new QLabel(tr("Tavrel turns audio files into DVD-Video discs."), this);
    text->addWidget(notice);
    auto* licence =
        new QLabel(tr("This program is free software under the GNU General Public License,\n"
                      "version 3 or later. It is provided as is, without warranty of any kind."),
                   this);
    licence->setObjectName("Licence");
    text->addWidget(licence);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    text->addStretch();
    text->addWidget(buttons);
    layout->addLayout(text);
    // The dialog follows the size its contents ask for, and the user cannot resize it.
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

}  // namespace tavrel::app
