// SPDX-License-Identifier: GPL-3.0-or-later
// The audio list page driven as a user drives it: buttons, context menu, keys, the rename
// editor, preview playback with a fake player, drag and drop, and closing the main window.
#include "app/audio_list_page.h"

#include <sys/stat.h>

#include <QAccessible>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QUrl>
#include <QtTest>

#include "app/main_window.h"
#include "app/page_selector.h"
#include "base/ini_file.h"
#include "gui_fixtures.h"
#include "main_window_fixture.h"
#include "support/scripted_host.h"
#include "support/temp_folder.h"

using tavrel::app::AudioListPage;
using tavrel::app::MainWindow;
using tavrel::project::EntryKind;
using tavrel::project::EntryRecord;
using tavrel::project::Node;
using namespace tavrel::testing;

// Drives the audio list page inside a shown main window, with scripted answers in place of file
// dialogs, questions and a real player. Each test builds its own Fixture, sends clicks, keys or
// drag events, and then reads the list, the fakes' counters and the messages the host collected.
// The config folder and the three generated songs are shared by the whole run. Qt Test runs the
// slots in the order they are declared, so a test that writes option.ini has to remove it, or the
// next window may start from it.
class AudioListPageTest : public QObject {
    Q_OBJECT

    QTemporaryDir m_config;
    QTemporaryDir m_media;
    QString m_song1, m_song2, m_song3;

    // The base class is built first, so window already exists when the two references below bind
    // to it.
    struct Fixture : ShownMainWindow {
        AudioListPage& page = *window.audioListPage();
        tavrel::project::AudioList& list = page.list();

        Fixture() {
            page.view()->setFocus();
        }
        // Counts from 0, so album(0) is "Album 1". The node is looked up on each call, which keeps
        // a test from holding a pointer across a cleared or reopened list.
        Node* album(int i) { return list.disc()->child(i); }
    };

    // Two albums: Album 1 with a1 and a2, Album 2 with b1 (files need not exist).
    static void fill(tavrel::project::AudioList& list) {
        // With everything expanded the view's rows are: 0 the disc, 1 Album 1, 2 a1, 3 a2, 4 Album
        // 2, 5 b1. The drag tests rely on these numbers.
        Node* a = list.appendAlbum("Album 1 - A");
        list.appendSong(a, EntryRecord::song("a1", "/m/a1.mp3", "00:00:01", 1));
        list.appendSong(a, EntryRecord::song("a2", "/m/a2.mp3", "00:00:01", 1));
        Node* b = list.appendAlbum("Album 2 - B");
        list.appendSong(b, EntryRecord::song("b1", "/m/b1.mp3", "00:00:01", 1));
    }

    // Presses on row from, moves past the drag distance and on to row onto, button held.
    static void dragOnto(tavrel::ui::AudioListView* view, int from, int onto) {
        // In a Qt scroll area the viewport gets the mouse events, and row rectangles are used here
        // in its coordinates.
        QWidget* viewport = view->viewport();
        const QPoint start = view->rowRect(from).center();
        sendMouse(viewport, QEvent::MouseButtonPress, start, Qt::LeftButton, Qt::LeftButton);
        // A first short move of 12 pixels has to start the drag before the pointer goes to the
        // target. A move event names no button of its own; the held one is passed in the last
        // argument.
        sendMouse(viewport, QEvent::MouseMove, start + QPoint(0, 12), Qt::NoButton, Qt::LeftButton);
        QVERIFY(view->dragging());
        sendMouse(viewport, QEvent::MouseMove, view->rowRect(onto).center(), Qt::NoButton,
                  Qt::LeftButton);
    }
    // Ends what dragOnto() began. The row is given again because the release event carries its own
    // position.
    static void release(tavrel::ui::AudioListView* view, int row) {
        sendMouse(view->viewport(), QEvent::MouseButtonRelease, view->rowRect(row).center(),
                  Qt::LeftButton, Qt::NoButton);
    }

private slots:
    void initTestCase() {
        qputenv("TAVREL_CONFIG_DIR", m_config.path().toUtf8());
        m_song1 = m_media.filePath("one.wav");
        m_song2 = m_media.filePath("two.wav");
        m_song3 = m_media.filePath("three.ogg");
        // Real audio is needed here, since adding files to the list rejects those that cannot be
        // read as sound.
        QVERIFY(makeTone(m_song1, 0.5));
        QVERIFY(makeTone(m_song2, 0.5));
        QVERIFY(makeTone(m_song3, 0.5));
    }

    void everySourceOfACommandEndsInTheSameHandler() {
        Fixture f;
        // One inner list for each time the dialog opens: the button gets the first song, the menu
        // the second, the key the third.
        f.dialogs.files = {{m_song1}, {m_song2}, {m_song3}};
        // The spy watches the one QAction, so a count of 3 shows that button, menu item and key
        // all go through it and none calls the handler on its own.
        QSignalSpy triggered(f.page.action(AudioListPage::AddAudioFiles), &QAction::triggered);
        QTest::mouseClick(f.page.button(AudioListPage::AddAudioFiles), Qt::LeftButton);
        f.page.contextMenu()->actions().at(0)->trigger();  // "Add audio  A"
        QTest::keyClick(&f.window, Qt::Key_A);
        QCOMPARE(triggered.count(), 3);
        QCOMPARE(f.dialogs.audioChoices, 3);
        QCOMPARE(f.album(0)->childCount(), 3);

        // The same for a command with a key and a menu item that needs no dialog.
        QSignalSpy deleted(f.page.action(AudioListPage::DeleteSelected), &QAction::triggered);
        QTest::mouseClick(f.page.button(AudioListPage::DeleteSelected), Qt::LeftButton);
        QTest::keyClick(&f.window, Qt::Key_D);
        // The item's text also holds its key after a tab, so only the beginning is compared.
        for (QAction* item : f.page.contextMenu()->actions())
            if (item->text().startsWith("Delete")) item->trigger();
        QCOMPARE(deleted.count(), 3);
        // Three deletes took the count from 3 to 0, so after each one the selection must have
        // moved on to a remaining song.
        QCOMPARE(f.album(0)->childCount(), 0);
        QCOMPARE(f.host.messages.size(), size_t(0));
    }

    void everyCommandWithAKeyTakesAllThreeSources() {
        struct Case {
            AudioListPage::Command command;
            Qt::Key key;
            const char* item;
        };
        // The menu texts are compared whole, so they include the tab and the key letter.
        for (const Case& c : {Case{AudioListPage::MoveUp, Qt::Key_W, "Up\tW"},
                              Case{AudioListPage::MoveDown, Qt::Key_S, "Down\tS"},
                              Case{AudioListPage::Rename, Qt::Key_R, "Rename\tR"}}) {
            Fixture f;
            fill(f.list);
            // The first song has nothing above it to swap with, but the test counts triggers and
            // not moves, so Up still has to fire.
            f.list.tree().SelectNode(f.album(0)->child(0));
            QSignalSpy triggered(f.page.action(c.command), &QAction::triggered);
            // An open rename editor would take the next key, so each source closes it again.
            auto closeEditor = [&] {
                if (f.page.view()->editing())
                    QTest::keyClick(f.page.view()->editor(), Qt::Key_Escape);
            };
            QTest::mouseClick(f.page.button(c.command), Qt::LeftButton);
            closeEditor();
            for (QAction* item : f.page.contextMenu()->actions())
                if (item->text() == c.item) item->trigger();
            closeEditor();
            QTest::keyClick(&f.window, c.key);
            closeEditor();
            QCOMPARE(triggered.count(), 3);
        }
    }

    void theContextMenuHasTheItemsInOrder() {
        Fixture f;
        QStringList items;
        for (QAction* item : f.page.contextMenu()->actions())
            items << (item->isSeparator() ? "-" : item->text());
        // Qt shows the part after a tab in the menu's shortcut column. Items without a tab have no
        // single-letter key to show.
        QCOMPARE(items, QStringList({"Add audio\tA", "Add album", "Add CD tracks", "Rename\tR", "-",
                                     "Delete\tD", "Up\tW", "Down\tS", "-", "Open project",
                                     "Save project"}));
    }

    void importCdTracksOpensTheDialogWithTheTemporaryFolder() {
        {
            // The options are saved before the fixture builds the window, so the window finds them
            // whenever it reads them.
            tavrel::base::IniFile options(m_config.filePath("option.ini").toStdString());
            options.writeString("Destinate", "Temporary folder", "/tmp/rips/");
            QVERIFY(options.save());
        }
        Fixture f;
        QVERIFY(f.page.action(AudioListPage::ImportCdTracks)->isEnabled());
        QVERIFY(f.page.button(AudioListPage::ImportCdTracks)->isEnabled());
        QTest::mouseClick(f.page.button(AudioListPage::ImportCdTracks), Qt::LeftButton);
        for (QAction* item : f.page.contextMenu()->actions())
            if (item->text() == "Add CD tracks") item->trigger();
        // Two entries, one from the button and one from the menu item, each with the folder from
        // option.ini.
        QCOMPARE(f.dialogs.cdFolders, std::vector<std::string>(2, "/tmp/rips/"));
        // The config folder is shared, so later tests must not find this temporary folder in it.
        QFile::remove(m_config.filePath("option.ini"));
    }

    void keysTypedIntoTheRenameEditorStayThere() {
        Fixture f;
        fill(f.list);
        f.list.tree().SelectNode(f.album(1));
        QTest::keyClick(&f.window, Qt::Key_R);
        QVERIFY(f.page.view()->editing());
        QLineEdit* editor = f.page.view()->editor();
        // The editor offers only the part after "Album 2 - ". The prefix is put back when the name
        // is accepted, as the title check below shows.
        QCOMPARE(editor->text(), QString("B"));
        // These letters are the keys for add, delete, down, up and rename. The old "B" is gone
        // afterwards, so the editor must open with its text selected for typing to replace it.
        QTest::keyClicks(editor, "ADSWR");
        QCOMPARE(editor->text(), QString("ADSWR"));
        QCOMPARE(f.dialogs.audioChoices, 0);  // A opened no dialog
        QCOMPARE(f.list.albumCount(), 2);     // D deleted nothing
        QTest::keyClick(editor, Qt::Key_Return);
        QVERIFY(!f.page.view()->editing());
        QCOMPARE(f.album(1)->record().title, std::string("Album 2 - ADSWR"));

        // Escape keeps the title.
        QTest::keyClick(&f.window, Qt::Key_R);
        QTest::keyClicks(f.page.view()->editor(), "Other");
        QTest::keyClick(f.page.view()->editor(), Qt::Key_Escape);
        QCOMPARE(f.album(1)->record().title, std::string("Album 2 - ADSWR"));
        // Escape must end with the editor and not go on to close the window.
        QVERIFY(f.window.isVisible());
    }

    void everyButtonHasANameAScreenReaderReads() {
        Fixture f;
        const auto buttons = f.window.findChildren<QAbstractButton*>();
        // Guards the loop below: if the search found few or no buttons, it would pass without
        // checking much.
        QVERIFY(buttons.size() > 20);
        for (QAbstractButton* button : buttons) {
            QAccessibleInterface* reader = QAccessible::queryAccessibleInterface(button);
            QVERIFY(reader);
            const QString name = reader->text(QAccessible::Name);
            QVERIFY2(!name.isEmpty(), qPrintable(button->objectName() + " " +
                                                 button->metaObject()->className()));
            // A picture button draws itself, so its role is checked as well as its name.
            if (qobject_cast<tavrel::ui::PictureButton*>(button))
                QCOMPARE(reader->role(), QAccessible::Button);
        }
        auto name = [](QWidget* button) {
            return QAccessible::queryAccessibleInterface(button)->text(QAccessible::Name);
        };
        QCOMPARE(name(f.page.button(AudioListPage::DeleteSelected)),
                 QString("Delete selected item"));
        // The play button says what it does next.
        fill(f.list);
        f.list.tree().SelectNode(f.album(0)->child(0));
        // The same button starts and stops, so its accessible name has to change with the state,
        // not just its picture.
        auto* play = f.page.button(AudioListPage::PlayOrStop);
        QCOMPARE(name(play), QString("Play"));
        QTest::mouseClick(play, Qt::LeftButton);
        QCOMPARE(name(play), QString("Stop"));
    }

    void aCueSheetsTrackPlaysOnlyItsPart() {
        Fixture f;
        fill(f.list);
        // Only the second song gets a range. The first must then reach the player without one, and
        // the second with exactly 75 and 300.
        f.album(0)->child(1)->record().range = tavrel::project::SongRange{75, 300};
        f.list.tree().SelectNode(f.album(0)->child(0));
        QTest::mouseClick(f.page.button(AudioListPage::PlayOrStop), Qt::LeftButton);
        QVERIFY(!f.player.lastRange);
        QTest::mouseClick(f.page.button(AudioListPage::PlayNext), Qt::LeftButton);
        QVERIFY(f.player.lastRange);
        QCOMPARE(f.player.lastRange->first, int64_t(75));
        QCOMPARE(f.player.lastRange->end, int64_t(300));
    }

    void playStopNextAndPrevious() {
        Fixture f;
        fill(f.list);
        auto* play = f.page.button(AudioListPage::PlayOrStop);
        // An album plays nothing.
        f.list.tree().SelectNode(f.album(0));
        QTest::mouseClick(play, Qt::LeftButton);
        QVERIFY(f.player.played.empty());
        QCOMPARE(play->pictureName(), QString("play"));
        // Next on an album selects the next album without playing.
        QTest::mouseClick(f.page.button(AudioListPage::PlayNext), Qt::LeftButton);
        // Next moves from album to album when an album is selected, here from Album 1 to Album 2,
        // and leaves the player alone.
        QCOMPARE(f.list.selectedNode(), f.album(1));
        QVERIFY(f.player.played.empty());
        // A song plays; the button shows stop until the song ends.
        f.list.tree().SelectNode(f.album(0)->child(0));
        QTest::mouseClick(play, Qt::LeftButton);
        QCOMPARE(f.player.played, std::vector<std::string>{"/m/a1.mp3"});
        QCOMPARE(play->pictureName(), QString("stop"));
        // Stands for the song running out by itself, with no button pressed.
        f.player.end();
        QCOMPARE(play->pictureName(), QString("play"));
        QVERIFY(!f.page.isPlaying());
        // Pressing play twice stops the song.
        QTest::mouseClick(play, Qt::LeftButton);
        // Taken after the song has started, because starting may stop the player too. Only the
        // stop from the second press is counted.
        const int stops = f.player.stops;
        QTest::mouseClick(play, Qt::LeftButton);
        QCOMPARE(f.player.stops, stops + 1);
        QCOMPARE(play->pictureName(), QString("play"));
        // Next plays the next song of the album; on the album's last song it does nothing.
        QTest::mouseClick(f.page.button(AudioListPage::PlayNext), Qt::LeftButton);
        // Next works from the selected song even when nothing plays: a1 was stopped but is still
        // selected, so a2 starts.
        QCOMPARE(f.player.played.back(), std::string("/m/a2.mp3"));
        const size_t plays = f.player.played.size();
        QTest::mouseClick(f.page.button(AudioListPage::PlayNext), Qt::LeftButton);
        QCOMPARE(f.player.played.size(), plays);
        // The selection stays on a2 as well; Next does not run over into Album 2.
        QCOMPARE(f.list.selectedNode(), f.album(0)->child(1));
        QTest::mouseClick(f.page.button(AudioListPage::PlayPrevious), Qt::LeftButton);
        QCOMPARE(f.player.played.back(), std::string("/m/a1.mp3"));
        // Clearing the list while a song plays stops the song.
        QVERIFY(f.page.isPlaying());
        QTest::mouseClick(f.page.button(AudioListPage::ClearList), Qt::LeftButton);
        QVERIFY(f.list.empty());
        QVERIFY(!f.player.playing());
        QCOMPARE(play->pictureName(), QString("play"));
        // Opening a project replaces the list the same way.
        fill(f.list);
        f.list.tree().SelectNode(f.album(0)->child(0));
        QTest::mouseClick(play, Qt::LeftButton);
        QVERIFY(f.player.playing());
        // No such file exists. The old list is dropped all the same, so its song has to stop even
        // though the project cannot be opened.
        f.dialogs.openName = m_media.filePath("none.prj");
        QTest::mouseClick(f.page.button(AudioListPage::OpenProject), Qt::LeftButton);
        QVERIFY(!f.player.playing());
        QCOMPARE(play->pictureName(), QString("play"));
    }

    void unreadableFilesAreReportedAndSkipped() {
        Fixture f;
        const QString garbage = m_media.filePath("noise.mp3");
        const QString wma = m_media.filePath("noise.wma");
        for (const QString& path : {garbage, wma}) {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            // Plain letters are no audio under either extension, so both files fail for their
            // content and not for being absent.
            file.write(QByteArray(4000, 'x'));
        }
        // The bad files stand between two good ones, so a count of 2 shows that the adding went on
        // past them.
        f.dialogs.files = {{m_song1, garbage, wma, m_song2}};
        QTest::keyClick(&f.window, Qt::Key_A);
        QCOMPARE(f.album(0)->childCount(), 2);
        QCOMPARE(f.dialogs.notices, 1);
        // Two files fail but only one message appears, and it names the .mp3. The .wma is answered
        // by the single notice counted above.
        QCOMPARE(f.host.messages.size(), size_t(1));
        QCOMPARE(QString::fromStdString(f.host.messages[0].text),
                 "Fail to open file " + garbage + ",\ncould not add it to audio list.");
        // The label must match the list after a partly failed add, so it has to be refreshed in
        // that case too.
        QCOMPARE(f.page.usedSpaceLabel()->text(), QString::fromStdString(f.list.usedSpace().label));
    }

    void dragASongOntoAnotherAlbum() {
        Fixture f;
        fill(f.list);
        auto* view = f.page.view();
        dragOnto(view, 2, 4);  // a1 onto Album 2
        QCOMPARE(view->dropTargetRow(), 4);
        release(view, 4);
        QVERIFY(!view->dragging());
        QCOMPARE(f.album(0)->childCount(), 1);
        QCOMPARE(f.album(1)->childCount(), 2);
        // The moved song goes after b1, to the end of the album it was dropped on.
        QCOMPARE(f.album(1)->child(1)->record().title, std::string("a1"));

        // Dropping an album onto the disc entry (its parent) changes nothing.
        dragOnto(view, 1, 0);
        release(view, 0);
        QCOMPARE(f.album(0)->record().title, std::string("Album 1 - A"));
        QCOMPARE(f.album(0)->childCount(), 1);
    }

    void holdingADragOverACollapsedAlbumOpensIt() {
        Fixture f;
        fill(f.list);
        // Collapsing Album 2 hides only the rows below it, so it remains row 4 for the drag.
        f.list.tree().Collapse(f.album(1));
        auto* view = f.page.view();
        dragOnto(view, 2, 4);
        // Arriving over the album must not open it at once; only holding the drag there does.
        QVERIFY(f.album(1)->collapsed());
        // The macro keeps the event loop running while it waits, up to 2000 ms, which lets a timer
        // fire.
        QTRY_VERIFY_WITH_TIMEOUT(!f.album(1)->collapsed(), 2000);
        // Escape ends the drag without a drop.
        QTest::keyClick(view, Qt::Key_Escape);
        QVERIFY(!view->dragging());
        // The song is back to being just a child of Album 1: nothing was moved.
        QCOMPARE(f.album(0)->childCount(), 2);
    }

    void filesAndFoldersDroppedFromOutside() {
        Fixture f;
        // A folder of its own, so that dropping it brings in just the three files made below.
        QTemporaryDir folder;
        QVERIFY(makeTone(folder.filePath("b.wav"), 0.3));
        QVERIFY(makeTone(folder.filePath("a.ogg"), 0.3));
        // Opening creates the file, and the temporary QFile closes it again. It is no audio, so it
        // must be left out without counting as a song.
        QFile(folder.filePath("notes.txt")).open(QIODevice::WriteOnly);
        QMimeData data;
        data.setUrls({QUrl::fromLocalFile(m_song1), QUrl::fromLocalFile(folder.path())});
        QWidget* viewport = f.page.view()->viewport();
        const QPoint at = viewport->rect().center();
        QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        // sendEvent delivers the event before it returns, so the enter has been handled when the
        // drop follows, as in a real drag.
        QApplication::sendEvent(viewport, &enter);
        QVERIFY(enter.isAccepted());
        QDropEvent drop(QPointF(at), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(viewport, &drop);
        QCOMPARE(f.album(0)->childCount(), 3);
        QCOMPARE(f.album(0)->child(0)->record().title, std::string("one"));
        // The folder's songs follow the file that came before it in the URL list and are sorted by
        // name: a.ogg precedes b.wav although b.wav was made first. Titles are the file names
        // without their extension.
        QCOMPARE(f.album(0)->child(1)->record().title, std::string("a"));
        QCOMPARE(f.album(0)->child(2)->record().title, std::string("b"));
    }

    void thePageSelectorAtXFourHundredShowsPageTwo() {
        Fixture f;
        QTest::mouseClick(f.window.pageSelector(), Qt::LeftButton, {}, QPoint(400, 30));
        // Page numbers start at 0. The page stack and the selector are both checked, as the two
        // have to stay in step.
        QCOMPARE(f.window.pages()->currentIndex(), 2);
        QCOMPARE(f.window.pageSelector()->current(), 2);
        QTest::mouseClick(f.window.pageSelector(), Qt::LeftButton, {}, QPoint(172, 30));
        QCOMPARE(f.window.pages()->currentIndex(), 0);
        // The shortcuts work whichever page shows.
        f.window.showPage(1);
        f.dialogs.files = {{m_song1}};
        QTest::keyClick(&f.window, Qt::Key_A);
        QCOMPARE(f.album(0)->childCount(), 1);
    }

    void closingStopsPlaybackAndWritesTheSettings() {
        const QString option = m_config.filePath("option.ini");
        // With the old file gone, finding it later proves that closing the window wrote it.
        QFile::remove(option);
        Fixture f;
        fill(f.list);
        f.list.tree().SelectNode(f.album(0)->child(0));
        f.page.action(AudioListPage::PlayOrStop)->trigger();
        QVERIFY(f.player.playing());
        f.window.close();
        QVERIFY(!f.player.playing());
        QVERIFY(QFile::exists(option));
        tavrel::base::IniFile written(option.toStdString());
        // "none" would come back if the key were missing. As there was no option.ini to start
        // from, "1" is the window's own default.
        QCOMPARE(written.readString("Destinate", "TV mode", "none"), std::string("1"));
    }

    void projectsAreSavedAndOpened() {
        Fixture f;
        f.dialogs.files = {{m_song1, m_song2}};
        QTest::keyClick(&f.window, Qt::Key_A);
        // Given without an extension; the page has to add ".prj" itself.
        f.dialogs.saveName = m_media.filePath("party");
        f.page.action(AudioListPage::SaveProject)->trigger();
        QVERIFY(QFile::exists(m_media.filePath("party.prj")));
        // Empties the list first, so the two songs counted below can come only from the file.
        f.list.ClearList();
        f.dialogs.openName = m_media.filePath("party.prj");
        f.page.action(AudioListPage::OpenProject)->trigger();
        QCOMPARE(f.album(0)->childCount(), 2);
        // A project that cannot be read leaves an empty list and says why.
        f.dialogs.openName = m_media.filePath("missing.prj");
        f.page.action(AudioListPage::OpenProject)->trigger();
        // The two songs of the project opened before must be gone as well, not kept as a fallback.
        QVERIFY(f.list.empty());
        // Exactly one message also shows that the earlier save and open reported nothing.
        QCOMPARE(f.host.messages.size(), size_t(1));
        QVERIFY(f.host.messages[0].text.find("missing.prj") != std::string::npos);
    }

    // Songs that cannot be opened are named with the reason, and saving over their project asks
    // before it drops them: the file stays byte for byte until the user says yes.
    void leftOutSongsAreNamedAndNotDroppedUnasked() {
        QTemporaryDir dir;
        const std::string here = dir.filePath("here.wav").toStdString();
        writeFile(here, "any bytes: opening a project does not probe");
        const std::string pipe = dir.filePath("pipe.wav").toStdString();
        // A pipe exists on disk yet is no regular file, and opening one for reading normally waits
        // for a writer. It gives a second kind of song that cannot be used, next to the one that
        // is absent.
        QCOMPARE(::mkfifo(pipe.c_str(), 0600), 0);
        const std::string gone = dir.filePath("gone.wav").toStdString();
        const std::string project = dir.filePath("left.prj").toStdString();
        // Keys are album and song number, both from 1, so "1-2" is the second song of Album 1. The
        // text is kept to compare the file with later.
        std::string text = "[Title]\n0=Disc\n1=Album 1 - A\n1-1=here\n1-2=gone\n1-3=pipe\n";
        text += "[Path]\n";
        text += "1-1=" + here + "\n1-2=" + gone + "\n1-3=" + pipe + "\n[Time]\n";
        for (const char* key : {"1-1", "1-2", "1-3"}) text += std::string(key) + "=00:00:01\n";
        text += "[Duration]\n";
        for (const char* key : {"1-1", "1-2", "1-3"}) text += std::string(key) + "=1.000000\n";
        writeFile(project, text);

        Fixture f;
        f.dialogs.openName = QString::fromStdString(project);
        f.page.action(AudioListPage::OpenProject)->trigger();
        QCOMPARE(f.album(0)->childCount(), 1);
        QCOMPARE(f.host.messages.size(), size_t(1));
        const std::string& told = f.host.messages[0].text;
        // The message uses the song's number in the project file, 1-2, although only one song is
        // left in the list.
        QVERIFY2(told.find("1-2 \"gone\": file not found: " + gone) != std::string::npos,
                 told.c_str());
        // Only the song is checked here; the wording of the reason is left open.
        QVERIFY2(told.find("1-3 \"pipe\": ") != std::string::npos, told.c_str());

        f.dialogs.saveName = QString::fromStdString(project);
        // Scripts the reply to the question that the save is about to ask.
        f.host.answers = {tavrel::base::Answer::No};
        f.page.action(AudioListPage::SaveProject)->trigger();
        QCOMPARE(f.host.questions.size(), size_t(1));
        QVERIFY(f.host.questions[0].text.find("1-2 \"gone\"") != std::string::npos);
        QCOMPARE(readFile(project), text);

        // Another file loses nothing of this one: no question.
        f.dialogs.saveName = dir.filePath("copy.prj");
        f.page.action(AudioListPage::SaveProject)->trigger();
        // The count is still 1, from the refused save before.
        QCOMPARE(f.host.questions.size(), size_t(1));
        QVERIFY(QFile::exists(dir.filePath("copy.prj")));

        f.dialogs.saveName = QString::fromStdString(project);
        f.host.answers = {tavrel::base::Answer::Yes};
        f.page.action(AudioListPage::SaveProject)->trigger();
        // Saving the copy did not settle the matter: writing over the original asks a second time.
        QCOMPARE(f.host.questions.size(), size_t(2));
        const tavrel::base::IniFile saved(project);
        QCOMPARE(saved.readString("Path", "1-1"), here);
        // After a yes the file holds just the one song that opened. A key that is not there reads
        // as an empty string.
        QCOMPARE(saved.readString("Title", "1-2"), std::string());
    }
};

QTEST_MAIN(AudioListPageTest)
#include "audio_list_page_test.moc"
