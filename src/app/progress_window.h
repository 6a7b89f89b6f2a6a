// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The progress window shared by the build, ripping and burning: a caption, one status line, a
// bar from 0 to 100, the step's time left beside "Cancel", and "Cancel". It is modeless and owned
// by the main window, hidden when idle and centred over its parent when shown. Escape and the close
// box never close it: while a step can be cancelled only "Cancel" cancels, and otherwise there is
// nothing to cancel.
#include <QDialog>
#include <atomic>
#include <cstdint>
#include <optional>

class QLabel;
class QProgressBar;
class QPushButton;

namespace tavrel::app {

class ProgressWindow : public QDialog {
    Q_OBJECT
public:
    explicit ProgressWindow(QWidget* parent = nullptr);

    void setStatus(const QString& status);
    void setValue(int percent);
    // The estimate beside "Cancel", in seconds; none clears it.
    void setTimeLeft(std::optional<int64_t> seconds);
    void enableCancel(bool enabled);
    // True once "Cancel" was pressed since the last reset; read and reset from any thread.
    bool cancelled() const { return m_cancelled; }
    void resetCancelled() { m_cancelled = false; }
    // Shows the window centred over its parent, or hides it.
    void showCentred(bool shown);

    QLabel* statusLine() const { return m_status; }
    QLabel* timeLeftLine() const { return m_timeLeft; }
    QProgressBar* bar() const { return m_bar; }
    QPushButton* cancelButton() const { return m_cancel; }

protected:
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    QLabel* m_status;
    QLabel* m_timeLeft;
    QProgressBar* m_bar;
    QPushButton* m_cancel;
    std::atomic<bool> m_cancelled{false};
};

}  // namespace tavrel::app
