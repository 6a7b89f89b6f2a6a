// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The notice shown when a Windows-media file (wma, wmv, asf) cannot be read: what this
// platform needs to read such files, and a link to the link.ini key "Windows media format".
#include <QDialog>

namespace tavrel::app {

class WindowsMediaNotice : public QDialog {
    Q_OBJECT
public:
    explicit WindowsMediaNotice(QWidget* parent = nullptr);
};

}  // namespace tavrel::app
