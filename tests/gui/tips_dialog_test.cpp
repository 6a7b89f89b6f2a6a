// SPDX-License-Identifier: GPL-3.0-or-later
// The tips dialog over files the test writes: a changed file, a file without tip lines, a
// missing file, and what Close and the dialog's end store.
#include "app/tips_dialog.h"

#include <QCheckBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>
#include <filesystem>

#include "base/ini_file.h"
#include "support/scripted_host.h"

using tavrel::app::TipsDialog;
using tavrel::testing::ScriptedHost;

// Runs the dialog on a tips file and a profile in one temporary folder. Both paths stay the same
// for the whole class, so what one dialog stores is there for the next, also across tests. write()
// therefore gives the file a new modification time on each call, which marks it as changed.
class TipsDialogTest : public QObject {
    Q_OBJECT
    QTemporaryDir m_temp;
    std::string tips() { return m_temp.filePath("tips.txt").toStdString(); }
    std::string profile() { return m_temp.filePath("tavrel.ini").toStdString(); }
    void write(const QByteArray& text) {
        QFile file(QString::fromStdString(tips()));
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(text);
        // Closed before the time is set, as data still to be flushed would stamp the file again.
        file.close();
        // A new time even within the file system's clock resolution.
        static int step = 0;
        // The first call sets now plus 1 s, the second now plus 2 s, so two writes in the same
        // instant still lie a second apart.
        std::filesystem::last_write_time(
            tips(), std::filesystem::file_time_type::clock::now() + std::chrono::seconds(++step));
    }

private slots:
    void aChangedFileStartsAtItsFirstTip() {
        ScriptedHost host;
        write("; tips\nfirst tip\nsecond tip\n");
        {
            // The block matters: the dialog stores its state as it ends, before the next one is
            // made.
            TipsDialog dialog(host, nullptr, tips(), profile());
            QCOMPARE(dialog.tipText(), QString("first tip"));
            QTest::mouseClick(dialog.nextButton(), Qt::LeftButton);
            QCOMPARE(dialog.tipText(), QString("second tip"));
        }
        {
            TipsDialog dialog(host, nullptr, tips(), profile());
            QCOMPARE(dialog.tipText(), QString("first tip"));  // round again
        }
        write("changed\n");
        TipsDialog dialog(host, nullptr, tips(), profile());
        QCOMPARE(dialog.tipText(), QString("changed"));
        QVERIFY(host.messages.empty());
    }

    void aFileWithoutTipLinesShowsAnEmptyTip() {
        ScriptedHost host;
        // Neither line is a tip: one starts with a semicolon, the other holds only blanks.
        write(";only a comment\n   \n");
        TipsDialog dialog(host, nullptr, tips(), profile());
        QCOMPARE(dialog.tipText(), QString());
        // The file exists, so the button stays on, unlike with the missing file below.
        QVERIFY(dialog.nextButton()->isEnabled());
    }

    void aMissingFileSaysSoAndHasNoNextTip() {
        ScriptedHost host;
        TipsDialog dialog(host, nullptr, m_temp.filePath("none.txt").toStdString(), profile());
        QCOMPARE(dialog.tipText(), QString("Tips file does not exist in the prescribed directory"));
        QVERIFY(!dialog.nextButton()->isEnabled());
    }

    void closeStoresTheStartUpChoice() {
        ScriptedHost host;
        write("tip\n");
        TipsDialog dialog(host, nullptr, tips(), profile());
        QVERIFY(dialog.startupBox()->isChecked());
        dialog.startupBox()->setChecked(false);
        // Close is looked up by its label, in which the ampersand marks the shortcut key.
        for (QPushButton* button : dialog.findChildren<QPushButton*>())
            if (button->text() == "&Close") button->click();
        // The stored value runs against the box: unticked is written as 1. The default of -1 tells
        // a key that was never written from a stored 0.
        QCOMPARE(tavrel::base::IniFile(profile()).readInt("Tip", "StartUp", -1), 1);
    }
};

QTEST_MAIN(TipsDialogTest)
#include "tips_dialog_test.moc"
