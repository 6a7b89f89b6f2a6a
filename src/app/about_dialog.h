// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// "About Tavrel": the icon, the version from version.ini, the home page and support links of
// link.ini, the licence and the legal notice.
#include <QDialog>
#include <string>

#include "base/host.h"

namespace tavrel::app {

// Whether a link of link.ini is offered at all: not when link.ini is there but gives the key no
// address, so that no placeholder opens a dead page. A missing link.ini still shows the link,
// whose click reports the missing file.
bool linkOffered(const std::string& key, const std::string& linkIni);

class AboutDialog : public QDialog {
    Q_OBJECT
public:
    explicit AboutDialog(base::Host& host, QWidget* parent = nullptr);
};

}  // namespace tavrel::app
