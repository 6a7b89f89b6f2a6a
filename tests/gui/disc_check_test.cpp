// SPDX-License-Identifier: GPL-3.0-or-later
// What the disc check after a build says: the problems a walk found (a long list cut short with
// a pointer to tavrel-cli verify), a disc that cannot be read, and the wait cursor around the
// walk. A walk of a real disc: build_page_test.cpp and build_program_test.cpp.
#include "app/disc_check.h"

#include <QtTest>

#include "support/scripted_host.h"

using tavrel::app::discCheckText;
using tavrel::verify::WalkProblem;
using tavrel::verify::WalkReport;

namespace {

// Checks two things: the text made from a WalkReport, using reports filled in by hand, and the
// path from question to walk to message, using a host that answers from a script. CursorHost adds
// to that host a log of the wait cursor calls, in order, so that a test can tell a cursor that was
// set and released from one left on or never touched.
class CursorHost : public tavrel::testing::ScriptedHost {
public:
    void setWaitCursor(bool waiting) override { cursor.push_back(waiting); }
    std::vector<bool> cursor;
};

// The counts are fixed, so the expected texts can spell them out. Problems are numbered from 1,
// which shows which entries of a long list were kept: walked(2) holds chapters 1 and 2 of title 1,
// in that order.
WalkReport walked(int problems, bool truncated = false) {
    WalkReport report;
    report.opened = true;
    report.pages = 9;
    report.buttons = 27;
    report.chapters = 6;
    report.chapterKeys = 11;
    report.truncated = truncated;
    for (int i = 1; i <= problems; ++i)
        report.problems.push_back({"title 1, chapter " + std::to_string(i), "dead end: no next"});
    return report;
}

}  // namespace

class DiscCheckTest : public QObject {
    Q_OBJECT

private slots:
    void theMessageSaysWhatTheWalkFound() {
        QCOMPARE(discCheckText("/d/", walked(0)),
                 std::string("No problems found (9 pages, 27 buttons pressed, 6 chapter ends "
                             "played, 11 chapter keys pressed)."));
        // A single problem takes the singular, and the page limit note goes inside the
        // parentheses, after the counts.
        QCOMPARE(discCheckText("/d/", walked(1, true)),
                 std::string("1 problem found (9 pages, 27 buttons pressed, 6 chapter ends played, "
                             "11 chapter keys pressed, stopped at the page limit):\n"
                             "title 1, chapter 1: dead end: no next"));
        WalkReport unreadable;
        unreadable.error = "no VIDEO_TS.IFO";
        QCOMPARE(discCheckText("/d/x.iso", unreadable),
                 std::string("/d/x.iso could not be read as a DVD-Video disc: no VIDEO_TS.IFO"));
    }

    void aLongListIsCutShort() {
        const std::string text = discCheckText("/d/", walked(40));
        const QStringList lines = QString::fromStdString(text).split('\n');
        // The summary, the first 15 problems and the closing pointer make 17 lines, with no line
        // break after the last. The summary is lines[0], so lines[15] is problem 15, the last one
        // listed, and 40 - 15 leaves the 25 that the pointer mentions.
        QCOMPARE(lines.size(), 1 + 15 + 1);
        QVERIFY(lines[0].startsWith("40 problems found"));
        QCOMPARE(lines[15], QString("title 1, chapter 15: dead end: no next"));
        QCOMPARE(lines[16], QString("... and 25 more; tavrel-cli verify /d/ lists them all."));
    }

    void yesWalksUnderTheWaitCursorAndNoDoesNothing() {
        CursorHost host;
        host.answers = {tavrel::base::Answer::No};
        tavrel::app::offerDiscCheck("/no/such/disc/", host);
        QCOMPARE(host.questions.size(), size_t(1));
        QVERIFY(host.messages.empty());
        QVERIFY(host.cursor.empty());

        // The same host is used again. Its cursor and message logs are still empty after the No,
        // so what they hold below comes from the Yes alone.
        host.answers = {tavrel::base::Answer::Yes};
        tavrel::app::offerDiscCheck("/no/such/disc/", host);
        // One call on and one off: the cursor has to be released even when the disc cannot be
        // read.
        QCOMPARE(host.cursor, (std::vector<bool>{true, false}));
        QCOMPARE(host.messages.size(), size_t(1));
        QVERIFY2(host.messages[0].text.rfind("/no/such/disc/ could not be read", 0) == 0,
                 host.messages[0].text.c_str());
        QCOMPARE(host.messages[0].icon, tavrel::base::MessageIcon::Warning);
    }
};

QTEST_MAIN(DiscCheckTest)
#include "disc_check_test.moc"
