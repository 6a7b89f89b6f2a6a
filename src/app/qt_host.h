#pragma once
// The program's Host: messages and questions as modal message boxes with their captions and
// icons (an empty caption is "Tavrel"), the wait cursor, and pending events dispatched from
// long work. The progress window comes with the build page.
#include <QPointer>
#include <QWidget>

#include "base/host.h"

namespace tavrel::app {

class QtHost : public base::Host {
public:
    // Boxes open over window (may be null: over the active window).
    void setWindow(QWidget* window) { m_window = window; }

    void showMessage(const std::string& text, const std::string& caption,
                     base::MessageIcon icon) override;
    base::Answer ask(const std::string& text, const std::string& caption,
                     base::QuestionButtons buttons, base::MessageIcon icon) override;
    void dispatchPendingEvents() override;
    void enableMainWindow(bool enabled) override;
    void setWaitCursor(bool waiting) override;

private:
    QWidget* parentWindow() const;
    QPointer<QWidget> m_window;
    int m_waitDepth = 0;
};

}  // namespace tavrel::app
