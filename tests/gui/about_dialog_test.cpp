// SPDX-License-Identifier: GPL-3.0-or-later
// The About box and the main window's home-page button over a link.ini the test writes: a key
// without an address hides its link and the button; a missing link.ini keeps them, for the
// click to report it.
#include "app/about_dialog.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include "app/main_window.h"
#include "gui_fixtures.h"
#include "support/scripted_host.h"
#include "ui/link_label.h"

using tavrel::app::AboutDialog;
using tavrel::app::MainWindow;
using namespace tavrel::testing;

// Checks the About box and the main window against a config folder and a data folder that live as
// long as the test object. initTestCase points the program at both through environment variables
// before a test builds any window. Each row of the link table then sets up link.ini anew, builds a
// fresh dialog and a fresh window, and compares what they show.
class AboutDialogTest : public QObject {
    Q_OBJECT
    QTemporaryDir m_config;
    QTemporaryDir m_data;

    void writeLinks(const QByteArray& text) {
        QFile file(m_data.filePath("link.ini"));
        // QVERIFY returns from this helper only: a failed open is recorded, but the calling test
        // goes on.
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(text);
    }
    static QStringList links(const AboutDialog& about) {
        QStringList texts;
        for (auto* link : about.findChildren<tavrel::ui::LinkLabel*>()) texts << link->text();
        return texts;
    }
    // The window is never shown, so isVisible() would be false for the button in either case.
    // isHidden() on a child tells whether the button itself was hidden. A button that is not found
    // counts as not shown.
    static bool homeButtonShown() {
        ScriptedHost host;
        FakeDialogs dialogs;
        FakePlayer player;
        MainWindow window{host, dialogs, player, noDriveKit};
        auto* home = window.findChild<QWidget*>("HomePage");
        return home && !home->isHidden();
    }

private slots:
    void initTestCase() {
        qputenv("TAVREL_CONFIG_DIR", m_config.path().toUtf8());
        qputenv("TAVREL_DATA_DIR", m_data.path().toUtf8());
    }

    void showsTheLicence() {
        ScriptedHost host;
        AboutDialog about(host);
        auto* licence = about.findChild<QLabel*>("Licence");
        QVERIFY(licence);
        QVERIFY(licence->text().contains("GNU General Public License,\nversion 3 or later"));
    }

    void linksFollowLinkIni_data() {
        QTest::addColumn<QByteArray>("linkIni");
        QTest::addColumn<QStringList>("shown");
        QTest::addColumn<bool>("homeButton");
        const QString home = "<a href=\"link\">Home page</a>";
        const QString support = "<a href=\"link\">Technical support</a>";
        QTest::newRow("no addresses")
            << QByteArray("[Link]\nHome page=\nSupport=\n") << QStringList{} << false;
        QTest::newRow("support only")
            << QByteArray("[Link]\nSupport=https://s.example/\n") << QStringList{support} << false;
        QTest::newRow("both")
            << QByteArray("[Link]\nHome page=https://h.example/\nSupport=https://s.example/\n")
            << QStringList{home, support} << true;
        QTest::newRow("no link.ini") << QByteArray() << QStringList{home, support} << true;
    }

    void linksFollowLinkIni() {
        QFETCH(QByteArray, linkIni);
        QFETCH(QStringList, shown);
        QFETCH(bool, homeButton);
        // The rows share one data folder. Without this the "no link.ini" row would read the file
        // left by "both".
        QFile::remove(m_data.filePath("link.ini"));
        // Empty text means no file at all, not an empty file.
        if (!linkIni.isEmpty()) writeLinks(linkIni);
        ScriptedHost host;
        AboutDialog about(host);
        QCOMPARE(links(about), shown);
        QCOMPARE(homeButtonShown(), homeButton);
        // Building the dialog over a missing link.ini must stay silent. homeButtonShown() has its
        // own host, so this covers the About box alone.
        QVERIFY(host.messages.empty());
    }
};

// The class with Q_OBJECT is declared in this .cpp file, so its moc output has to be included
// after it.
QTEST_MAIN(AboutDialogTest)
#include "about_dialog_test.moc"
