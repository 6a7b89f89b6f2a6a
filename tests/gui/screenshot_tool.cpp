// SPDX-License-Identifier: GPL-3.0-or-later
// tavrel-screenshots FOLDER [dark]: draws every window and dialog of the program with a filled
// audio list and writes one PNG each into FOLDER, for people to look at (scripts/screenshots
// runs it under Xvfb at several scales); "dark" draws them as on a dark desktop.
#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QRadioButton>
#include <QScreen>
#include <QTemporaryDir>
#include <QTextBrowser>
#include <QThread>
#include <QTreeWidget>
#include <cstdio>

#include "app/about_dialog.h"
#include "app/audio_list_page.h"
#include "app/build_page.h"
#include "app/cd_tracks_dialog.h"
#include "app/cd_wait_window.h"
#include "app/help_window.h"
#include "app/main_window.h"
#include "app/page_dialogs.h"
#include "app/progress_window.h"
#include "app/qt_host.h"
#include "app/settings_dialog.h"
#include "app/skin.h"
#include "app/tips_dialog.h"
#include "app/windows_media_notice.h"
#include "gui_fixtures.h"
#include "project/audio_import.h"
#include "support/cd_image.h"
#include "support/scripted_host.h"

using namespace tavrel;

namespace {

QString g_folder;

// Ten rounds with 20 ms between them, about 200 ms in all, so that posted layouts, repaints and
// short timers get their turn and other threads can get on. One processEvents() would handle only
// what is due at that moment.
void settle() {
    for (int i = 0; i < 10; ++i) {
        QApplication::processEvents();
        QThread::msleep(20);
    }
}

// grab() renders the widget itself and not the screen, so a window standing over it does not show
// in the picture. A failed write is reported on stderr and the run goes on to the next picture,
// with the exit code still 0.
void save(QWidget* widget, const QString& name) {
    settle();
    const QString path = g_folder + "/" + name + ".png";
    if (!widget->grab().save(path)) std::fprintf(stderr, "could not write %s\n", qPrintable(path));
}

void fill(project::AudioList& list) {
    const QString music = "/home/anna/Music/";
    struct Song {
        const char* title;
        double seconds;
    };
    const std::pair<const char*, std::vector<Song>> albums[] = {
        {"Kind of Blue",
         {{"So What", 562},
          {"Freddie Freeloader", 586},
          {"Blue in Green", 337},
          {"All Blues", 693},
          {"Flamenco Sketches (alternate take, recorded at the 30th Street Studio)", 566}}},
        {"Blue Train", {{"Blue Train", 643}, {"Moment's Notice", 551}, {"Locomotion", 434}}},
        {"Live at the Village Vanguard",
         {{"Spiritual", 811}, {"Softly, as in a Morning Sunrise", 397}}},
    };
    int number = 0;
    for (const auto& [name, songs] : albums) {
        // The album number runs on over the whole disc, giving "Album 1 - Kind of Blue" first,
        // while the track number below starts again in each album.
        project::Node* album =
            list.appendAlbum(QString("Album %1 - %2").arg(++number).arg(name).toStdString());
        int track = 0;
        for (const Song& song : songs) {
            // Tracks are padded to two digits, so the first song becomes /home/anna/Music/Kind of
            // Blue/01 So What.mp3. arg() binds before +, so it fills in the last piece alone and a
            // percent sign in an album name would stay as it is.
            const QString path =
                music + name +
                QString("/%1 %2.mp3").arg(++track, 2, 10, QChar('0')).arg(song.title);
            list.appendSong(album, project::EntryRecord::song(song.title, path.toStdString(),
                                                              project::formatPlayTime(song.seconds),
                                                              song.seconds));
        }
    }
    // Children count from 0: Blue Train is closed and Blue in Green is selected. With Blue Train
    // closed the rows are the disc at 0, Album 1 at 1, its five songs at 2 to 6, Album 2 at 7 and
    // Album 3 at 8; the drag in main relies on these numbers.
    list.tree().Collapse(list.disc()->child(1));
    list.tree().SelectNode(list.disc()->child(0)->child(2));
    list.UpdateUsedSpace();
}

// The build page's drop-down with a recorder in it.
std::unique_ptr<burn::DriveKit> oneWriterKit() {
    // MainWindow is given this function and not a kit, so each call makes a fresh one that belongs
    // to the caller.
    auto kit = std::make_unique<burn::FakeKit>();
    kit->drives = {{"/dev/sr0", "HL-DT-ST", "DVDRAM GH24NSD1", {0x10, 0x11, 0x12, 0x1A, 0x1B}}};
    return kit;
}

}  // namespace

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    // QApplication has already taken the options it knows out of argc and argv, so the folder is
    // argument 1 even when Qt options were given.
    if (argc < 2) {
        std::fprintf(stderr, "usage: tavrel-screenshots FOLDER [dark]\n");
        return 2;
    }
    g_folder = QString::fromLocal8Bit(argv[1]);
    QDir().mkpath(g_folder);
    // The palette has to be in place before applySkin(), which takes the desktop's lightness from
    // it.
    if (argc > 2 && QString(argv[2]) == "dark")
        QApplication::setPalette(testing::darkDesktopPalette());
    app::applySkin(application);

    // Declared before the window and so destroyed after it: the window is built on references to
    // all three.
    testing::ScriptedHost host;
    testing::FakeDialogs dialogs;
    testing::FakePlayer player;
    app::MainWindow window(host, dialogs, player, oneWriterKit);
    fill(window.audioListPage()->list());
    window.show();
    for (int page = 0; page < 3; ++page) {
        window.showPage(page);
        save(&window, QString("main-page-%1").arg(page));
    }
    // As small as it goes, and larger than drawn.
    for (const auto& [size, name] : {std::pair{app::MainWindow::kMinimumSize, "main-smallest"},
                                     std::pair{QSize(1100, 760), "main-larger"}}) {
        // The new size stays for all three pages; the pictures are main-smallest-0 to
        // main-smallest-2, then main-larger-0 to main-larger-2.
        window.resize(size);
        for (int page = 0; page < 3; ++page) {
            window.showPage(page);
            save(&window, QString("%1-%2").arg(name).arg(page));
        }
    }
    // Back to the drawn size, since the menus further down pop up at fixed points of the window,
    // such as (75, 470).
    window.resize(app::MainWindow::kClientSize);
    {
        app::BuildPage& build = *window.buildPage();
        window.showPage(2);
        // click() sends the signals a user's click would, so the page reacts to the choice before
        // the path is filled in.
        build.imageFileRadio()->click();
        build.imageFileField()->setText("/home/anna/Kind of Blue.iso");
        save(&window, "main-build-image");
        // The page keeps its state, and the mid-build picture shows it again, so the recorder is
        // chosen once more.
        build.recorderRadio()->click();
    }
    window.showPage(0);
    // Rename works on the selected node, so Album 3 is selected before the action is triggered;
    // the editor that opens then takes the new text.
    window.audioListPage()->list().tree().SelectNode(
        window.audioListPage()->list().disc()->child(2));
    window.audioListPage()->action(app::AudioListPage::Rename)->trigger();
    window.audioListPage()->view()->editor()->setText("Live at the Village Vanguard, 1961");
    save(&window, "main-rename");
    window.audioListPage()->view()->editor()->clearFocus();
    {
        // "So What" dragged over Album 3, the button still held; the right button ends it.
        ui::AudioListView* view = window.audioListPage()->view();
        QWidget* viewport = view->viewport();
        // Row 2 is "So What" and row 8 is Album 3, as long as Album 2 stays closed as fill() left
        // it.
        const QPoint from = view->rowRect(2).center();
        const QPoint onto = view->rowRect(8).center();
        testing::sendMouse(viewport, QEvent::MouseButtonPress, from, Qt::LeftButton,
                           Qt::LeftButton);
        // Qt's default distance for starting a drag is 10 pixels. This first move goes 12 down,
        // ahead of the jump to the target row.
        testing::sendMouse(viewport, QEvent::MouseMove, from + QPoint(0, 12), Qt::NoButton,
                           Qt::LeftButton);
        testing::sendMouse(viewport, QEvent::MouseMove, onto, Qt::NoButton, Qt::LeftButton);
        save(&window, "main-drag");
        // This move reports the right button held in place of the left one, which ends the drag
        // ahead of the release.
        testing::sendMouse(viewport, QEvent::MouseMove, onto, Qt::NoButton, Qt::RightButton);
        testing::sendMouse(viewport, QEvent::MouseButtonRelease, onto, Qt::LeftButton,
                           Qt::NoButton);
    }

    QMenu* menu = window.audioListPage()->contextMenu();
    // popup() returns at once, where exec() would wait for a choice and the picture would never be
    // taken. It wants screen coordinates, hence mapToGlobal().
    menu->popup(window.mapToGlobal(QPoint(200, 200)));
    save(menu, "context-menu");
    menu->hide();
    window.helpMenu()->popup(window.mapToGlobal(QPoint(75, 470)));
    save(window.helpMenu(), "help-menu");
    window.helpMenu()->hide();

    {
        // The parent is the main window, but the dialog lives on the stack: it is destroyed at the
        // end of the block and takes itself off its parent's list, so it is not deleted twice.
        app::TipsDialog tips(host, &window);
        tips.show();
        save(&tips, "tips");
    }
    {
        app::AboutDialog about(host, &window);
        about.show();
        save(&about, "about");
    }
    {
        app::HelpWindow help(&window);
        help.open("audio-list");
        help.show();
        save(&help, "help");
    }
    {
        app::WindowsMediaNotice notice(&window);
        notice.show();
        save(&notice, "windows-media-notice");
    }
    {
        // A disc named by its CD-Text; the look-up files stay in a folder of its own.
        QTemporaryDir cdFolder;
        // The slash at the end is needed, since file and folder names are appended directly, as in
        // folder + "rips/".
        const std::string folder = cdFolder.path().toStdString() + "/";
        const testing::CdImage image = testing::writeCdImage(
            folder, "Kind of Blue",
            {{450, false, "So What"},
             {525, false, "Freddie Freeloader"},
             {300, false, "Blue in Green"},
             {600, false, "All Blues"},
             {375, false, "Flamenco Sketches (alternate take, recorded at the 30th Street Studio)"},
             {150, true}},
            {"Miles Davis", "Kind of Blue"});
        cd::TitleSources sources;
        sources.localRoot = folder + "LocalCDDB/";
        sources.cdPlayerFile = folder + "Cdplayer.ini";
        // A list apart from the main window's, which keeps what fill() put into it.
        project::AudioList list(host);
        {
            app::CdTracksDialog tracks(host, list, folder + "rips/",
                                       {{image.cue, "Kind of Blue.cue (image)"}}, sources, &window);
            // Loading goes on after show(), so settle() is repeated until loadedOnce() holds; a
            // picture taken earlier could miss the tracks.
            tracks.show();
            while (!tracks.loadedOnce()) settle();
            // Counting from 0, this unticks the fourth track, All Blues, and makes the second,
            // Freddie Freeloader, the current one.
            tracks.trackList()->topLevelItem(3)->setCheckState(0, Qt::Unchecked);
            tracks.trackList()->setCurrentItem(tracks.trackList()->topLevelItem(1));
            save(&tracks, "cd-tracks");
            tracks.trackList()->editItem(tracks.trackList()->topLevelItem(1), 0);
            save(&tracks, "cd-tracks-rename");
        }
        {
            // The same dialog with an empty list of drives.
            app::CdTracksDialog tracks(host, list, folder + "rips/", {}, sources, &window);
            tracks.show();
            while (!tracks.loadedOnce()) settle();
            save(&tracks, "cd-tracks-no-drive");
            // Declared after the dialog it stands over, so it is destroyed first.
            app::CdWaitWindow wait(&tracks);
            wait.showNow();
            save(&wait, "cd-wait");
        }
    }
    {
        QMessageBox box(QMessageBox::Warning, "Error",
                        "Fail to open file /home/anna/Music/Kind of Blue/06 Broken.mp3,\n"
                        "could not add it to audio list.",
                        QMessageBox::Ok, &window);
        box.setObjectName("Dialog");
        // show() and not exec(), which would wait for an answer nobody gives.
        box.show();
        app::widenForTitle(box);
        save(&box, "message");
    }
    {
        QMessageBox box(QMessageBox::Warning, "Warning", "Create a new project?",
                        QMessageBox::Ok | QMessageBox::Cancel, &window);
        box.setObjectName("Dialog");
        box.show();
        app::widenForTitle(box);
        save(&box, "question");
    }
    {
        project::BuildSettings settings = project::defaultBuildSettings();
        app::SettingsDialog dialog(settings, &window.audioListPage()->list(),
                                   project::BuildMode::ListToRecorder, &window);
        dialog.show();
        save(&dialog, "settings");
    }
    {
        // Mid-build as the driver leaves it: step 1 can be cancelled, step 2 cannot.
        window.showPage(2);
        app::ProgressWindow progress(&window);
        progress.setWindowTitle("Step 1 of 4");
        // The 37 in the text and the value of the bar are set separately, so they have to be kept
        // equal by hand.
        progress.setStatus("Converting audio files to AC3 files...37%");
        progress.setValue(37);
        progress.setTimeLeft(80);
        progress.enableCancel(true);
        progress.showCentred(true);
        save(&progress, "progress-step-1");
        progress.setWindowTitle("Step 2 of 4");
        progress.setStatus("Converting AC3 files to vob files...81%");
        progress.setValue(81);
        progress.setTimeLeft(std::nullopt);  // a step's first seconds
        progress.enableCancel(false);
        save(&progress, "progress-step-2");
        window.setEnabled(false);
        // Disabling the main window disables its children too, child windows among them. A window
        // may be enabled again under a disabled parent, so in this order only the progress window
        // is left live.
        progress.setEnabled(true);
        // The screen, not one widget: the progress window stands over the main window.
        settle();
        // The area includes the window frame. Window id 0 makes grabWindow() take the screen
        // itself, with whatever stands over the main window.
        const QRect area = window.frameGeometry();
        window.screen()
            ->grabWindow(0, area.x(), area.y(), area.width(), area.height())
            .save(g_folder + "/main-during-build.png");
        window.setEnabled(true);
    }
    {
        QFileDialog files(&window, project::kAddAudioFilesTitle);
        // A native dialog is drawn by the desktop and grab() would not get its contents. The
        // option has to be set before the dialog is shown.
        files.setOption(QFileDialog::DontUseNativeDialog);
        files.setNameFilters(app::audioNameFilters());
        files.setDirectory(QDir::homePath());
        files.show();
        save(&files, "add-audio-files");
    }
    return 0;
}
