// SPDX-License-Identifier: GPL-3.0-or-later
// The build page as a user meets it: which fields the radios enable, what "Select..." puts in
// a field, the recorders a kit finds, the "Image file" destination, the Settings dialog's OK
// and Cancel, what closing the window leaves in option.ini, and the disc check after a build
// of an image. Builds from the audio list: build_program_test.cpp.
#include "app/build_page.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QtTest>

#include "app/audio_list_page.h"
#include "app/disc_check.h"
#include "app/main_window.h"
#include "app/settings_dialog.h"
#include "gui_fixtures.h"
#include "support/disc_tables.h"
#include "support/scripted_host.h"
#include "support/temp_folder.h"
#include "support/tone_disc.h"
#include "support/video_ts_folder.h"

using tavrel::app::BuildPage;
using tavrel::app::MainWindow;
using tavrel::app::SettingsDialog;
using tavrel::base::Answer;
using tavrel::project::AudioFormat;
using tavrel::project::EntryRecord;
using namespace tavrel::testing;

namespace {

// A kit the test keeps: every kit the page makes forwards to it.
class KeptKit : public tavrel::burn::DriveKit {
public:
    // Holds a reference and owns nothing: the page may drop its kit whenever it likes, and the
    // test can still read the drives and the log afterwards. The FakeKit must therefore outlive
    // the window, which is why tests declare it before their Fixture.
    explicit KeptKit(tavrel::burn::FakeKit& kit) : m_kit(kit) {}
    std::vector<tavrel::burn::DriveInfo> scan() override { return m_kit.scan(); }
    std::unique_ptr<tavrel::burn::Drive> open(const std::string& address,
                                              tavrel::burn::DriveError* error) override {
        return m_kit.open(address, error);
    }

private:
    tavrel::burn::FakeKit& m_kit;
};

// Two DVD writers among four drives.
void addDrives(tavrel::burn::FakeKit& kit) {
    // Only the second and fourth drive belong in the recorder box, so box index 0 means /dev/sr1
    // and index 1 means /dev/sr3. The two numberings differ on purpose: a mix-up of box index and
    // drive index shows at once. The blank vendor of the last one tests how its name is put
    // together.
    kit.drives = {
        {"/dev/sr0", "LITEON", "CD-RW SOHR-5239", {0x08, 0x09, 0x0A}},  // CD writer only
        {"/dev/sr1", "HL-DT-ST", "DVDRAM GH24NSD1", {0x08, 0x10, 0x11, 0x12, 0x1A, 0x1B}},
        {"/dev/sr2", "TSSTcorp", "DVD-ROM SH-D163", {0x08, 0x10}},  // reads DVDs only
        {"/dev/sr3", " ", "DVD+RW ONLY", {0x1A}},
    };
}

// Counts the audio list's UpdateUsedSpace calls.
class UsedSpaceCounter : public tavrel::project::AudioListListener {
public:
    void usedSpaceChanged() override { ++updates; }
    int updates = 0;
};

}  // namespace

class BuildPageTest : public QObject {
    Q_OBJECT

    QTemporaryDir m_config;

    struct Fixture {
        ScriptedHost host;
        FakeDialogs dialogs;
        FakePlayer player;
        tavrel::app::DriveKitFactory makeKit;
        MainWindow window{host, dialogs, player, makeKit};
        BuildPage& page = *window.buildPage();
        tavrel::project::AudioList& list = window.audioListPage()->list();

        // Without an argument no drive is found. A test that needs recorders passes a factory,
        // which is moved into makeKit before the window is made.
        explicit Fixture(tavrel::app::DriveKitFactory kits = noDriveKit)
            : makeKit(std::move(kits)) {
            window.show();
            window.showPage(2);
        }
    };

    // Without the file the next window comes up as on a first start. Removing a file that is not
    // there simply fails, so the first call needs no check.
    void removeOptionIni() { QFile::remove(m_config.filePath("option.ini")); }

    // Our sections of option.ini, line by line.
    QStringList buildSettingLines() {
        // Returns an empty list when the file cannot be opened, which makes a comparison with the
        // expected lines fail.
        QFile file(m_config.filePath("option.ini"));
        if (!file.open(QIODevice::ReadOnly)) return {};
        QStringList lines;
        bool ours = false;
        for (const QByteArray& raw : file.readAll().split('\n')) {
            const QString line = QString::fromUtf8(raw).trimmed();
            // Each section header switches the collecting on or off, so lines of other sections
            // are left out however the sections are ordered. The header is tested first and so is
            // itself part of the result.
            if (line.startsWith('[')) ours = line == "[Source]" || line == "[Destinate]";
            if (ours && !line.isEmpty()) lines << line;
        }
        return lines;
    }

private slots:
    // Must run before the first window is made, so that settings are read and written in the
    // temporary folder and not in the user's own.
    void initTestCase() { qputenv("TAVREL_CONFIG_DIR", m_config.path().toUtf8()); }
    // Qt Test calls this before each test slot, but not between two windows opened within one
    // slot; the tests of saved settings depend on that.
    void init() { removeOptionIni(); }

    void theRadiosEnableTheirFields() {
        Fixture f;
        // A first start: audio list to recorder, NTSC, and no recorder found.
        QVERIFY(f.page.sourceListRadio()->isChecked());
        QVERIFY(f.page.recorderRadio()->isChecked());
        QVERIFY(f.page.ntscRadio()->isChecked());
        QCOMPARE(f.page.recorderBox()->count(), 0);
        QCOMPARE(f.page.recorderBox()->placeholderText(), QString("No DVD writer"));
        QCOMPARE(f.page.labelField()->text(), QString("Audio DVD"));
        struct Case {
            QRadioButton* source;
            QRadioButton* destination;
            bool sourceFolder, recorders, outputFolder, imageFile;
        };
        // The four flags are source folder, recorders, output folder and image file. The source
        // radio decides the first alone; the destination radio turns on exactly one of the other
        // three.
        const Case cases[] = {
            {f.page.sourceListRadio(), f.page.recorderRadio(), false, true, false, false},
            {f.page.sourceListRadio(), f.page.outputFolderRadio(), false, false, true, false},
            {f.page.sourceListRadio(), f.page.imageFileRadio(), false, false, false, true},
            {f.page.sourceFolderRadio(), f.page.recorderRadio(), true, true, false, false},
            {f.page.sourceFolderRadio(), f.page.outputFolderRadio(), true, false, true, false},
            {f.page.sourceFolderRadio(), f.page.imageFileRadio(), true, false, false, true},
        };
        // The widgets keep their state from one case to the next, so fields must also be switched
        // off again, not just on.
        for (const Case& c : cases) {
            c.source->click();
            c.destination->click();
            QCOMPARE(f.page.sourceFolderField()->isEnabled(), c.sourceFolder);
            QCOMPARE(f.page.sourceSelectButton()->isEnabled(), c.sourceFolder);
            QCOMPARE(f.page.recorderBox()->isEnabled(), c.recorders);
            QCOMPARE(f.page.outputFolderField()->isEnabled(), c.outputFolder);
            QCOMPARE(f.page.outputSelectButton()->isEnabled(), c.outputFolder);
            QCOMPARE(f.page.imageFileField()->isEnabled(), c.imageFile);
            QCOMPARE(f.page.imageSelectButton()->isEnabled(), c.imageFile);
            // The temporary folder serves every build that makes a disc.
            QVERIFY(f.page.temporaryFolderField()->isEnabled());
        }
    }

    // The source stays a folder throughout; only the destination changes between the two starts,
    // so the messages must come in this order.
    void hdToHdIsRefusedAndNoRecorderStopsARecorderBuild() {
        Fixture f;
        f.page.sourceFolderRadio()->click();
        f.page.outputFolderRadio()->click();
        f.page.startButton()->click();
        f.page.recorderRadio()->click();
        f.page.startButton()->click();
        QCOMPARE(f.host.messages.size(), size_t(2));
        QCOMPARE(f.host.messages[0].text, std::string("Can not copy dvd movie from hd to hd."));
        QCOMPARE(f.host.messages[1].text, std::string("No DVD writer available!"));
        // A build that ran would have left a caption, as the burning test below shows. An empty
        // list means that neither start got that far.
        QVERIFY(f.host.captions.empty());
    }

    void anOutputFolderThatCannotBeMadeIsNamedAndNothingStarts() {
        Fixture f;
        // One song in the list, so that an empty list cannot be what stops the build.
        tavrel::project::Node* album = f.list.appendAlbum("Album 1 - A");
        f.list.appendSong(album, EntryRecord::song("a", "/m/a.mp3", "00:00:01", 1));
        f.page.outputFolderRadio()->click();
        // A folder below a regular file can never be made.
        const QString blocker = m_config.filePath("a-file");
        QFile file(blocker);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        f.page.outputFolderField()->setText(blocker + "/dvd/");
        f.page.temporaryFolderField()->setText(m_config.filePath("tmp") + "/");
        f.page.startButton()->click();
        QCOMPARE(f.host.messages.size(), size_t(1));
        // Looks for the path alone, so the wording around it may change. The message itself is
        // printed if the check fails.
        QVERIFY2(
            f.host.messages[0].text.find((blocker + "/dvd/").toStdString()) != std::string::npos,
            f.host.messages[0].text.c_str());
        QVERIFY(f.host.captions.empty());
        // A refused start must leave the page usable: the window enabled, no build marked as
        // running and the song still in the list.
        QVERIFY(f.host.mainWindowEnabled);
        QVERIFY(!f.page.building());
        QCOMPARE(f.list.disc()->child(0)->childCount(), 1);
    }

    void selectPutsTheChosenFolderWithOneTrailingSlash() {
        Fixture f;
        f.page.sourceFolderRadio()->click();
        f.page.outputFolderRadio()->click();
        QStringList titles;
        QString answer;
        // Stands in for the folder dialog. It captures the locals by reference, so the loop sets
        // the next answer simply by assigning it, and the titles pile up in the order of the
        // clicks.
        f.page.askFolder = [&](const QString& title, const QString&) {
            titles << title;
            return answer;
        };
        struct Case {
            QPushButton* button;
            QLineEdit* field;
            QString chosen, expected;
        };
        // The order counts: the cancelled case expects the "/" that the case before it put in the
        // same field. "/" also shows that a folder ending in a slash gets no second one.
        const Case cases[] = {
            {f.page.sourceSelectButton(), f.page.sourceFolderField(), "/media/disc",
             "/media/disc/"},
            {f.page.outputSelectButton(), f.page.outputFolderField(), "/home/anna/dvd/",
             "/home/anna/dvd/"},
            {f.page.temporarySelectButton(), f.page.temporaryFolderField(), "/", "/"},
            // Cancelled: the field keeps what it had.
            {f.page.temporarySelectButton(), f.page.temporaryFolderField(), "", "/"},
        };
        for (const Case& c : cases) {
            answer = c.chosen;
            c.button->click();
            QCOMPARE(c.field->text(), c.expected);
        }
        // Four titles for four clicks: the cancelled one asked as well.
        QCOMPARE(titles, (QStringList{"Select source DVD-video folder", "Select output folder",
                                      "Select a temporary folder", "Select a temporary folder"}));
    }

    void settingsCancelPutsBackAndOkRecountsOnlyAChangedFormat() {
        Fixture f;
        tavrel::project::Node* album = f.list.appendAlbum("Album 1 - A");
        // An hour of sound, 3600 seconds, so that the space used clearly differs between the
        // formats.
        f.list.appendSong(album, EntryRecord::song("a", "/m/a.mp3", "01:00:00", 3600));
        // Counted before the listener is added, so the counter starts at 0 and sees only what the
        // dialog causes.
        f.list.UpdateUsedSpace();
        const long long lpcmSectors = f.list.usedSpace().sectors;
        UsedSpaceCounter counter;
        f.list.addListener(&counter);

        // What the dialog does is played out on it while it is up.
        std::function<void(SettingsDialog&)> play;
        bool deleteEnabled = true;
        // Takes the place of showing the dialog and waiting for the user. The delete box is read
        // before the steps run, so the value is the state in which the page opened the dialog.
        f.page.runDialog = [&](QDialog& dialog) {
            auto& settings = static_cast<SettingsDialog&>(dialog);
            deleteEnabled = settings.deleteCheckBox()->isEnabled();
            play(settings);
        };
        // Stores the steps, then presses the page's button, which calls runDialog and so plays
        // them. The dialog has been answered by the time this returns.
        auto openWith = [&](std::function<void(SettingsDialog&)> steps) {
            play = std::move(steps);
            f.page.settingButton()->click();
        };
        openWith([&f](SettingsDialog& d) {
            QVERIFY(d.formatRadio(AudioFormat::Lpcm)->isChecked());
            QVERIFY(d.qualityRadio(tavrel::base::LpcmQuality::Standard)->isChecked());
            QVERIFY(d.qualityRadio(tavrel::base::LpcmQuality::Source)->isEnabled());
            d.formatRadio(AudioFormat::Ac3)->click();
            QVERIFY(!d.formatRadio(AudioFormat::Lpcm)->isChecked());
            // The LPCM quality is for LPCM only.
            QVERIFY(!d.qualityRadio(tavrel::base::LpcmQuality::Source)->isEnabled());
            d.deleteCheckBox()->click();
            QCOMPARE(d.namesFromBox()->currentIndex(), 0);  // tags
            // The box needs the focus for the key to arrive as it would from a user. Down moves
            // from index 0, tags, to the next entry, files.
            d.namesFromBox()->setFocus();
            QTest::keyClick(d.namesFromBox(), Qt::Key_Down);
            // The choice reaches the list at once, while the dialog is still open. Cancel
            // therefore has something to undo, which the check after reject() covers.
            QCOMPARE(f.list.namesFrom(), tavrel::project::NamesFrom::Files);
            d.reject();
        });
        QCOMPARE(f.list.namesFrom(), tavrel::project::NamesFrom::Tags);
        // Build mode 2 (audio list to recorder): the check box counts.
        QVERIFY(deleteEnabled);
        QCOMPARE(f.list.audioFormat(), AudioFormat::Lpcm);
        // Cancel must not recount, although another format was clicked in between.
        QCOMPARE(counter.updates, 0);
        QCOMPARE(f.list.usedSpace().sectors, lpcmSectors);

        // A second opening shows what Cancel left behind, then accepts a change that has nothing
        // to do with the format.
        openWith([](SettingsDialog& d) {
            QVERIFY(!d.deleteCheckBox()->isChecked());  // Cancel put it back as well
            d.deleteCheckBox()->click();
            d.accept();
        });
        QCOMPARE(counter.updates, 0);  // the format stayed

        openWith([](SettingsDialog& d) {
            QVERIFY(d.deleteCheckBox()->isChecked());
            d.formatRadio(AudioFormat::Ac3)->click();
            d.namesFromBox()->setFocus();
            QTest::keyClick(d.namesFromBox(), Qt::Key_Down);
            d.accept();
        });
        QCOMPARE(f.list.namesFrom(), tavrel::project::NamesFrom::Files);
        // Two settings changed, yet the space is counted once: the new source of names alone
        // causes no recount.
        QCOMPARE(counter.updates, 1);
        QCOMPARE(f.list.audioFormat(), AudioFormat::Ac3);
        // AC-3 is compressed and LPCM is not, so the same hour takes fewer sectors.
        QVERIFY(f.list.usedSpace().sectors < lpcmSectors);

        // Audio list to folder: the box is shown but cannot be changed.
        f.page.outputFolderRadio()->click();
        openWith([](SettingsDialog& d) {
            // click() does nothing on a disabled button, so the tick set two openings earlier must
            // survive.
            d.deleteCheckBox()->click();
            QVERIFY(d.deleteCheckBox()->isChecked());
            d.accept();
        });
        QVERIFY(!deleteEnabled);
        // The counter is declared after the Fixture and so is destroyed before it; without this
        // the list would keep a pointer to a listener that is gone.
        f.list.removeListener(&counter);
    }

    void closingWritesTheFieldsInTheirOrderAndTheNextStartReadsThem() {
        {
            Fixture f;
            f.page.sourceFolderRadio()->click();
            f.page.outputFolderRadio()->click();
            f.page.palRadio()->click();
            f.page.sourceFolderField()->setText("/media/old disc/");
            f.page.outputFolderField()->setText("/srv/dvd/");
            f.page.temporaryFolderField()->setText("/scratch/t/");
            // The label is emptied and then typed key by key, so the text takes the path of a
            // user's typing instead of setText().
            f.page.labelField()->clear();
            QTest::keyClicks(f.page.labelField(), "Summer 2026");
            f.page.runDialog = [](QDialog& dialog) {
                auto& d = static_cast<SettingsDialog&>(dialog);
                d.formatRadio(AudioFormat::Mp2)->click();
                d.accept();
            };
            f.page.settingButton()->click();
            f.window.close();
        }
        // The order of the lines is checked as well as their values. The clicks above explain
        // several: type 1 is the folder on both sides, TV mode 0 is PAL and audio format 2 is MP2.
        // With no recorder found the index stays 999, and an empty image file still gets its line.
        QCOMPARE(buildSettingLines(),
                 (QStringList{"[Source]", "Source type=1", "Source folder=/media/old disc/",
                              "[Destinate]", "Destinate type=1", "Destinate folder=/srv/dvd/",
                              "Recorder index=999", "Temporary folder=/scratch/t/",
                              "Delete temporary files=0", "TV mode=0", "Audio format=2",
                              "DVD label=Summer 2026", "Jobs=0", "Image file=", "Names from=0",
                              "LPCM quality=0"}));

        // The first window is gone by now, so whatever this one shows can only come from the file.
        Fixture again;
        QVERIFY(again.page.sourceFolderRadio()->isChecked());
        QVERIFY(again.page.outputFolderRadio()->isChecked());
        QVERIFY(again.page.palRadio()->isChecked());
        // Reading the settings must also set which fields are enabled, not just check the radios.
        QVERIFY(again.page.sourceFolderField()->isEnabled());
        QVERIFY(!again.page.recorderBox()->isEnabled());
        QCOMPARE(again.page.outputFolderField()->text(), QString("/srv/dvd/"));
        QCOMPARE(again.page.temporaryFolderField()->text(), QString("/scratch/t/"));
        QCOMPARE(again.page.labelField()->text(), QString("Summer 2026"));
        QCOMPARE(again.list.audioFormat(), AudioFormat::Mp2);
    }

    void theRecorderListShowsTheKitsDvdWritersAndKeepsTheChoice() {
        tavrel::burn::FakeKit kit;
        addDrives(kit);
        int kitsMade = 0;
        // Called whenever the page wants a kit. It counts the calls and wraps the same FakeKit
        // anew, so all windows of this test see the same drives.
        auto kits = [&] {
            ++kitsMade;
            return std::make_unique<KeptKit>(kit);
        };
        {
            Fixture f(kits);
            QCOMPARE(kitsMade, 1);  // the scan when the page is made
            QComboBox* box = f.page.recorderBox();
            // Four drives are scanned and two are listed: the CD writer and the drive that only
            // reads DVDs are left out.
            QCOMPARE(box->count(), 2);
            QCOMPARE(box->itemText(0), QString("HL-DT-ST DVDRAM GH24NSD1"));
            QCOMPARE(box->itemText(1), QString("DVD+RW ONLY"));  // the vendor begins with a blank
            QCOMPARE(box->currentIndex(), 0);                    // a first start's 999
            QVERIFY(box->isEnabled());
            // The second writer is chosen because index 0 is also what a first start gives and
            // would prove nothing after the restart.
            box->setCurrentIndex(1);
            f.window.close();
        }
        QVERIFY(buildSettingLines().contains("Recorder index=1"));
        {
            Fixture f(kits);
            QCOMPARE(f.page.recorderBox()->currentIndex(), 1);
        }
        // The saved 1 with one writer left selects the first.
        kit.drives.resize(2);
        Fixture f(kits);
        QCOMPARE(f.page.recorderBox()->count(), 1);
        QCOMPARE(f.page.recorderBox()->currentIndex(), 0);
        // Three windows, one scan each; closing or choosing a recorder makes no further kit.
        QCOMPARE(kitsMade, 3);
    }

    void aFolderBurnsToTheChosenRecorderAndIsNotWalked() {
        tavrel::burn::FakeKit kit;
        addDrives(kit);
        int kitsMade = 0;
        Fixture f([&] {
            ++kitsMade;
            return std::make_unique<KeptKit>(kit);
        });
        TempFolder work;
        // 4 * 2048 = 8192 bytes, which is four DVD sectors: enough for a burn and quick to write.
        writeSmallVideoTs(work.file("Music/VIDEO_TS/"), 4 * 2048);
        f.page.sourceFolderRadio()->click();
        // The field gets the folder that holds VIDEO_TS, not VIDEO_TS itself.
        f.page.sourceFolderField()->setText(QString::fromStdString(work.file("Music/")));
        f.page.recorderBox()->setCurrentIndex(1);
        // The checks follow directly, so the click has to return only when the burn is over.
        f.page.startButton()->click();
        QCOMPARE(kitsMade, 2);  // the scan, then one for the burn
        QVERIFY(!kit.script.log.empty());
        // Entry 1 of the box must lead to the fourth drive's address. The log also fixes the ends
        // of the burn: opening the drive comes first and ejecting the disc last.
        QCOMPARE(kit.script.log.front(), std::string("open /dev/sr3"));
        QCOMPARE(kit.script.log.back(), std::string("eject"));
        QVERIFY(!kit.script.written.empty());
        QCOMPARE(f.host.captions, std::vector<std::string>{"Tavrel"});
        QVERIFY(!f.host.messages.empty());
        // rfind with position 0 only matches at the start, so this tests the beginning of the last
        // message and leaves the rest of its text open.
        QVERIFY2(f.host.messages.back().text.rfind("Mission accomplished!", 0) == 0,
                 f.host.messages.back().text.c_str());
        // The disc went out with the tray: nothing here to walk.
        QVERIFY(f.host.questions.empty());
        QVERIFY(f.host.mainWindowEnabled);
    }

    void theImageFileIsChosenRefusedWhenEmptyAndKept() {
        {
            Fixture f;
            f.page.imageFileRadio()->click();
            QStringList asked;
            QString answer;
            // Records what the dialog would have shown next to its title, to prove that the page
            // offers the field's present path.
            f.page.askImageFile = [&](const QString& title, const QString& shown) {
                asked << title + " | " + shown;
                return answer;
            };
            struct Case {
                QString chosen, expected;
            };
            // The suffix is compared without regard to case: "Summer.ISO" must not become
            // "Summer.ISO.iso". The cancelled case relies on the path left by the case before it.
            const Case cases[] = {
                {"/srv/dvd/summer", "/srv/dvd/summer.iso"},  // no suffix: the image's
                {"/srv/dvd/Summer.ISO", "/srv/dvd/Summer.ISO"},
                {"", "/srv/dvd/Summer.ISO"},  // cancelled
            };
            for (const Case& c : cases) {
                answer = c.chosen;
                f.page.imageSelectButton()->click();
                QCOMPARE(f.page.imageFileField()->text(), c.expected);
            }
            // The shown path lags one case behind the answers: empty at first, then the path with
            // the added suffix, then the one in capitals.
            QCOMPARE(asked, (QStringList{"Select an image file | ",
                                         "Select an image file | /srv/dvd/summer.iso",
                                         "Select an image file | /srv/dvd/Summer.ISO"}));

            // No file named: refused before anything runs.
            tavrel::project::Node* album = f.list.appendAlbum("Album 1 - A");
            // With a song in the list the missing file name is the one thing left to refuse.
            f.list.appendSong(album, EntryRecord::song("a", "/m/a.mp3", "00:00:01", 1));
            f.page.imageFileField()->clear();
            f.page.startButton()->click();
            QCOMPARE(f.host.messages.size(), size_t(1));
            QCOMPARE(f.host.messages[0].text,
                     std::string("Please select an image file and press \"Start\"."));
            QVERIFY(f.host.captions.empty());
            QVERIFY(!f.page.building());

            // The field is filled again so that closing has a path to save.
            f.page.imageFileField()->setText("/srv/dvd/summer.iso");
            f.window.close();
        }
        const QStringList lines = buildSettingLines();
        // Type 2 stands for the image file; type 1 was the folder in the test of the saved fields.
        QVERIFY(lines.contains("Destinate type=2"));
        QVERIFY(lines.contains("Image file=/srv/dvd/summer.iso"));
        Fixture again;
        QVERIFY(again.page.imageFileRadio()->isChecked());
        QCOMPARE(again.page.imageFileField()->text(), QString("/srv/dvd/summer.iso"));
        // As after any start, the enabled fields must match the radio that was read: the image
        // field on, the other two destinations off.
        QVERIFY(again.page.imageFileField()->isEnabled());
        QVERIFY(!again.page.recorderBox()->isEnabled());
        QVERIFY(!again.page.outputFolderField()->isEnabled());
    }

    // A disc built by tavrel-cli, written from the page into an image, which Yes plays through.
    void theImageOfAFolderIsWrittenAndCheckedOnYesOnly() {
        TempFolder work;
        // The disc is built once and serves as the source for both answers.
        const std::string disc = buildToneDisc(work, {{2, 0.5}});
        const std::string image = work.file("disc.iso");
        for (const Answer answer : {Answer::Yes, Answer::No}) {
            // The image of the first round must go, or the check that it opens could pass on an
            // old file in the second.
            QFile::remove(QString::fromStdString(image));
            Fixture f;
            f.page.sourceFolderRadio()->click();
            f.page.imageFileRadio()->click();
            f.page.sourceFolderField()->setText(QString::fromStdString(disc));
            f.page.imageFileField()->setText(QString::fromStdString(image));
            // One scripted answer for the one question expected, so the count of questions below
            // confirms that the page asked no second time.
            f.host.answers = {answer};
            f.page.startButton()->click();
            QVERIFY(readTables(image).readable);  // libdvdread opens the image
            QCOMPARE(f.host.questions.size(), size_t(1));
            QCOMPARE(f.host.questions[0].text, std::string(tavrel::app::kCheckDiscQuestion));
            QVERIFY(!f.host.messages.empty());
            // The first message ends the build and comes with either answer; the result of the
            // disc check can only follow it.
            QVERIFY2(f.host.messages[0].text.rfind("Mission accomplished!", 0) == 0,
                     f.host.messages[0].text.c_str());
            if (answer == Answer::No) {
                // After No the build's message must stay the only one: the question was asked but
                // nothing was played.
                QCOMPARE(f.host.messages.size(), size_t(1));
                continue;
            }
            QCOMPARE(f.host.messages.size(), size_t(2));
            // One album of two songs: both chapters played to their end.
            const std::string& found = f.host.messages[1].text;
            // Only the opening words and the number of chapter ends are fixed, since the rest of
            // the report may vary from run to run.
            QVERIFY2(found.rfind("No problems found (", 0) == 0, found.c_str());
            QVERIFY2(found.find("2 chapter ends played") != std::string::npos, found.c_str());
            QCOMPARE(f.host.messages[1].icon, tavrel::base::MessageIcon::Information);
        }
    }
};

QTEST_MAIN(BuildPageTest)
#include "build_page_test.moc"
