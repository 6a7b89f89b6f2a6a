// The build page as a user meets it: which fields the radios enable, what "Select..." puts in
// a field, the Settings dialog's OK and Cancel, and what closing the window leaves in
// option.ini. Builds themselves: build_program_test.cpp.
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
#include "app/main_window.h"
#include "app/settings_dialog.h"
#include "gui_fixtures.h"
#include "support/scripted_host.h"

using tavrel::app::BuildPage;
using tavrel::app::MainWindow;
using tavrel::app::SettingsDialog;
using tavrel::project::AudioFormat;
using tavrel::project::EntryRecord;
using namespace tavrel::testing;

namespace {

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
        MainWindow window{host, dialogs, player};
        BuildPage& page = *window.buildPage();
        tavrel::project::AudioList& list = window.audioListPage()->list();

        Fixture() {
            window.show();
            window.showPage(2);
        }
    };

    void removeOptionIni() { QFile::remove(m_config.filePath("option.ini")); }

private slots:
    void initTestCase() { qputenv("TAVREL_CONFIG_DIR", m_config.path().toUtf8()); }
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
            bool sourceFolder, recorders, outputFolder;
        };
        const Case cases[] = {
            {f.page.sourceListRadio(), f.page.recorderRadio(), false, true, false},
            {f.page.sourceListRadio(), f.page.outputFolderRadio(), false, false, true},
            {f.page.sourceFolderRadio(), f.page.recorderRadio(), true, true, false},
            {f.page.sourceFolderRadio(), f.page.outputFolderRadio(), true, false, true},
        };
        for (const Case& c : cases) {
            c.source->click();
            c.destination->click();
            QCOMPARE(f.page.sourceFolderField()->isEnabled(), c.sourceFolder);
            QCOMPARE(f.page.sourceSelectButton()->isEnabled(), c.sourceFolder);
            QCOMPARE(f.page.recorderBox()->isEnabled(), c.recorders);
            QCOMPARE(f.page.outputFolderField()->isEnabled(), c.outputFolder);
            QCOMPARE(f.page.outputSelectButton()->isEnabled(), c.outputFolder);
            // The temporary folder serves every build that makes a disc.
            QVERIFY(f.page.temporaryFolderField()->isEnabled());
        }
    }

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
        QVERIFY(f.host.captions.empty());
    }

    void anOutputFolderThatCannotBeMadeIsNamedAndNothingStarts() {
        Fixture f;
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
        QVERIFY2(
            f.host.messages[0].text.find((blocker + "/dvd/").toStdString()) != std::string::npos,
            f.host.messages[0].text.c_str());
        QVERIFY(f.host.captions.empty());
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
        f.page.askFolder = [&](const QString& title, const QString&) {
            titles << title;
            return answer;
        };
        struct Case {
            QPushButton* button;
            QLineEdit* field;
            QString chosen, expected;
        };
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
        QCOMPARE(titles, (QStringList{"Select source DVD-video folder", "Select output folder",
                                      "Select a temporary folder", "Select a temporary folder"}));
    }

    void settingsCancelPutsBackAndOkRecountsOnlyAChangedFormat() {
        Fixture f;
        tavrel::project::Node* album = f.list.appendAlbum("Album 1 - A");
        f.list.appendSong(album, EntryRecord::song("a", "/m/a.mp3", "01:00:00", 3600));
        f.list.UpdateUsedSpace();
        const long long lpcmSectors = f.list.usedSpace().sectors;
        UsedSpaceCounter counter;
        f.list.addListener(&counter);

        // What the dialog does is played out on it while it is up.
        std::function<void(SettingsDialog&)> play;
        bool deleteEnabled = true;
        f.page.runDialog = [&](QDialog& dialog) {
            auto& settings = static_cast<SettingsDialog&>(dialog);
            deleteEnabled = settings.deleteCheckBox()->isEnabled();
            play(settings);
        };
        auto openWith = [&](std::function<void(SettingsDialog&)> steps) {
            play = std::move(steps);
            f.page.settingButton()->click();
        };
        openWith([](SettingsDialog& d) {
            QVERIFY(d.formatRadio(AudioFormat::Lpcm)->isChecked());
            d.formatRadio(AudioFormat::Ac3)->click();
            QVERIFY(!d.formatRadio(AudioFormat::Lpcm)->isChecked());
            d.deleteCheckBox()->click();
            d.reject();
        });
        // Build mode 2 (audio list to recorder): the check box counts.
        QVERIFY(deleteEnabled);
        QCOMPARE(f.list.audioFormat(), AudioFormat::Lpcm);
        QCOMPARE(counter.updates, 0);
        QCOMPARE(f.list.usedSpace().sectors, lpcmSectors);

        openWith([](SettingsDialog& d) {
            QVERIFY(!d.deleteCheckBox()->isChecked());  // Cancel put it back as well
            d.deleteCheckBox()->click();
            d.accept();
        });
        QCOMPARE(counter.updates, 0);  // the format stayed

        openWith([](SettingsDialog& d) {
            QVERIFY(d.deleteCheckBox()->isChecked());
            d.formatRadio(AudioFormat::Ac3)->click();
            d.accept();
        });
        QCOMPARE(counter.updates, 1);
        QCOMPARE(f.list.audioFormat(), AudioFormat::Ac3);
        QVERIFY(f.list.usedSpace().sectors < lpcmSectors);

        // Audio list to folder: the box is shown but cannot be changed.
        f.page.outputFolderRadio()->click();
        openWith([](SettingsDialog& d) {
            d.deleteCheckBox()->click();
            QVERIFY(d.deleteCheckBox()->isChecked());
            d.accept();
        });
        QVERIFY(!deleteEnabled);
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
        QFile file(m_config.filePath("option.ini"));
        QVERIFY(file.open(QIODevice::ReadOnly));
        QStringList lines;
        bool ours = false;
        for (const QByteArray& raw : file.readAll().split('\n')) {
            const QString line = QString::fromUtf8(raw).trimmed();
            if (line.startsWith('[')) ours = line == "[Source]" || line == "[Destinate]";
            if (ours && !line.isEmpty()) lines << line;
        }
        QCOMPARE(lines, (QStringList{"[Source]", "Source type=1", "Source folder=/media/old disc/",
                                     "[Destinate]", "Destinate type=1",
                                     "Destinate folder=/srv/dvd/", "Recorder index=999",
                                     "Temporary folder=/scratch/t/", "Delete temporary files=0",
                                     "TV mode=0", "Audio format=2", "DVD label=Summer 2026",
                                     "Jobs=0"}));

        Fixture again;
        QVERIFY(again.page.sourceFolderRadio()->isChecked());
        QVERIFY(again.page.outputFolderRadio()->isChecked());
        QVERIFY(again.page.palRadio()->isChecked());
        QVERIFY(again.page.sourceFolderField()->isEnabled());
        QVERIFY(!again.page.recorderBox()->isEnabled());
        QCOMPARE(again.page.outputFolderField()->text(), QString("/srv/dvd/"));
        QCOMPARE(again.page.temporaryFolderField()->text(), QString("/scratch/t/"));
        QCOMPARE(again.page.labelField()->text(), QString("Summer 2026"));
        QCOMPARE(again.list.audioFormat(), AudioFormat::Mp2);
    }
};

QTEST_MAIN(BuildPageTest)
#include "build_page_test.moc"
