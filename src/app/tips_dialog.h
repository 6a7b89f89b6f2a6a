// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// "Tip of the Day": a tip from tips.txt on a white field under "Did you know...", the next tip
// on request, and the choice whether tips show at start-up. The place of the next tip is kept
// when the dialog goes.
#include <QDialog>

#include "project/tips.h"

class QCheckBox;
class QLabel;
class QPushButton;

namespace tavrel::app {

class TipsDialog : public QDialog {
    Q_OBJECT
public:
    TipsDialog(base::Host& host, QWidget* parent = nullptr,
               const std::string& tipsPath = project::tipsFilePath(),
               const std::string& profilePath = project::tipsProfilePath());
    ~TipsDialog() override;

    QString tipText() const;
    QPushButton* nextButton() const { return m_next; }
    QCheckBox* startupBox() const { return m_startup; }
    void showNextTip();

private:
    project::TipsFile m_tips;
    QLabel* m_tip = nullptr;
    QPushButton* m_next = nullptr;
    QCheckBox* m_startup = nullptr;
};

}  // namespace tavrel::app
