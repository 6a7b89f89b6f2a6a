// SPDX-License-Identifier: GPL-3.0-or-later
// The CD tracks dialog over generated CUE/BIN images, driven as a user drives it: the list of
// tracks and where their names came from, ticking, renaming in place, ripping into songs of an
// album, cancelling, "Reload CD", no drive at all, a broken image and a CDDB server that answers
// or keeps silent.
#include "app/cd_tracks_dialog.h"

#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeWidget>
#include <QtTest>

#include "app/cd_wait_window.h"
#include "cd/cddb_server.h"
#include "support/cd_image.h"
#include "support/fake_cddb_server.h"
#include "support/scripted_host.h"
#include "support/temp_folder.h"

using tavrel::app::CdTracksDialog;
using tavrel::cd::DriveInfo;
using tavrel::cd::TitleSources;
using tavrel::project::AudioList;
using namespace tavrel::testing;

namespace {

// Least significant byte first, as RIFF files store their numbers: 44100 is 0xAC44 and becomes the
// bytes 44 AC 00 00. The braces build the string from four chars, so zero bytes stay in it.
std::string le32(uint32_t v) {
    return {char(v & 0xFF), char(v >> 8 & 0xFF), char(v >> 16 & 0xFF), char(v >> 24 & 0xFF)};
}

// The 44 bytes of the WAVE format for 44.1 kHz 16-bit stereo PCM, then the samples.
std::string wavOf(const std::string& pcm) {
    // The RIFF size leaves out the 8 bytes of "RIFF" and of the size itself, hence 44 - 8 = 36
    // plus the samples.
    const uint32_t size = static_cast<uint32_t>(pcm.size());
    // The two literals with zero bytes need their length of 4 given, else the string would end at
    // the first zero. They hold PCM (1) with 2 channels, and 4 bytes per frame with 16 bits per
    // sample; 44100 frames of 4 bytes make the 176400 bytes per second.
    return "RIFF" + le32(size + 36) + "WAVEfmt " + le32(16) + std::string("\x01\x00\x02\x00", 4) +
           le32(44100) + le32(176400) + std::string("\x04\x00\x10\x00", 4) + "data" + le32(size) +
           pcm;
}

// The texts of one column from top to bottom, so that a single comparison checks the number of
// rows, their order and their contents.
QStringList column(QTreeWidget* tracks, int column) {
    QStringList texts;
    for (int row = 0; row < tracks->topLevelItemCount(); ++row)
        texts << tracks->topLevelItem(row)->text(column);
    return texts;
}

// Bare file names, sorted, so the expected lists below must be in name order. A folder that does
// not exist gives an empty list, which the test of a cancelled rip accepts too.
QStringList wavFilesIn(const std::string& folder) {
    return QDir(QString::fromStdString(folder)).entryList({"*.wav"}, QDir::Files, QDir::Name);
}

}  // namespace

// Each test writes its own disc image into the current temporary folder, opens a Fixture on it and
// then checks the dialog, the audio list and what the scripted host noted.
class CdTracksDialogTest : public QObject {
    Q_OBJECT

    std::unique_ptr<TempFolder> m_folder;
    // Just the path, with nothing created here: the test with no track ticked relies on the folder
    // being absent until something is ripped.
    std::string rips() { return m_folder->path() + "rips/"; }

    // The local database and Cdplayer.ini in the test's folder; no server unless given.
    TitleSources sources(int serverPort = 0) {
        // With port 0 the CDDB server settings keep their defaults while Cddb stays in the list of
        // servers, which is the case where the note tells that the server is disabled.
        TitleSources titles;
        titles.localRoot = m_folder->path() + "LocalCDDB/";
        titles.cdPlayerFile = m_folder->file("Cdplayer.ini");
        titles.servers = {tavrel::cd::NameServer::Cddb};
        if (serverPort > 0) titles.cddb = {"127.0.0.1", serverPort, "me@example.org", {}};
        titles.limits.connectTimeoutMs = 1000;
        // Must stay well above the 3 seconds that the silent server test allows, or a timeout
        // could pass there for a working cancel.
        titles.limits.idleTimeoutMs = 5000;
        return titles;
    }

    // The order of the members matters: the list takes the host, and the dialog takes both, so
    // they are built in this order and destroyed in reverse.
    struct Fixture {
        ScriptedHost host;
        AudioList list{host};
        CdTracksDialog dialog;

        Fixture(const std::string& folder, std::vector<DriveInfo> choices, TitleSources titles)
            : dialog(host, list, folder, std::move(choices), std::move(titles)) {}
        // Shows the dialog and waits for its first load.
        bool open() {
            // Loading goes on while qWaitFor handles events, so timers of a test fire during it.
            // False means that the load did not end within 5 seconds or that the dialog never
            // became active.
            dialog.show();
            if (!QTest::qWaitFor([this] { return dialog.loadedOnce(); }, 5000)) return false;
            // The wait window had the focus; a window manager gives it back, offscreen does not.
            QApplication::setActiveWindow(&dialog);
            return QTest::qWaitForWindowActive(&dialog);
        }
        // Rows count from 0, so row 0 is track "01"; a row that does not exist gives a null
        // pointer.
        QTreeWidgetItem* row(int k) { return dialog.trackList()->topLevelItem(k); }
        // Types a name into row k's in-place editor and, when finish, presses Return.
        void rename(int k, const QString& name, bool finish = true) {
            QTreeWidget* tracks = dialog.trackList();
            // F2 edits the current item of the view that has the focus, so both are set before the
            // key is sent.
            tracks->setCurrentItem(row(k), CdTracksDialog::NameColumn);
            tracks->setFocus();
            QTest::keyClick(tracks, Qt::Key_F2);
            auto* editor = tracks->findChild<QLineEdit*>();
            // A failed check here returns from this helper alone: the test is marked as failed,
            // but its caller goes on.
            QVERIFY(editor);
            // The editor opens with the old name in it; selecting it all makes the typed text
            // replace it.
            editor->selectAll();
            QTest::keyClicks(editor, name);
            if (!finish) return;
            QTest::keyClick(editor, Qt::Key_Return);
            // The view commits a Return from its event loop.
            QPointer<QLineEdit> open(editor);
            // The view deletes the editor some time after the commit. The QPointer turns null
            // then, where a plain pointer would dangle; an editor merely hidden counts as closed
            // too.
            QTRY_VERIFY(!open || !open->isVisible());
        }
    };

    static DriveInfo imageOf(const CdImage& image) { return {image.cue, "test image"}; }

private slots:
    // Qt Test calls init before and cleanup after each test function, so ripped files and the
    // local name database of one test never reach the next.
    void init() { m_folder = std::make_unique<TempFolder>(); }
    void cleanup() { m_folder.reset(); }

    void listsTheTracksWithTheirNamesAndPlayTimes() {
        // 13500 sectors are exactly 3 minutes, shown one frame short.
        const CdImage image =
            writeCdImage(m_folder->path(), "disc", {{300, false, "Intro"}, {13500}, {150, true}},
                         {"Band", "Album"});
        Fixture f(rips(), {imageOf(image)}, sources());
        QVERIFY(f.open());
        QCOMPARE(f.dialog.windowTitle(), QString("Add CD tracks to audio list"));
        QTreeWidget* tracks = f.dialog.trackList();
        QCOMPARE(tracks->headerItem()->text(0), QString("Name"));
        QCOMPARE(tracks->headerItem()->text(1), QString("Track"));
        QCOMPARE(tracks->headerItem()->text(2), QString("Play Time"));
        // A track without a CD-Text title is named after its kind and its two-digit number; the
        // third track is marked as data in the image.
        QCOMPARE(column(tracks, 0), QStringList({"Intro", "AudioTrack 02", "DataTrack 03"}));
        QCOMPARE(column(tracks, 1), QStringList({"01", "02", "03"}));
        // There are 75 frames to a second and one is taken off: 300 sectors give 299 frames, which
        // is 3 seconds and 74 frames, and 150 give 149, which is 1 second and 74 frames.
        QCOMPARE(column(tracks, 2), QStringList({"0:03.74", "2:59.74", "0:01.74"}));
        for (int k = 0; k < 3; ++k) QCOMPARE(f.row(k)->checkState(0), Qt::Checked);
        QCOMPARE(f.dialog.noteLabel()->text(),
                 "Names from the disc's CD-Text.\n" +
                     QString::fromStdString(tavrel::cd::serverDisabledText({})));
        QVERIFY(f.dialog.addButton()->isEnabled());
        QVERIFY(f.host.messages.empty());
    }

    void ticksAndRenamesAreWhatIsRippedAndAdded() {
        const CdImage image =
            writeCdImage(m_folder->path(), "disc", {{300}, {225}, {150}}, {"Band", "Album"});
        Fixture f(rips(), {imageOf(image)}, sources());
        QVERIFY(f.open());
        // The rows start ticked, so they are unselected first; otherwise the check after "Select
        // all" would hold without the button doing anything. The buttons are found by their
        // captions, so a changed caption fails the test.
        for (QPushButton* button : f.dialog.findChildren<QPushButton*>())
            if (button->text() == "Unselect all") QTest::mouseClick(button, Qt::LeftButton);
        for (int k = 0; k < 3; ++k) QCOMPARE(f.row(k)->checkState(0), Qt::Unchecked);
        for (QPushButton* button : f.dialog.findChildren<QPushButton*>())
            if (button->text() == "Select all") QTest::mouseClick(button, Qt::LeftButton);
        for (int k = 0; k < 3; ++k) QCOMPARE(f.row(k)->checkState(0), Qt::Checked);
        // Track 2 is unticked and then renamed as well: its new name must reach the disc's
        // entries, yet neither tick it again nor bring it into the rip.
        f.row(1)->setCheckState(0, Qt::Unchecked);
        f.rename(0, "   ");  // a blank name keeps the old one
        f.rename(1, "Skipped");
        QCOMPARE(column(f.dialog.trackList(), 0),
                 QStringList({"AudioTrack 01", "Skipped", "AudioTrack 03"}));
        QCOMPARE(f.dialog.disc().entries[1].title, std::string("Skipped"));
        for (int k : {0, 2}) QCOMPARE(f.row(k)->checkState(0), Qt::Checked);

        // A name still being typed when the button is pressed counts.
        f.rename(2, "Finale", false);
        // Escape or the close box while ripping changes nothing.
        bool shownThroughout = true;
        // Called while the rip lets events through, which is when a user's Escape could arrive;
        // reject() is what Escape leads to in a dialog.
        f.host.onDispatch = [&](ScriptedHost&) {
            f.dialog.reject();
            shownThroughout = shownThroughout && f.dialog.isVisible();
        };
        // The whole rip runs inside this click, so the results can be checked right after it
        // without waiting.
        QTest::mouseClick(f.dialog.addButton(), Qt::LeftButton);
        QVERIFY(shownThroughout);
        QCOMPARE(f.dialog.result(), int(QDialog::Accepted));
        QVERIFY(!f.dialog.isVisible());
        QCOMPARE(wavFilesIn(rips()), QStringList({"AudioTrack 01.wav", "Finale.wav"}));
        // Files are named after the edited titles, but trackBytes counts all tracks of the image,
        // so "Finale", the second file, is compared with index 2.
        QCOMPARE(readFile(rips() + "AudioTrack 01.wav"), wavOf(image.trackBytes[0]));
        QCOMPARE(readFile(rips() + "Finale.wav"), wavOf(image.trackBytes[2]));
        QVERIFY(!f.host.statuses.empty());
        QCOMPARE(f.host.statuses.back(), std::string("Ripping cd tracks...100%"));
        QVERIFY(!f.host.progressShown);

        // One album named after the artist, one song per ripped track, lengths in whole seconds.
        QCOMPARE(f.list.albumCount(), 1);
        // The tree runs from disc to albums to songs.
        const tavrel::project::Node* album = f.list.disc()->child(0);
        QCOMPARE(album->record().title, std::string("Album 1 - Band"));
        QCOMPARE(album->childCount(), 2);
        QCOMPARE(album->child(0)->record().title, std::string("AudioTrack 01"));
        QCOMPARE(album->child(0)->record().path(), rips() + "AudioTrack 01.wav");
        // The play time without its fraction: 300 sectors show as 0:03.74 and give 3, and the 150
        // of the last track show as 0:01.74 and give 1.
        QCOMPARE(album->child(0)->record().duration, 3.0);
        QCOMPARE(album->child(1)->record().title, std::string("Finale"));
        QCOMPARE(album->child(1)->record().path(), rips() + "Finale.wav");
        QCOMPARE(album->child(1)->record().duration, 1.0);
    }

    void cancelLeavesNoFileAndNoSong() {
        const CdImage image = writeCdImage(m_folder->path(), "disc", {{150}, {150}, {150}});
        Fixture f(rips(), {imageOf(image)}, sources());
        QVERIFY(f.open());
        // Cancelling waits for 50 percent so that ripping is well under way and there is something
        // to clean up.
        f.host.onDispatch = [](ScriptedHost& h) {
            if (!h.percents.empty() && h.percents.back() >= 50) h.cancelled = true;
        };
        QTest::mouseClick(f.dialog.addButton(), Qt::LeftButton);
        QCOMPARE(f.host.questions.size(), size_t(1));
        QCOMPARE(f.host.questions[0].text, std::string("Cancel current processing?"));
        QVERIFY(wavFilesIn(rips()).isEmpty());
        QVERIFY(f.list.empty());
        QVERIFY(!f.dialog.isVisible());
        // Closing is not enough: the dialog must not be left disabled after the cancelled rip.
        QVERIFY(f.dialog.isEnabled());
    }

    void nothingTickedAddsNothingAndCloses() {
        const CdImage image = writeCdImage(m_folder->path(), "disc", {{150}, {150}});
        Fixture f(rips(), {imageOf(image)}, sources());
        QVERIFY(f.open());
        f.dialog.setAllTicked(false);
        QTest::mouseClick(f.dialog.addButton(), Qt::LeftButton);
        QCOMPARE(f.dialog.result(), int(QDialog::Accepted));
        QVERIFY(!f.dialog.isVisible());
        QVERIFY(f.list.empty());
        // Not even the folder for the ripped files is made when there is nothing to rip.
        QVERIFY(!QFileInfo::exists(QString::fromStdString(rips())));
        QVERIFY(f.host.messages.empty());
    }

    void reloadOpensTheImageAnew() {
        const CdImage first = writeCdImage(m_folder->path(), "disc", {{150}, {150}});
        Fixture f(rips(), {imageOf(first)}, sources());
        QVERIFY(f.open());
        QCOMPARE(f.dialog.trackList()->topLevelItemCount(), 2);
        f.rename(0, "Gone after reload");
        // Written under the same name, so the path the dialog already holds now leads to a disc of
        // three tracks instead of two.
        writeCdImage(m_folder->path(), "disc", {{150}, {75}, {150}});
        QTest::mouseClick(f.dialog.reloadButton(), Qt::LeftButton);
        // The third row shows that the image was read again, and the first that a rename does not
        // outlive a reload.
        QCOMPARE(column(f.dialog.trackList(), 0),
                 QStringList({"AudioTrack 01", "AudioTrack 02", "AudioTrack 03"}));
        QCOMPARE(column(f.dialog.trackList(), 2), QStringList({"0:01.74", "0:00.74", "0:01.74"}));
    }

    void withoutADriveAnImageCanBeChosen() {
        const CdImage image = writeCdImage(m_folder->path(), "chosen", {{150}});
        Fixture f(rips(), {}, sources());
        QVERIFY(f.open());
        QCOMPARE(f.dialog.noteLabel()->text(), QString(tavrel::app::kNoDriveText));
        QCOMPARE(f.dialog.trackList()->topLevelItemCount(), 0);
        QVERIFY(!f.dialog.addButton()->isEnabled());
        QVERIFY(!f.dialog.reloadButton()->isEnabled());

        // Choosing an image adds it to the drive box, selects it and loads it before the call
        // returns.
        f.dialog.chooseImage(QString::fromStdString(image.cue));
        QCOMPARE(f.dialog.driveBox()->count(), 1);
        QCOMPARE(f.dialog.driveBox()->currentText(), QString("chosen.cue (image)"));
        QCOMPARE(f.dialog.trackList()->topLevelItemCount(), 1);
        QVERIFY(f.dialog.addButton()->isEnabled());
        QVERIFY(f.dialog.reloadButton()->isEnabled());
        f.dialog.chooseImage(QString::fromStdString(image.cue));  // not offered twice
        QCOMPARE(f.dialog.driveBox()->count(), 1);
    }

    void imagesOfTheEnvironmentAreOffered() {
        // The empty entry between the two colons must be skipped. The test does not create these
        // files: being offered does not depend on opening them.
        qputenv(tavrel::app::kCdImagesVariable, "/discs/one.cue::/discs/two.cue");
        const std::vector<DriveInfo> choices = tavrel::app::discChoices();
        // Unset before the first check, because a failing check leaves the function at once and
        // the variable would stay set for the tests after it.
        qunsetenv(tavrel::app::kCdImagesVariable);
        QVERIFY(choices.size() >= 2);
        // The machine's own drives may come first in the list, so the two images are counted from
        // its end.
        const DriveInfo& one = choices[choices.size() - 2];
        const DriveInfo& two = choices.back();
        QCOMPARE(one.device, std::string("/discs/one.cue"));
        QCOMPARE(one.description, std::string("one.cue (image)"));
        QCOMPARE(two.device, std::string("/discs/two.cue"));
    }

    void aBrokenImageSaysWhyAndOffersNothingToAdd() {
        const CdImage image = writeCdImage(m_folder->path(), "broken", {{150}});
        // The CUE file stays and names a BIN file that is gone. A failed load counts as a load
        // too, so open() still succeeds and the reason is read from the note.
        QVERIFY(QFile::remove(QString::fromStdString(image.bin)));
        Fixture f(rips(), {imageOf(image)}, sources());
        QVERIFY(f.open());
        QVERIFY2(f.dialog.noteLabel()->text().contains("has no BIN file"),
                 qPrintable(f.dialog.noteLabel()->text()));
        QCOMPARE(f.dialog.trackList()->topLevelItemCount(), 0);
        QVERIFY(!f.dialog.addButton()->isEnabled());
        QVERIFY(f.list.empty());
    }

    void namesComeFromTheServer() {
        const CdImage image = writeCdImage(m_folder->path(), "disc", {{150}, {150}});
        // A lookup takes two requests: the query is answered with one exact match (200), and the
        // read that follows with the entry (210), whose lines end with a single dot. TTITLE counts
        // from 0, so TTITLE0 names track 1.
        FakeCddbServer server([](const std::string& request) {
            if (request.find("cmd=cddb+query+") != std::string::npos)
                return httpOk({"200 jazz 06000402 Server Band / Server Album"});
            return httpOk({"210 jazz 06000402 CD database entry follows",
                           "DTITLE=Server Band / Server Album", "TTITLE0=First", "TTITLE1=Second",
                           "."});
        });
        Fixture f(rips(), {imageOf(image)}, sources(server.port()));
        QVERIFY(f.open());
        QCOMPARE(column(f.dialog.trackList(), 0), QStringList({"First", "Second"}));
        QCOMPARE(f.dialog.noteLabel()->text(), QString("Names from the CDDB server."));
        // DTITLE holds artist and album in one line, parted by " / ".
        QCOMPARE(f.dialog.disc().artist, std::string("Server Band"));
        QVERIFY(!f.dialog.releaseBox()->isVisibleTo(&f.dialog));
    }

    void aMusicBrainzReleaseCanBeChosen() {
        const CdImage image = writeCdImage(m_folder->path(), "disc", {{150}, {150}});
        // One release with two tracks named after it, so the track list shows which release is in
        // use: "Live" gives "Live 1" and "Live 2".
        auto release = [](const std::string& title) {
            return "{\"title\":\"" + title +
                   "\",\"artist-credit\":[{\"name\":\"MB\"}],"
                   "\"media\":[{\"tracks\":[{\"title\":\"" +
                   title + " 1\"},{\"title\":\"" + title + " 2\"}]}]}";
        };
        FakeCddbServer server([&](const std::string&) {
            return httpJson(200,
                            "{\"releases\":[" + release("Album") + "," + release("Live") + "]}");
        });
        TitleSources titles = sources();
        // Replaces the list instead of adding to it, so CDDB is not asked here.
        titles.servers = {tavrel::cd::NameServer::MusicBrainz};
        titles.musicBrainz.server = "http://127.0.0.1:" + std::to_string(server.port());
        Fixture f(rips(), {imageOf(image)}, titles);
        QVERIFY(f.open());
        QComboBox* releases = f.dialog.releaseBox();
        QVERIFY(releases->isVisibleTo(&f.dialog));
        QCOMPARE(releases->count(), 2);
        QCOMPARE(releases->itemText(1), QString("MB / Live"));
        // The first release is applied without any choice being made.
        QCOMPARE(column(f.dialog.trackList(), 0), QStringList({"Album 1", "Album 2"}));
        QCOMPARE(f.dialog.noteLabel()->text(), QString("Names from MusicBrainz."));
        releases->setFocus();
        // Down moves the box on to the second release, and the names and the disc's title must
        // follow at once.
        QTest::keyClick(releases, Qt::Key_Down);
        QCOMPARE(column(f.dialog.trackList(), 0), QStringList({"Live 1", "Live 2"}));
        QCOMPARE(f.dialog.disc().title, std::string("Live"));
        f.dialog.addToAudioList();
        // The song takes its title from the chosen release, not from the one applied at first.
        QCOMPARE(f.list.albums().at(0)->child(1)->record().title, std::string("Live 2"));
    }

    void cancelEndsTheWaitForASilentServer() {
        const CdImage image = writeCdImage(m_folder->path(), "disc", {{150}, {150}});
        FakeCddbServer server([](const std::string&) {
            FakeReply silent;
            silent.silent = true;
            return silent;
        });
        Fixture f(rips(), {imageOf(image)}, sources(server.port()));
        QString waitText;
        QTimer poll;
        // open() blocks this function until the load ends, so Escape has to come from a timer that
        // fires while it waits. The text is read before the key is sent, as the window is gone
        // afterwards.
        connect(&poll, &QTimer::timeout, [&] {
            for (auto* wait : f.dialog.findChildren<tavrel::app::CdWaitWindow*>()) {
                if (!wait->isVisible()) continue;
                waitText = wait->findChild<QLabel*>()->text();
                QTest::keyClick(wait, Qt::Key_Escape);
            }
        });
        poll.start(200);
        QElapsedTimer clock;
        clock.start();
        QVERIFY(f.open());
        // Below the idle limit of 5 seconds, so a load that ends in time was ended by Escape and
        // not by the timeout.
        QVERIFY2(clock.elapsed() < 3000, qPrintable(QString::number(clock.elapsed())));
        QCOMPARE(waitText, QString("Getting CDDB data,please wait..."));
        // The names found before the server was asked stay.
        QCOMPARE(column(f.dialog.trackList(), 0), QStringList({"AudioTrack 01", "AudioTrack 02"}));
        QVERIFY2(f.dialog.noteLabel()->text().contains("cancelled"),
                 qPrintable(f.dialog.noteLabel()->text()));
        QVERIFY(f.dialog.addButton()->isEnabled());
    }
};

// Supplies main() with a QApplication and runs the private slots in the order they are declared.
// The class is declared in a .cpp file, so its moc output has to be included after it.
QTEST_MAIN(CdTracksDialogTest)
#include "cd_tracks_dialog_test.moc"
