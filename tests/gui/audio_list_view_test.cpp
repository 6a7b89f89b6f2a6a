// SPDX-License-Identifier: GPL-3.0-or-later
// The audio list view over a tree the test builds: cutting texts with "...", expand boxes, the
// keypad keys, the focused column and the moving keys, the editor's place, the bottom edge of a
// drag and what a screen reader reads.
#include "ui/audio_list_view.h"

#include <QAccessible>
#include <QLineEdit>
#include <QScrollBar>
#include <QSignalSpy>
#include <QtTest>

#include "gui_fixtures.h"
#include "project/audio_tree.h"
#include "ui/audio_list_delegate.h"

using tavrel::project::AudioTree;
using tavrel::project::EntryRecord;
using tavrel::project::Node;
using tavrel::ui::AudioListDelegate;
using tavrel::ui::AudioListView;
using namespace tavrel::testing;

// Slots drive a real, shown view with Qt Test's mouse and key events and read the outcome back
// from the tree (rowCount, selectedRow, collapsed) and from the view. A slot builds its own
// Fixture, so no selection or collapsed album carries over to the next one. Row numbers count
// visible rows only, so collapsing an album renumbers the rows below it. View and tree share one
// selection, and the last slot adds the accessibility table as a third party that must agree with
// them.
class AudioListViewTest : public QObject {
    Q_OBJECT

    struct Fixture {
        // Declared before the view, which is handed a pointer to it: members are destroyed in
        // reverse order, so the view goes first.
        AudioTree tree;
        AudioListView view;
        Node* disc;
        std::vector<Node*> albums;
        // With the default of 2 songs there are 1 + 3 + 6 = 10 rows: the disc at 0, the albums at
        // 1, 4 and 7, and their songs between. The row numbers in the tests rest on this layout.
        explicit Fixture(int songsPerAlbum = 2) {
            disc = tree.InsertTopNode(EntryRecord::disc("Audio DVD"));
            for (int a = 0; a < 3; ++a) {
                Node* album = tree.InsertNode(disc, EntryRecord::album("Album"), true);
                for (int s = 0; s < songsPerAlbum; ++s)
                    tree.InsertNode(
                        album,
                        EntryRecord::song(QString("song %1.%2").arg(a).arg(s).toStdString(),
                                          "/m/s.mp3", "00:00:01", 1),
                        true);
                albums.push_back(album);
            }
            view.setTree(&tree);
            // A fixed size keeps the pixel positions in the tests steady, such as the click at x =
            // 300 that must land in the second column.
            view.resize(518, 370);
            view.show();
            QVERIFY(QTest::qWaitForWindowExposed(&view));
        }
    };

private slots:
    void textsTooWideAreCutWithDots() {
        const QFontMetrics metrics(QApplication::font());
        const QString text = "Flamenco Sketches (alternate take)";
        const int full = metrics.horizontalAdvance(text);
        // The margin of 4 counts only once a text has to be cut: at exactly its own width the text
        // comes back whole, while a cut text must fit together with the 4.
        QCOMPARE(AudioListDelegate::cutText(metrics, text, full, 4), text);
        QCOMPARE(AudioListDelegate::cutText(metrics, "", 10, 4), QString());
        const QString cut = AudioListDelegate::cutText(metrics, text, full / 2, 4);
        QVERIFY(cut.endsWith("..."));
        QVERIFY(metrics.horizontalAdvance(cut) + 4 <= full / 2);
        // One character more would not fit.
        const QString longer = text.left(cut.size() - 3 + 1) + "...";
        // Taking off the three dots gives the number of characters kept, so a cut of 15 kept 12
        // and this tries 13. Together with the check above it shows that the cut is the longest
        // that fits.
        QVERIFY(metrics.horizontalAdvance(longer) + 4 > full / 2);
    }

    void theExpandBoxTogglesWithoutSelecting() {
        Fixture f;
        // Row 2 is the first album's first song, which collapsing that album hides, so the
        // selection has to go somewhere.
        f.tree.setSelectedRow(2);
        const QRect box = f.view.expandBoxRect(1);
        QCOMPARE(box.size(), QSize(11, 11));
        QVERIFY(f.view.expandBoxRect(2).isEmpty());  // a song has no box
        QTest::mouseClick(f.view.viewport(), Qt::LeftButton, {}, box.center());
        QVERIFY(f.albums[0]->collapsed());
        // The disc, three albums and the four songs of the two albums still open.
        QCOMPARE(f.tree.rowCount(), 1 + 3 + 4);
        QCOMPARE(f.tree.selectedRow(), 1);  // the selection moved out of the collapsed album
        QTest::mouseClick(f.view.viewport(), Qt::LeftButton, {}, box.center());
        QVERIFY(!f.albums[0]->collapsed());
        QCOMPARE(f.tree.selectedRow(), 1);
        // A double click on a row with children toggles it too.
        QTest::mouseDClick(f.view.viewport(), Qt::LeftButton, {}, f.view.rowRect(1).center());
        QVERIFY(f.albums[0]->collapsed());
    }

    void collapsingTheDiscLeavesOneRowAndReopensAlbumsCollapsed() {
        Fixture f;
        // The keypad keys act on the selected row, here the disc.
        f.tree.setSelectedRow(0);
        QTest::keyClick(&f.view, Qt::Key_Minus, Qt::KeypadModifier);
        QCOMPARE(f.tree.rowCount(), 1);
        QTest::keyClick(&f.view, Qt::Key_Plus, Qt::KeypadModifier);
        // Plus opens the disc by one level: 1 + 3 rows, no songs.
        QCOMPARE(f.tree.rowCount(), 4);
        for (Node* album : f.albums) QVERIFY(album->collapsed());
        QTest::keyClick(&f.view, Qt::Key_Asterisk, Qt::KeypadModifier);
        // Asterisk on the disc opens the albums below it as well, which brings back all ten rows.
        QCOMPARE(f.tree.rowCount(), 10);
        // The main keyboard's minus is no keypad key.
        QTest::keyClick(&f.view, Qt::Key_Minus);
        QCOMPARE(f.tree.rowCount(), 10);
    }

    void arrowsMoveTheFocusedColumnWithinTheRow() {
        Fixture f;
        QTest::mouseClick(f.view.viewport(), Qt::LeftButton, {},
                          QPoint(300, f.view.rowRect(2).center().y()));
        QCOMPARE(f.tree.selectedRow(), 2);
        QCOMPARE(f.view.focusedColumn(), 1);
        // One press more than needed: from column 1 the focus reaches 2 and must stay there
        // instead of wrapping or moving the selection. The way back runs 2, 1, 0 and stops in the
        // same way.
        for (int i = 0; i < 3; ++i) QTest::keyClick(&f.view, Qt::Key_Right);
        QCOMPARE(f.view.focusedColumn(), 2);
        for (int i = 0; i < 3; ++i) QTest::keyClick(&f.view, Qt::Key_Left);
        QCOMPARE(f.view.focusedColumn(), 0);
        // The list's usual keys move the selection.
        QTest::keyClick(&f.view, Qt::Key_End);
        QCOMPARE(f.tree.selectedRow(), f.tree.rowCount() - 1);
        QTest::keyClick(&f.view, Qt::Key_Home);
        QCOMPARE(f.tree.selectedRow(), 0);
        QTest::keyClick(&f.view, Qt::Key_Down);
        QCOMPARE(f.tree.selectedRow(), 1);
    }

    void holdingADragAtTheBottomScrollsOneLineAtATime() {
        // 1 + 3 + 60 = 64 rows, far more than 370 pixels can show, so the list has room to scroll.
        Fixture f(20);
        QWidget* viewport = f.view.viewport();
        const QPoint start = f.view.rowRect(2).center();
        sendMouse(viewport, QEvent::MouseButtonPress, start, Qt::LeftButton, Qt::LeftButton);
        // A short move of 12 pixels with the left button held starts the drag before the pointer
        // goes to the edge. A move event is caused by no button, hence NoButton beside the held
        // one.
        sendMouse(viewport, QEvent::MouseMove, start + QPoint(0, 12), Qt::NoButton, Qt::LeftButton);
        const QPoint bottom(100, viewport->height() - 4);
        sendMouse(viewport, QEvent::MouseMove, bottom, Qt::NoButton, Qt::LeftButton);
        // Reaching the edge does not scroll by itself; the first line waits for the timer.
        QCOMPARE(f.view.topRow(), 0);
        QSignalSpy scrolled(f.view.verticalScrollBar(), &QScrollBar::valueChanged);
        // With a 300 ms tick this is 1050 ms: three ticks fit and a fourth, due at 1200 ms, does
        // not. A busy machine may deliver fewer, so one is enough below.
        QTest::qWait(AudioListView::kDragTimerMs * 3 + 150);
        // At most one line per 300 ms tick, one line each time.
        QVERIFY(scrolled.count() >= 1 && scrolled.count() <= 3);
        // valueChanged carries the new position, so the values must run 1, 2, 3 without a jump.
        for (int i = 0; i < scrolled.count(); ++i) QCOMPARE(scrolled.at(i).at(0).toInt(), i + 1);
        // The right button alone ends the drag without a drop.
        sendMouse(viewport, QEvent::MouseMove, bottom, Qt::NoButton, Qt::RightButton);
        QVERIFY(!f.view.dragging());
    }

    void theEditorStartsRightOfTheIconAndWidensWithItsText() {
        Fixture f;
        struct Case {
            int row;
            int offset;
        };
        // The deeper the row, the further right its text starts. The editor fills the rest of a
        // 200 pixel column: 166 wide for the disc, 150 for an album and 135 for a song.
        for (const Case c : {Case{0, 34}, Case{1, 50}, Case{2, 65}}) {
            f.tree.setSelectedRow(c.row);
            f.view.startRename("Title");
            QVERIFY(f.view.editing());
            QLineEdit* editor = f.view.editor();
            const QRect row = f.view.rowRect(c.row);
            QCOMPARE(editor->geometry(),
                     QRect(row.left() + c.offset, row.top(), 200 - c.offset, row.height()));
            // Sixty wide letters need more room than the column has, so the editor must grow past
            // it and stop at the viewport's edge.
            QTest::keyClicks(editor, QString(60, 'w'));
            QVERIFY(editor->width() > 200 - c.offset);
            // QRect::right() is left + width - 1, hence the - 1 here.
            QCOMPARE(editor->geometry().right(), f.view.viewport()->width() - 1);
            QSignalSpy finished(&f.view, &AudioListView::renameFinished);
            QTest::keyClick(editor, Qt::Key_Escape);
            QVERIFY(!f.view.editing());
            QCOMPARE(finished.count(), 1);
            // An empty optional says that the edit was given up, which a receiver can tell apart
            // from an empty text.
            QVERIFY(!finished.at(0).at(0).value<std::optional<std::string>>().has_value());
        }
        // Enter hands over the text.
        f.tree.setSelectedRow(2);
        f.view.startRename("So What");
        // This spy lives on through the next edit, so the count goes from 1 for Enter to 2 for the
        // abandoned edit.
        QSignalSpy finished(&f.view, &AudioListView::renameFinished);
        QTest::keyClick(f.view.editor(), Qt::Key_End);  // the text starts selected
        QTest::keyClicks(f.view.editor(), "!");
        QTest::keyClick(f.view.editor(), Qt::Key_Return);
        QCOMPARE(finished.count(), 1);
        QCOMPARE(finished.at(0).at(0).value<std::optional<std::string>>(),
                 std::optional<std::string>("So What!"));
        // Another entry selected by the list ends an edit without a rename.
        f.view.startRename("So What");
        f.tree.SelectNode(f.albums[1]);
        QVERIFY(!f.view.editing());
        QCOMPARE(finished.count(), 2);
        QVERIFY(!finished.at(1).at(0).value<std::optional<std::string>>().has_value());
    }

    void aScreenReaderReadsEveryRowAndTheSelection() {
        // One song per album makes seven rows: the disc at 0, albums at 1, 3 and 5, songs at 2, 4
        // and 6.
        Fixture f(1);
        QAccessibleInterface* list = QAccessible::queryAccessibleInterface(&f.view);
        QVERIFY(list);
        QCOMPARE(list->role(), QAccessible::Tree);
        QCOMPARE(list->text(QAccessible::Name), QString("Audio list"));
        QAccessibleTableInterface* table = list->tableInterface();
        QVERIFY(table);
        // Reads the first column as a reader would. A missing or wrong cell comes back as a marker
        // text, so the comparison fails with a readable list and no null cell is used.
        auto names = [&] {
            QStringList result;
            for (int r = 0; r < table->rowCount(); ++r) {
                QAccessibleInterface* cell = table->cellAt(r, 0);
                if (!cell) return QStringList{"no cell"};
                if (cell->role() != QAccessible::TreeItem) return QStringList{"not an item"};
                result << cell->text(QAccessible::Name);
            }
            return result;
        };
        const QStringList all = {"Audio DVD", "Album", "song 0.0", "Album",
                                 "song 1.0",  "Album", "song 2.0"};
        QCOMPARE(names(), all);
        QCOMPARE(table->columnCount(), 3);
        QCOMPARE(table->cellAt(2, 1)->text(QAccessible::Name), QString("/m/s.mp3"));
        QCOMPARE(table->cellAt(2, 2)->text(QAccessible::Name), QString("00:00:01"));
        QCOMPARE(table->cellAt(1, 0)->text(QAccessible::Description),
                 QString("Album, 1 song, expanded"));

        // A click selects the row for the reader too; collapsing hides rows from it.
        QTest::mouseClick(f.view.viewport(), Qt::LeftButton, {}, f.view.rowRect(4).center());
        QCOMPARE(f.tree.selectedRow(), 4);
        QCOMPARE(table->selectedRowCount(), 1);
        QCOMPARE(table->selectedRows(), QList<int>{4});
        // Control with a click would deselect the row in a list that toggles; here one row must
        // stay selected.
        QTest::mouseClick(f.view.viewport(), Qt::LeftButton, Qt::ControlModifier,
                          f.view.rowRect(4).center());
        QCOMPARE(table->selectedRows(), QList<int>{4});  // the selection stays
        // Moves from the song to its album at row 3, so that the minus below collapses that album.
        QTest::keyClick(&f.view, Qt::Key_Up);
        QCOMPARE(f.tree.selectedRow(), 3);
        QCOMPARE(table->selectedRows(), QList<int>{3});
        QTest::keyClick(&f.view, Qt::Key_Minus, Qt::KeypadModifier);
        // The view lays its rows out again once events run, as a reader's query comes later.
        QTRY_COMPARE(names(),
                     QStringList({"Audio DVD", "Album", "song 0.0", "Album", "Album", "song 2.0"}));
        QCOMPARE(table->cellAt(3, 0)->text(QAccessible::Description),
                 QString("Album, 1 song, collapsed"));
        QCOMPARE(table->selectedRows(), QList<int>{3});
        // The tree's own selection changes reach the reader as well.
        f.tree.SelectNode(f.albums[2]->child(0));
        // Row 5, not 6: the collapsed second album hides its song, so the third album is at 4 and
        // its song follows.
        QCOMPARE(table->selectedRows(), QList<int>{5});
        // And the reader's choice is the list's.
        QVERIFY(table->selectRow(1));
        QCOMPARE(f.tree.selectedRow(), 1);
        QCOMPARE(table->selectedRows(), QList<int>{1});
    }
};

// Supplies main() with a QApplication and runs the private slots. The .moc include below is needed
// because the Q_OBJECT class is defined in this source file.
QTEST_MAIN(AudioListViewTest)
#include "audio_list_view_test.moc"
