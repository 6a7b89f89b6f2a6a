// SPDX-License-Identifier: GPL-3.0-or-later
// Whole builds from the program's build page with the real engines, the real progress window
// and real message boxes (answered by pressing their buttons): the disc is read back by
// libdvdread and played through libdvdnav, and through the disc check on Yes; a build into an
// image file is read by libdvdread and isoinfo; what the progress window showed is checked step
// by step; Cancel during the conversion and an engine error each
// leave the list and no disc; a question in the middle waits on the GUI thread, not the build.
#include <QAbstractButton>
#include <QCheckBox>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QLineEdit>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>
#include <map>
#include <thread>

#include "app/audio_list_page.h"
#include "app/build_page.h"
#include "app/disc_check.h"
#include "app/main_window.h"
#include "app/qt_host.h"
#include "app/sdl_preview_player.h"
#include "app/settings_dialog.h"
#include "base/fatal_error.h"
#include "gui_fixtures.h"
#include "pipeline/real_engines.h"
#include "support/disc_tables.h"
#include "support/process.h"
#include "verify/disc_navigator.h"

using tavrel::app::BuildPage;
using tavrel::app::MainWindow;
using tavrel::app::ProgressWindow;
using tavrel::app::QtHost;
using tavrel::app::SettingsDialog;
using tavrel::project::AudioFormat;
using namespace tavrel::testing;
using tavrel::verify::DvdNavigator;
using tavrel::verify::NavDomain;
using tavrel::verify::NavEvent;

namespace {

// The program's host, noting what the progress window is told and how the windows stand at
// each status line.
class RecordingHost : public QtHost {
public:
    struct Moment {
        std::string status;
        bool mainEnabled, progressShown, progressEnabled, cancelEnabled, centred;
    };

    void setProgressCaption(const std::string& caption) override {
        captions.push_back(caption);
        QtHost::setProgressCaption(caption);
    }
    void setProgressStatus(const std::string& status) override {
        statuses.push_back(status);
        QtHost::setProgressStatus(status);
    }
    // What the user sees whenever the window gets to repaint.
    void dispatchPendingEvents() override {
        ProgressWindow* progress = progressWindow();
        const std::string status = progress->statusLine()->text().toStdString();
        const QPoint offset = progress->frameGeometry().center() - main->frameGeometry().center();
        moments.push_back({status, main->isEnabled(), progress->isVisible(), progress->isEnabled(),
                           progress->cancelButton()->isEnabled(), offset.manhattanLength() <= 2});
        QtHost::dispatchPendingEvents();
        if (onDispatch) onDispatch(status);
    }

    QWidget* main = nullptr;
    std::vector<std::string> captions, statuses;
    std::vector<Moment> moments;
    std::function<void(const std::string& status)> onDispatch;
};

// Presses a button of every message box that comes up: the answer for the first key its text
// begins with, else OK.
class BoxAnswerer {
public:
    BoxAnswerer() {
        m_timer.setInterval(5);
        QObject::connect(&m_timer, &QTimer::timeout, [this] { answer(); });
        m_timer.start();
    }
    std::map<QString, QString> answers;
    // While it says true for a box's text, that box waits.
    std::function<bool(const QString& text)> hold;
    struct Seen {
        QString title, text;
    };
    std::vector<Seen> seen;

private:
    void answer() {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box || !box->isVisible() || (hold && hold(box->text()))) return;
        QString press = "OK";
        for (const auto& [start, button] : answers)
            if (box->text().startsWith(start)) press = button;
        seen.push_back({box->windowTitle(), box->text()});
        for (QAbstractButton* button : box->buttons())
            if (button->text().remove('&') == press) return button->click();
        box->close();
    }
    QTimer m_timer;
};

// The real engines, but the multiplexer fails as a write error would make it.
class FailingEngines : public tavrel::pipeline::RealEngines {
public:
    using RealEngines::RealEngines;
    std::optional<std::string> convertIntoVob(const tavrel::pipeline::SongSource&,
                                              tavrel::pipeline::AudioFormat,
                                              const tavrel::pipeline::LpcmShape&,
                                              const std::string&, const std::string&,
                                              const std::string&, const tavrel::media::AudioJoin&,
                                              const ConversionProgress&) override {
        throw tavrel::base::FatalError("ERR:  Cannot write the VOB file: No space left on device");
    }
};

// The real engines, noting the thread the build runs on.
class ThreadNotingEngines : public tavrel::pipeline::RealEngines {
public:
    ThreadNotingEngines(const tavrel::project::AudioList& list,
                        const tavrel::menu::MenuSettings& menu, std::thread::id& noted)
        : RealEngines(list, menu), m_noted(noted) {}
    void startBuild() override {
        m_noted = std::this_thread::get_id();
        RealEngines::startBuild();
    }

private:
    std::thread::id& m_noted;
};

QStringList filesBelow(const QString& folder) {
    QStringList files;
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) files << it.next();
    return files;
}

// The status line without its percentage, and the percentage.
std::pair<std::string, int> splitStatus(const std::string& status) {
    const size_t dots = status.rfind("...");
    return {status.substr(0, dots), std::atoi(status.c_str() + dots + 3)};
}

}  // namespace

class BuildProgramTest : public QObject {
    Q_OBJECT

    QTemporaryDir m_work;
    QStringList m_songs;

    struct Fixture {
        RecordingHost host;
        FakeDialogs dialogs;
        FakePlayer player;
        FakePlayer sound;
        MainWindow window{host, dialogs, player, noDriveKit};
        BuildPage& page = *window.buildPage();
        BoxAnswerer boxes;

        Fixture(const QStringList& songs, const QString& output, const QString& temporary) {
            host.setWindow(&window);
            host.setSoundPlayer(&sound);
            host.main = &window;
            window.show();
            QVERIFY(QTest::qWaitForWindowExposed(&window));
            window.audioListPage()->addPaths(songs);
            window.showPage(2);
            page.palRadio()->click();
            page.outputFolderRadio()->click();
            page.outputFolderField()->setText(output);
            page.temporaryFolderField()->setText(temporary);
            page.runDialog = [](QDialog& dialog) {
                static_cast<SettingsDialog&>(dialog).formatRadio(AudioFormat::Ac3)->click();
                dialog.accept();
            };
            page.settingButton()->click();
            host.moments.clear();  // adding the songs dispatched events too
        }
        int songCount() {
            const tavrel::project::Node* disc = window.audioListPage()->list().disc();
            return disc ? disc->child(0)->childCount() : 0;
        }
    };

    QString folder(const QString& name) { return m_work.filePath(name) + "/"; }

    // The status lines of one build grouped by what they say, in order, with their percentages.
    static std::vector<std::pair<std::string, std::vector<int>>> phases(
        const std::vector<std::string>& statuses) {
        std::vector<std::pair<std::string, std::vector<int>>> grouped;
        for (const std::string& status : statuses) {
            auto [text, percent] = splitStatus(status);
            if (grouped.empty() || grouped.back().first != text) grouped.push_back({text, {}});
            grouped.back().second.push_back(percent);
        }
        return grouped;
    }

    static void expectEveryStepTo100(const std::vector<std::string>& statuses) {
        const auto grouped = phases(statuses);
        std::vector<std::string> names;
        for (const auto& [text, percents] : grouped) {
            names.push_back(text);
            QVERIFY2(std::is_sorted(percents.begin(), percents.end()), text.c_str());
            QCOMPARE(percents.front(), 0);
            QVERIFY2(percents.back() == 100, text.c_str());
        }
        QCOMPARE(names, (std::vector<std::string>{"Converting audio files to AC3 files",
                                                  "Converting AC3 files to vob files",
                                                  "Generating DVD movie", "Fixing DVD movie"}));
    }

    // From box `at`: the completion message, the check question answered Yes and what the walk
    // of the three songs' disc found.
    static void expectCompletedAndChecked(const std::vector<BoxAnswerer::Seen>& seen, size_t at) {
        QVERIFY(seen.size() >= at + 3);
        QVERIFY2(seen[at].text.startsWith("Mission accomplished! Total Time:00:00:"),
                 qPrintable(seen[at].text));
        QCOMPARE(seen[at + 1].text, QString(tavrel::app::kCheckDiscQuestion));
        // One album of three songs: every chapter played to its end.
        QVERIFY2(seen[at + 2].text.startsWith("No problems found (") &&
                     seen[at + 2].text.contains("3 chapter ends played"),
                 qPrintable(seen[at + 2].text));
    }

private slots:
    void initTestCase() {
        qputenv("TAVREL_CONFIG_DIR", m_work.filePath("config").toUtf8());
        qputenv("SDL_AUDIODRIVER", "no-such-driver");
        for (int i = 1; i <= 3; ++i) {
            m_songs << m_work.filePath(QString("song%1.wav").arg(i));
            QVERIFY(makeTone(m_songs.back(), 4));
        }
    }

    void aBuildRunsEveryStepAndASecondOneInARowToo() {
        const QString output = folder("out"), temporary = folder("tmp");
        QVERIFY(QDir().mkpath(output + "VIDEO_TS"));
        {
            QFile old(output + "VIDEO_TS/VIDEO_TS.IFO");
            QVERIFY(old.open(QIODevice::WriteOnly));
            old.write("an old disc");
        }
        Fixture f(m_songs, output, temporary);
        QCOMPARE(f.songCount(), 3);
        // A second Start in every step, as the events dispatched meanwhile could bring one.
        std::vector<bool> secondStarts;
        std::string lastPhase;
        f.host.onDispatch = [&](const std::string& status) {
            const std::string phase = splitStatus(status).first;
            if (phase == lastPhase) return;
            lastPhase = phase;
            secondStarts.push_back(f.page.start());
            // Neither Escape nor closing puts the window away.
            ProgressWindow* progress = f.host.progressWindow();
            QTest::keyClick(progress, Qt::Key_Escape);
            progress->close();
            QVERIFY(progress->isVisible());
            // Nor does the main window close under the build.
            f.window.close();
            QVERIFY(f.window.isVisible());
        };
        // The finished folder is played through on Yes.
        f.boxes.answers["Check the disc now?"] = "Yes";
        f.page.startButton()->click();

        QCOMPARE(f.boxes.seen.size(), size_t(4));
        QCOMPARE(f.boxes.seen[0].title, QString("Warning"));
        QCOMPARE(
            f.boxes.seen[0].text,
            QString("Found VOB or IFO files in output folder %1,delete all of them?").arg(output));
        expectCompletedAndChecked(f.boxes.seen, 1);
        QCOMPARE(f.sound.played, std::vector<std::string>{tavrel::app::completionSoundPath()});
        QCOMPARE(f.host.captions, (std::vector<std::string>{"Step 1 of 4", "Step 2 of 4",
                                                            "Step 3 of 4", "Step 4 of 4"}));
        expectEveryStepTo100(f.host.statuses);
        QCOMPARE(secondStarts, std::vector<bool>(4, false));
        int cancellable = 0;
        for (const RecordingHost::Moment& m : f.host.moments) {
            QVERIFY2(!m.mainEnabled && m.progressShown && m.progressEnabled && m.centred,
                     m.status.c_str());
            // Only the conversion can be cancelled.
            if (m.cancelEnabled)
                QVERIFY2(m.status.rfind("Converting audio files", 0) == 0, m.status.c_str());
            cancellable += m.cancelEnabled;
        }
        QVERIFY(cancellable > 0);
        QVERIFY(f.window.isEnabled());
        QVERIFY(!f.host.progressWindow()->isVisible());
        QVERIFY(!f.page.building());

        const DiscTables tables = readTables(output.toStdString());
        QVERIFY(tables.readable);
        QCOMPARE(tables.chaptersPerTitle, std::vector<int>{3});
        QCOMPARE(tables.videoFormat, 1);  // PAL
        QCOMPARE(tables.audioFormat, 0);  // AC-3
        DvdNavigator navigator;
        QVERIFY2(navigator.open(output.toStdString()), navigator.error().c_str());
        QVERIFY(navigator.playToButtons() == NavEvent::NavPack);
        QVERIFY(navigator.location().domain == NavDomain::Title);
        QCOMPARE(navigator.buttons().size(), size_t(3));
        QVERIFY(navigator.activateButton(3));
        navigator.playToButtons();
        QCOMPARE(navigator.location().program, 3);
        QCOMPARE(filesBelow(temporary), QStringList{});

        // Again at once: the old disc is now the first build's, and the figures start over. The
        // sound goes to SDL this time, which finds no sound device.
        tavrel::app::SdlPreviewPlayer soundless;
        f.host.setSoundPlayer(&soundless);
        f.host.onDispatch = nullptr;
        f.host.statuses.clear();
        f.host.captions.clear();
        f.boxes.seen.clear();
        f.boxes.answers["Check the disc now?"] = "No";
        f.page.startButton()->click();
        QCOMPARE(f.boxes.seen.size(), size_t(3));  // No: nothing after the question
        QVERIFY(f.boxes.seen[0].text.startsWith("Found VOB or IFO files in output folder"));
        QVERIFY(f.boxes.seen[1].text.startsWith("Mission accomplished!"));
        QCOMPARE(f.boxes.seen[2].text, QString(tavrel::app::kCheckDiscQuestion));
        expectEveryStepTo100(f.host.statuses);
        QVERIFY(readTables(output.toStdString()).readable);
        f.host.setSoundPlayer(&f.sound);
    }

    // Build mode 2 into an image file: step 5 writes the image, the temporary disc goes as
    // "Delete temporary files" says, and Yes plays the image through.
    void aBuildIntoAnImageFileWritesItAndChecksIt() {
        const QString output = folder("image-out"), temporary = folder("image-tmp");
        const QString image = m_work.filePath("songs.iso");
        Fixture f(m_songs, output, temporary);
        f.page.imageFileRadio()->click();
        f.page.imageFileField()->setText(image);
        f.page.labelField()->setText("Summer 1999");
        f.page.runDialog = [](QDialog& dialog) {
            auto& settings = static_cast<SettingsDialog&>(dialog);
            QVERIFY(settings.deleteCheckBox()->isEnabled());
            settings.deleteCheckBox()->click();
            dialog.accept();
        };
        f.page.settingButton()->click();
        f.boxes.answers["Check the disc now?"] = "Yes";
        f.page.startButton()->click();

        QCOMPARE(f.host.captions.back(), std::string("Step 5 of 5"));
        QCOMPARE(f.boxes.seen.size(), size_t(3));
        expectCompletedAndChecked(f.boxes.seen, 0);
        const DiscTables tables = readTables(image.toStdString());
        QVERIFY(tables.readable);
        QCOMPARE(tables.chaptersPerTitle, std::vector<int>{3});
        // The page's "DVD Label" names the image (ISO 9660 keeps d-characters only).
        const ProcessResult iso = runProcess({"isoinfo", "-d", "-i", image.toStdString()});
        QVERIFY2(iso.output.find("Volume id: SUMMER_1999") != std::string::npos,
                 iso.output.c_str());
        QCOMPARE(filesBelow(temporary), QStringList{});
        QVERIFY(!QDir(output + "VIDEO_TS").exists());  // the output folder is not the destination
        QVERIFY(f.window.isEnabled());
    }

    void cancelDuringTheConversionLeavesNoDiscAndTheList() {
        const QString output = folder("cancelled-out"), temporary = folder("cancelled-tmp");
        Fixture f(m_songs, output, temporary);
        f.boxes.answers["Cancel current processing?"] = "Yes";
        bool pressed = false;
        f.host.onDispatch = [&](const std::string& status) {
            auto [text, percent] = splitStatus(status);
            if (pressed || percent == 0) return;
            pressed = true;
            f.host.progressWindow()->cancelButton()->click();
        };
        f.page.startButton()->click();
        QVERIFY(pressed);
        QCOMPARE(f.boxes.seen.size(), size_t(1));
        QCOMPARE(f.boxes.seen[0].text, QString("Cancel current processing?"));
        for (const RecordingHost::Moment& m : f.host.moments)
            QVERIFY2(m.status.rfind("Converting audio files", 0) == 0, m.status.c_str());
        QVERIFY(!QDir(output + "VIDEO_TS").exists());
        for (const QString& file : filesBelow(output) + filesBelow(temporary))
            QVERIFY2(!file.endsWith(".vob", Qt::CaseInsensitive), qPrintable(file));
        QCOMPARE(filesBelow(temporary), QStringList{});
        QVERIFY(f.sound.played.empty());
        QVERIFY(f.window.isEnabled());
        QVERIFY(!f.host.progressWindow()->isVisible());
        QCOMPARE(f.songCount(), 3);
    }

    // The build runs on a thread of its own: a question it asks on the way waits on the GUI
    // thread, which goes on handling its events (a timer keeps firing), and the build goes on
    // after No.
    void aQuestionDuringTheBuildBlocksOnlyTheBuild() {
        const QString output = folder("asked-out"), temporary = folder("asked-tmp");
        Fixture f(m_songs, output, temporary);
        std::thread::id buildThread;
        f.page.makeEngines = [&buildThread](const tavrel::project::AudioList& list,
                                            const tavrel::menu::MenuSettings& menu) {
            return std::make_unique<ThreadNotingEngines>(list, menu, buildThread);
        };
        int ticks = 0;
        QTimer ticker;
        ticker.setInterval(1);
        QObject::connect(&ticker, &QTimer::timeout, [&ticks] { ++ticks; });
        ticker.start();
        int ticksAtQuestion = -1;
        f.boxes.hold = [&](const QString& text) {
            if (text != tavrel::base::kCancelQuestion) return false;
            if (ticksAtQuestion < 0) ticksAtQuestion = ticks;
            return ticks < ticksAtQuestion + 3;
        };
        f.boxes.answers[tavrel::base::kCancelQuestion] = "No";
        f.boxes.answers["Check the disc now?"] = "No";
        bool pressed = false;
        f.host.onDispatch = [&](const std::string& status) {
            if (pressed || splitStatus(status).second == 0) return;
            pressed = true;
            f.host.progressWindow()->cancelButton()->click();
        };
        f.page.startButton()->click();

        QVERIFY(pressed);
        QVERIFY(ticksAtQuestion >= 0);
        QVERIFY(buildThread != std::thread::id());
        QVERIFY(buildThread != std::this_thread::get_id());
        QCOMPARE(f.boxes.seen.size(), size_t(3));
        QCOMPARE(f.boxes.seen[0].text, QString(tavrel::base::kCancelQuestion));
        QVERIFY(f.boxes.seen[1].text.startsWith("Mission accomplished!"));
        expectEveryStepTo100(f.host.statuses);
        QVERIFY(readTables(output.toStdString()).readable);
        QVERIFY(f.window.isEnabled());
        QCOMPARE(f.songCount(), 3);
    }

    void aSongWhoseFileVanishedIsNamedAndTheListStays() {
        const QString output = folder("vanished-out"), temporary = folder("vanished-tmp");
        const QString gone = m_work.filePath("gone.wav");
        QVERIFY(QFile::copy(m_songs[0], gone));
        Fixture f(m_songs + QStringList{gone}, output, temporary);
        QCOMPARE(f.songCount(), 4);
        QVERIFY(QFile::remove(gone));
        f.page.startButton()->click();
        QCOMPARE(f.boxes.seen.size(), size_t(1));
        QCOMPARE(f.boxes.seen[0].title, QString("Error"));
        QVERIFY2(f.boxes.seen[0].text.contains(gone), qPrintable(f.boxes.seen[0].text));
        QVERIFY(!QDir(output + "VIDEO_TS").exists());
        QCOMPARE(filesBelow(temporary), QStringList{});
        QVERIFY(f.window.isEnabled());
        QCOMPARE(f.songCount(), 4);
    }

    void anEngineErrorShowsItsMessageAndLeavesTheList() {
        const QString output = folder("failed-out"), temporary = folder("failed-tmp");
        Fixture f(m_songs, output, temporary);
        f.page.makeEngines = [](const tavrel::project::AudioList& list,
                                const tavrel::menu::MenuSettings& menu) {
            return std::make_unique<FailingEngines>(list, menu);
        };
        f.page.startButton()->click();
        QCOMPARE(f.boxes.seen.size(), size_t(1));
        QCOMPARE(f.boxes.seen[0].title, QString("Error"));
        QCOMPARE(f.boxes.seen[0].text,
                 QString("Cannot write the VOB file: No space left on device"));
        QVERIFY(!QDir(output + "VIDEO_TS").exists());
        QCOMPARE(filesBelow(temporary), QStringList{});
        QVERIFY(f.window.isEnabled());
        QVERIFY(!f.host.progressWindow()->isVisible());
        QCOMPARE(f.songCount(), 3);
        QVERIFY(f.sound.played.empty());
    }
};

QTEST_MAIN(BuildProgramTest)
#include "build_program_test.moc"
