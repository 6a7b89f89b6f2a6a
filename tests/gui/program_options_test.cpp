// SPDX-License-Identifier: GPL-3.0-or-later
// The program started from a shell with no display: --help and --version answer as any program
// does, and without them it says it needs a display and where to turn instead of aborting. None
// of it writes into HOME.
#include <QDir>
#include <QTemporaryDir>
#include <QtTest>
#include <string>
#include <vector>

#include "support/process.h"

using tavrel::testing::ProcessOptions;
using tavrel::testing::ProcessOutcome;

// Starts the program as a child process through run(), in an environment prepared to hold no
// display, and checks the exit status and the two output streams separately. Text that was asked
// for belongs on the output stream, and the complaint about the display on the error stream; in
// each case the other stream must stay empty where it is checked. The tests share one temporary
// home directory, which they look at after their last run.
class ProgramOptionsTest : public QObject {
    Q_OBJECT

    ProcessOutcome run(const std::vector<std::string>& arguments) {
        std::vector<std::string> argv = {TAVREL_PROGRAM_PATH};
        argv.insert(argv.end(), arguments.begin(), arguments.end());
        ProcessOptions options;
        options.timeoutSeconds = 30;
        // The entries without a value keep a display, a Qt platform or a configuration directory
        // set in the tester's own session from deciding the result. HOME points to the temporary
        // directory instead of the user's own.
        options.environment = {
            {"QT_QPA_PLATFORM", std::nullopt},    {"DISPLAY", std::nullopt},
            {"WAYLAND_DISPLAY", std::nullopt},    {"TAVREL_CONFIG_DIR", std::nullopt},
            {"XDG_CONFIG_HOME", std::nullopt},    {"XDG_CACHE_HOME", std::nullopt},
            {"HOME", m_home.path().toStdString()}};
        return tavrel::testing::runProcess(argv, options);
    }

    bool homeIsEmpty() const {
        return QDir(m_home.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).isEmpty();
    }

    QTemporaryDir m_home;

private slots:
    void helpAndVersionNeedNoDisplay() {
        for (const char* option : {"--help", "-h"}) {
            const ProcessOutcome help = run({option});
            QCOMPARE(help.exitStatus, 0);
            QVERIFY2(QString::fromStdString(help.output).startsWith("usage: tavrel [FILE.prj]\n"),
                     help.output.c_str());
            QVERIFY(help.output.find("tavrel-cli") != std::string::npos);
            QCOMPARE(help.errors, std::string());
        }
        for (const char* option : {"--version", "-V"}) {
            const ProcessOutcome version = run({option});
            QCOMPARE(version.exitStatus, 0);
            const QStringList lines = QString::fromStdString(version.output).split('\n');
            // The pattern is anchored at both ends, so the first line must be the name and three
            // numbers and nothing more: "tavrel 1.2.3" matches, "tavrel 1.2" does not.
            QVERIFY2(QRegularExpression("^tavrel [0-9]+\\.[0-9]+\\.[0-9]+$")
                         .match(lines.value(0))
                         .hasMatch(),
                     version.output.c_str());
            // contains() on a string list compares whole entries, so a licence line that is
            // wrapped or has extra text fails.
            QVERIFY(
                lines.contains("License GPLv3+: GNU GPL version 3 or later "
                               "<https://gnu.org/licenses/gpl.html>"));
            QVERIFY(lines.contains("There is NO WARRANTY, to the extent permitted by law."));
        }
        QVERIFY(homeIsEmpty());
    }

    void withoutADisplaySaysSoInsteadOfAborting() {
        // Nothing here creates some.prj, so the second run also shows that the missing display is
        // reported ahead of any trouble with the file.
        for (const std::vector<std::string>& arguments :
             {std::vector<std::string>{}, std::vector<std::string>{"some.prj"}}) {
            const ProcessOutcome result = run(arguments);
            QCOMPARE(result.exitStatus, 1);  // not killed by SIGABRT
            // Searching backwards from position 0 can match only at the very start, so no other
            // text may come before the message on the error stream.
            QVERIFY2(result.errors.rfind("tavrel: no display", 0) == 0, result.errors.c_str());
            QVERIFY(result.errors.find("tavrel-cli") != std::string::npos);
            QCOMPARE(result.output, std::string());
        }
        QVERIFY(homeIsEmpty());
    }
};

// The test itself makes no widgets, so it runs on a core application and needs no display of its
// own.
QTEST_GUILESS_MAIN(ProgramOptionsTest)
#include "program_options_test.moc"
