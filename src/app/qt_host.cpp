#include "app/qt_host.h"

#include <QApplication>
#include <QMessageBox>

namespace tavrel::app {
namespace {

QMessageBox::Icon boxIcon(base::MessageIcon icon) {
    switch (icon) {
        case base::MessageIcon::Information:
            return QMessageBox::Information;
        case base::MessageIcon::Warning:
            return QMessageBox::Warning;
        case base::MessageIcon::Error:
            return QMessageBox::Critical;
        case base::MessageIcon::Question:
            return QMessageBox::Question;
        case base::MessageIcon::None:
            break;
    }
    return QMessageBox::NoIcon;
}

QString captionText(const std::string& caption) {
    return QString::fromStdString(caption.empty() ? base::kApplicationTitle : caption);
}

// A box shown while the wait cursor is up gets the normal pointer.
class NormalCursor {
public:
    NormalCursor() { QApplication::setOverrideCursor(Qt::ArrowCursor); }
    ~NormalCursor() { QApplication::restoreOverrideCursor(); }
};

}  // namespace

QWidget* QtHost::parentWindow() const {
    return m_window ? m_window.data() : QApplication::activeWindow();
}

void QtHost::showMessage(const std::string& text, const std::string& caption,
                         base::MessageIcon icon) {
    NormalCursor cursor;
    QMessageBox box(boxIcon(icon), captionText(caption), QString::fromStdString(text),
                    QMessageBox::Ok, parentWindow());
    box.setObjectName("Dialog");
    box.exec();
}

base::Answer QtHost::ask(const std::string& text, const std::string& caption,
                         base::QuestionButtons buttons, base::MessageIcon icon) {
    NormalCursor cursor;
    QMessageBox::StandardButtons shown = QMessageBox::Ok | QMessageBox::Cancel;
    if (buttons == base::QuestionButtons::YesNo) shown = QMessageBox::Yes | QMessageBox::No;
    if (buttons == base::QuestionButtons::YesNoCancel)
        shown = QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel;
    QMessageBox box(boxIcon(icon), captionText(caption), QString::fromStdString(text), shown,
                    parentWindow());
    box.setObjectName("Dialog");
    switch (box.exec()) {
        case QMessageBox::Ok:
            return base::Answer::Ok;
        case QMessageBox::Yes:
            return base::Answer::Yes;
        case QMessageBox::No:
            return base::Answer::No;
        default:
            return base::Answer::Cancel;
    }
}

void QtHost::dispatchPendingEvents() { QCoreApplication::processEvents(); }

void QtHost::enableMainWindow(bool enabled) {
    if (m_window) m_window->setEnabled(enabled);
}

void QtHost::setWaitCursor(bool waiting) {
    if (waiting) {
        ++m_waitDepth;
        QApplication::setOverrideCursor(Qt::WaitCursor);
    } else if (m_waitDepth > 0) {
        --m_waitDepth;
        QApplication::restoreOverrideCursor();
    }
}

}  // namespace tavrel::app
