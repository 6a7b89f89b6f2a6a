// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The small window "Getting CDDB data,please wait..." over the tracks dialog while a disc loads.
// It is modal to the dialog, so nothing else there can be clicked meanwhile; its "Cancel"
// (Escape and the close box too) ends the wait for the CDDB server.
#include <QDialog>

namespace tavrel::app {

class CdWaitWindow : public QDialog {
    Q_OBJECT
public:
    explicit CdWaitWindow(QWidget* parent);

    // Shows the window centred over its parent and paints it at once.
    void showNow();
    bool cancelled() const { return m_cancelled; }

    void reject() override;

private:
    bool m_cancelled = false;
};

}  // namespace tavrel::app
