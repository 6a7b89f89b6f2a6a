// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// "About Tavrel": the icon, the version from version.ini, the home page and support links of
// link.ini and the legal notice.
#include <QDialog>

#include "base/host.h"

namespace tavrel::app {

class AboutDialog : public QDialog {
    Q_OBJECT
public:
    explicit AboutDialog(base::Host& host, QWidget* parent = nullptr);
};

}  // namespace tavrel::app
