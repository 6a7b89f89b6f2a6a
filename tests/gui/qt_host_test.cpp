// SPDX-License-Identifier: GPL-3.0-or-later
// The program's Host: message boxes with their captions, icons and buttons, answered here by
// pressing a button of the box as soon as it is up; boxes wide enough for their title; the wait
// cursor; the progress window's time left.
#include "app/qt_host.h"

#include <QAbstractButton>
#include <QLabel>
#include <QMessageBox>
#include <QTimer>
#include <QtTest>
#include <functional>

using tavrel::app::ProgressWindow;
using tavrel::app::QtHost;
using tavrel::base::Answer;
using tavrel::base::MessageIcon;
using tavrel::base::QuestionButtons;

// Opens real message boxes and a progress window through QtHost and checks what they show and
// return. A call that opens a box comes back only when the box is closed, so a test first queues
// its answer on a timer and then makes the call; the box's own event loop fires the timer. What
// the box showed is noted in a Seen owned by the test, which is read after the call returns.
class QtHostTest : public QObject {
    Q_OBJECT

    struct Seen {
        QString title, text;
        QMessageBox::Icon icon = QMessageBox::NoIcon;
        // Button texts without the & that marks the shortcut letter. They are appended, so a Seen
        // used for a second box holds the buttons of both.
        QStringList buttons;
        int width = 0;
    };

    // Once the box is up: notes what it shows and presses the button with text press.
    static void answerNextBox(Seen& seen, const QString& press) {
        // Must be called before the box is opened, because the timer waits for the box's event
        // loop. The lambda keeps a reference to seen, which has to live until then, and a copy of
        // press, which may be a temporary made from a literal.
        QTimer::singleShot(0, [&seen, press] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            QVERIFY(box);
            seen.title = box->windowTitle();
            seen.text = box->text();
            seen.icon = box->icon();
            seen.width = box->width();
            // The loop goes on after the click, so buttons that follow the pressed one are noted
            // too. If none has the text press, nothing closes the box and the call that opened it
            // does not return.
            for (QAbstractButton* button : box->buttons()) {
                seen.buttons << button->text().remove('&');
                if (button->text().remove('&') == press) button->click();
            }
        });
    }

private slots:
    void messagesCarryTheirCaptionAndIcon() {
        QtHost host;
        Seen seen;
        answerNextBox(seen, "OK");
        host.showMessage("Could not add more than 99 files to an album.", "", MessageIcon::None);
        // An empty caption gives a box titled with the program's name.
        QCOMPARE(seen.title, QString("Tavrel"));
        QCOMPARE(seen.text, QString("Could not add more than 99 files to an album."));
        QCOMPARE(seen.icon, QMessageBox::NoIcon);
        QCOMPARE(seen.buttons, QStringList{"OK"});
        answerNextBox(seen, "OK");
        host.showMessage("Fail to open file a.mp3", "Error", MessageIcon::Warning);
        QCOMPARE(seen.title, QString("Error"));
        QCOMPARE(seen.icon, QMessageBox::Warning);
    }

    // A short text would make a box too narrow for its caption in the title bar.
    void boxesAreWideEnoughForTheirTitle() {
        // The display name is part of the title measured below. It belongs to the whole
        // application, so it is cleared at the end for the tests that follow.
        QApplication::setApplicationDisplayName("Tavrel");
        QtHost host;
        Seen seen;
        answerNextBox(seen, "OK");
        host.showMessage("Done.", "Warning", MessageIcon::Warning);
        // The title is measured in the bold form of the application's font, and the box has to be
        // more than 60 pixels wider than that.
        QFont bold = QApplication::font();
        bold.setBold(true);
        QVERIFY(seen.width > QFontMetrics(bold).horizontalAdvance("Warning \u2014 Tavrel") + 60);
        answerNextBox(seen, "No");
        host.ask("Go on?", "Replace the existing project file", QuestionButtons::YesNo,
                 MessageIcon::Question);
        QVERIFY(seen.width > QFontMetrics(bold).horizontalAdvance(
                                 "Replace the existing project file \u2014 Tavrel") +
                                 60);
        QApplication::setApplicationDisplayName(QString());
    }

    void questionsReturnTheButtonPressed() {
        QtHost host;
        Seen seen;
        answerNextBox(seen, "Cancel");
        QCOMPARE(host.ask("Create a new project?", "Warning", QuestionButtons::OkCancel,
                          MessageIcon::Warning),
                 Answer::Cancel);
        // Checked before the next box adds its buttons to the same list.
        QCOMPARE(seen.buttons.size(), 2);
        answerNextBox(seen, "No");
        QCOMPARE(host.ask("Replace it?", "", QuestionButtons::YesNo, MessageIcon::Question),
                 Answer::No);
        QCOMPARE(seen.icon, QMessageBox::Question);
        answerNextBox(seen, "OK");
        QCOMPARE(host.ask("Go on?", "", QuestionButtons::OkCancel, MessageIcon::Question),
                 Answer::Ok);
    }

    void theWaitCursorComesAndGoesAndBoxesShowTheArrow() {
        QtHost host;
        host.setWaitCursor(true);
        QCOMPARE(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
        // Starts as a shape that neither compare below expects, so a timer that never ran cannot
        // pass for the arrow.
        Qt::CursorShape duringBox = Qt::BlankCursor;
        // The shape is noted before the box is closed, as closing it lets showMessage return and
        // brings the wait cursor back.
        QTimer::singleShot(0, [&duringBox] {
            duringBox = QApplication::overrideCursor()->shape();
            QApplication::activeModalWidget()->close();
        });
        host.showMessage("text", "", MessageIcon::None);
        QCOMPARE(duringBox, Qt::ArrowCursor);
        QCOMPARE(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
        host.setWaitCursor(false);
        // Qt keeps override cursors on a stack and returns null when it is empty, so this shows
        // that the box left no arrow behind.
        QVERIFY(!QApplication::overrideCursor());
        host.setWaitCursor(false);  // one too many does no harm
        QVERIFY(!QApplication::overrideCursor());
    }

    // Beside "Cancel", worded as the command line words it; a new build starts without one.
    void theProgressWindowShowsTheTimeLeft() {
        QWidget window;
        QtHost host;
        host.setWindow(&window);
        ProgressWindow* progress = host.progressWindow();
        host.showProgress(true);
        // Under a minute, over a minute (1:20) and over an hour (1:23:20). The expected text comes
        // from timeLeftText itself, so this checks that the window uses the shared wording, not
        // what the wording is.
        for (const int64_t seconds : {43, 80, 5000}) {
            progress->setTimeLeft(seconds);
            QCOMPARE(progress->timeLeftLine()->text().toStdString(),
                     tavrel::base::timeLeftText(seconds));
        }
        host.showProgress(false);
        // The text for 5000 seconds was the last one set, so a line that was not cleared would
        // show here.
        QVERIFY(progress->timeLeftLine()->text().isEmpty());
        host.showProgress(true);
        host.setProgressStatus("Converting audio files to LPCM files...5%");
        // Showing the window again and setting a status must not bring a time back; the line stays
        // empty until setTimeLeft is called again.
        QVERIFY(progress->timeLeftLine()->text().isEmpty());
    }
};

QTEST_MAIN(QtHostTest)
#include "qt_host_test.moc"
