// SPDX-License-Identifier: GPL-3.0-or-later
#include "project/build_settings.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>

#include "base/ini_file.h"
#include "project/settings_dialog_state.h"
#include "support/scripted_host.h"
#include "support/temp_folder.h"

using namespace tavrel::project;
using tavrel::base::IniFile;
using tavrel::testing::readFile;
using tavrel::testing::ScriptedHost;
using tavrel::testing::TempFolder;
using tavrel::testing::writeFile;

namespace {

// Points HOME at a fresh folder, with no XDG_CACHE_HOME, for the defaults that depend on them.
class BuildSettingsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Both old values are copied before the variables change, because the text getenv points
        // to may not survive setenv or unsetenv.
        const char* home = std::getenv("HOME");
        m_oldHome = home ? home : "";
        setenv("HOME", dir.path().c_str(), 1);
        if (const char* cache = std::getenv("XDG_CACHE_HOME")) m_oldCache = cache;
        unsetenv("XDG_CACHE_HOME");
    }
    void TearDown() override {
        setenv("HOME", m_oldHome.c_str(), 1);
        if (m_oldCache) setenv("XDG_CACHE_HOME", m_oldCache->c_str(), 1);
    }

    TempFolder dir;

private:
    std::string m_oldHome;
    // Empty means the variable was not set, which differs from being set to empty text; TearDown
    // then leaves it unset.
    std::optional<std::string> m_oldCache;
};

// The home argument has to end in a slash, since folder names are appended to it directly.
void expectDefaults(const BuildSettings& s, const std::string& home) {
    EXPECT_EQ(s.sourceType, SourceType::AudioList);
    EXPECT_EQ(s.sourceFolder, "");
    EXPECT_EQ(s.destinationType, DestinationType::Recorder);
    EXPECT_EQ(s.outputFolder, home + "mymovie/");
    // An index this large is past the end of a normal recorder list, and selectedRecorder turns it
    // into the first recorder, or -1 if there is none.
    EXPECT_EQ(s.recorderIndex, 999);
    EXPECT_EQ(s.temporaryFolder, home + ".cache/tavrel/");
    EXPECT_FALSE(s.deleteTemporaryFiles);
    EXPECT_EQ(s.tvMode, TvMode::Ntsc);
    EXPECT_EQ(s.audioFormat, AudioFormat::Lpcm);
    EXPECT_EQ(s.dvdLabel, "Audio DVD");
    EXPECT_EQ(s.jobs, 0);
    EXPECT_EQ(s.buildMode(), BuildMode::ListToRecorder);
}

}  // namespace

TEST_F(BuildSettingsTest, FirstStartGivesTheDefaults) {
    // The folder is new, so there is no option.ini and each value checked comes from the defaults.
    expectDefaults(LoadBuildSettings(dir.file("option.ini")), dir.path());
}

TEST_F(BuildSettingsTest, TemporaryFolderIsTheCacheUnlessOptionIniNamesOne) {
    // The second and third absolute paths differ only in the final slash and must give the same
    // folder: the slash is added when absent and not doubled when present.
    const struct {
        const char* cacheHome;  // nullptr: unset
        std::string expected;
    } cases[] = {
        {nullptr, dir.path() + ".cache/tavrel/"},
        {"/var/cache/me", "/var/cache/me/tavrel/"},
        {"/var/cache/me/", "/var/cache/me/tavrel/"},
        {"relative/cache", dir.path() + ".cache/tavrel/"},  // ignored, as the XDG rules say
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.cacheHome ? c.cacheHome : "unset");
        if (c.cacheHome)
            setenv("XDG_CACHE_HOME", c.cacheHome, 1);
        else
            unsetenv("XDG_CACHE_HOME");
        // The file does not exist, so the default is what comes back. It is worked out anew at
        // each load, which is why changing the variable between rounds has an effect.
        EXPECT_EQ(LoadBuildSettings(dir.file("none.ini")).temporaryFolder, c.expected);
    }
    // The last case leaves a relative path behind; clearing it brings back the state SetUp made.
    unsetenv("XDG_CACHE_HOME");
    // A folder the user saved stays what it was, the old default too.
    writeFile(dir.file("option.ini"),
              "[Destinate]\nTemporary folder=" + dir.path() + "tavreltmp/\n");
    EXPECT_EQ(LoadBuildSettings(dir.file("option.ini")).temporaryFolder, dir.path() + "tavreltmp/");
    // Reading settings makes no folder.
    EXPECT_FALSE(std::filesystem::exists(dir.path() + ".cache"));
}

TEST_F(BuildSettingsTest, BadValuesGiveTheDefaults) {
    // Bad values take two ways. Text that is no number becomes 0 and is then used as such, so an
    // unreadable recorder index gives 0 and not the default 999. A number outside the known
    // choices, such as 7 or 9 here, gives the default for that key.
    writeFile(dir.file("option.ini"),
              "[Source]\r\nSource type=abc\r\n[Destinate]\r\nDestinate type=7\r\nTV mode=\r\n"
              "Audio format=9\r\nRecorder index=x\r\nDelete temporary files=no\r\n");
    BuildSettings s = LoadBuildSettings(dir.file("option.ini"));
    EXPECT_EQ(s.sourceType, SourceType::AudioList);
    EXPECT_EQ(s.destinationType, DestinationType::Recorder);
    EXPECT_EQ(s.tvMode, TvMode::Pal);  // text that is no number reads as 0
    EXPECT_EQ(s.audioFormat, AudioFormat::Lpcm);
    EXPECT_EQ(s.recorderIndex, 0);
    EXPECT_FALSE(s.deleteTemporaryFiles);

    std::string garbage;
    // 131 is odd, so its multiples modulo 256 run through all 256 byte values before repeating.
    // The 5000 bytes therefore include zero bytes, line ends and brackets, and loading must still
    // end in the defaults.
    for (int i = 0; i < 5000; ++i) garbage += static_cast<char>((i * 131) % 256);
    writeFile(dir.file("option.ini"), garbage);
    expectDefaults(LoadBuildSettings(dir.file("option.ini")), dir.path());
}

TEST_F(BuildSettingsTest, SavedSettingsComeBackInTheirKeyOrder) {
    // The file starts with a key of another section and an old label, to show that saving merges
    // into what is there: foreign keys stay and known ones are replaced.
    writeFile(dir.file("option.ini"), "[Menu]\nBackground Index=3\n[Destinate]\nDVD label=old\n");
    BuildSettings s = defaultBuildSettings();
    // Each value set from here to the save differs from its default, so a key that is not written
    // or not read back shows up below.
    s.sourceType = SourceType::DvdFolder;
    s.sourceFolder = "/dvd/in/";
    s.destinationType = DestinationType::DvdFolder;
    s.outputFolder = "/out/";
    s.recorderIndex = 1;
    s.temporaryFolder = "/tmp/t/";
    s.deleteTemporaryFiles = true;
    s.tvMode = TvMode::Pal;
    s.audioFormat = AudioFormat::Mp2;
    s.dvdLabel = "Holiday";
    s.jobs = 3;
    s.namesFrom = NamesFrom::Files;
    s.lpcmQuality = tavrel::base::LpcmQuality::Source;
    ASSERT_TRUE(SaveBuildSettings(s, dir.file("option.ini")));

    // Reads the file directly, so that a mistake made alike in saving and loading cannot cancel
    // itself out.
    IniFile file(dir.file("option.ini"));
    EXPECT_EQ(file.readString("Menu", "Background Index"), "3");  // the menu's keys stay
    EXPECT_EQ(file.keyNames("Source"), (std::vector<std::string>{"Source type", "Source folder"}));
    // DVD label comes first because it was already in the file and keeps its place; the other keys
    // are appended in the order they are saved.
    EXPECT_EQ(file.keyNames("Destinate"),
              (std::vector<std::string>{"DVD label", "Destinate type", "Destinate folder",
                                        "Recorder index", "Temporary folder",
                                        "Delete temporary files", "TV mode", "Audio format", "Jobs",
                                        "Image file", "Names from", "LPCM quality"}));
    // Choices are stored as numbers, and the checks below pin them: 1 for Source quality, 1 for
    // names from files, 0 for PAL, 2 for MP2. Renumbering one of these enums would change the
    // meaning of files users already have.
    EXPECT_EQ(file.readString("Destinate", "LPCM quality"), "1");
    EXPECT_EQ(file.readString("Destinate", "Jobs"), "3");
    EXPECT_EQ(file.readString("Destinate", "Names from"), "1");
    EXPECT_EQ(LoadBuildSettings(dir.file("option.ini")).namesFrom, NamesFrom::Files);
    EXPECT_EQ(file.readString("Destinate", "TV mode"), "0");
    EXPECT_EQ(file.readString("Destinate", "Audio format"), "2");
    EXPECT_EQ(file.readString("Destinate", "Delete temporary files"), "1");

    BuildSettings back = LoadBuildSettings(dir.file("option.ini"));
    EXPECT_EQ(back.sourceType, SourceType::DvdFolder);
    EXPECT_EQ(back.sourceFolder, "/dvd/in/");
    EXPECT_EQ(back.destinationType, DestinationType::DvdFolder);
    EXPECT_EQ(back.outputFolder, "/out/");
    EXPECT_EQ(back.recorderIndex, 1);
    EXPECT_EQ(back.temporaryFolder, "/tmp/t/");
    EXPECT_TRUE(back.deleteTemporaryFiles);
    EXPECT_EQ(back.tvMode, TvMode::Pal);
    EXPECT_EQ(back.audioFormat, AudioFormat::Mp2);
    EXPECT_EQ(back.dvdLabel, "Holiday");
    EXPECT_EQ(back.jobs, 3);
    EXPECT_EQ(back.lpcmQuality, tavrel::base::LpcmQuality::Source);
    // The build mode has no key of its own; it follows from the two types that were loaded.
    EXPECT_EQ(back.buildMode(), BuildMode::FolderToFolder);

    // The image file needs its own round, as the destination type can hold just one choice at a
    // time.
    s.destinationType = DestinationType::ImageFile;
    s.imageFile = "/out/Holiday.iso";
    ASSERT_TRUE(SaveBuildSettings(s, dir.file("option.ini")));
    EXPECT_EQ(IniFile(dir.file("option.ini")).readString("Destinate", "Destinate type"), "2");
    back = LoadBuildSettings(dir.file("option.ini"));
    EXPECT_EQ(back.destinationType, DestinationType::ImageFile);
    EXPECT_EQ(back.imageFile, "/out/Holiday.iso");

    std::string error;
    // Saving does not create the folder: it returns false and puts the path into the error text.
    EXPECT_FALSE(SaveBuildSettings(s, dir.file("none/option.ini"), &error));
    EXPECT_NE(error.find("none/option.ini"), std::string::npos);
}

TEST_F(BuildSettingsTest, FreshFileHasTheKeysInTableOrder) {
    ASSERT_TRUE(SaveBuildSettings(defaultBuildSettings(), dir.file("option.ini")));
    // Comparing the whole text also pins the line ends, the lack of blank lines between sections
    // and the keys written with empty values. In a new file DVD label stands after Audio format,
    // unlike in the test above, where it was there first.
    EXPECT_EQ(readFile(dir.file("option.ini")),
              "[Source]\nSource type=0\nSource folder=\n[Destinate]\nDestinate type=0\n"
              "Destinate folder=" +
                  dir.path() +
                  "mymovie/\nRecorder index=999\n"
                  "Temporary folder=" +
                  dir.path() +
                  ".cache/tavrel/\nDelete temporary files=0\n"
                  "TV mode=1\nAudio format=0\nDVD label=Audio DVD\nJobs=0\nImage file=\n"
                  "Names from=0\nLPCM quality=0\n");
}

TEST(BuildMode, FollowsSourceAndDestination) {
    struct Case {
        SourceType source;
        DestinationType destination;
        BuildMode mode;
    };
    // The list covers all six pairs of two sources and three destinations, so a new type on either
    // side needs new cases here.
    for (const Case& c :
         {Case{SourceType::DvdFolder, DestinationType::Recorder, BuildMode::FolderToRecorder},
          Case{SourceType::AudioList, DestinationType::DvdFolder, BuildMode::ListToFolder},
          Case{SourceType::AudioList, DestinationType::Recorder, BuildMode::ListToRecorder},
          Case{SourceType::DvdFolder, DestinationType::DvdFolder, BuildMode::FolderToFolder},
          // The image file takes the recorder's place.
          Case{SourceType::DvdFolder, DestinationType::ImageFile, BuildMode::FolderToRecorder},
          Case{SourceType::AudioList, DestinationType::ImageFile, BuildMode::ListToRecorder}}) {
        BuildSettings s;
        s.sourceType = c.source;
        s.destinationType = c.destination;
        EXPECT_EQ(s.buildMode(), c.mode);
    }
}

TEST(SelectedRecorder, IndexPastTheEndSelectsTheFirst) {
    struct Case {
        int stored, count, selected;
    };
    // With two recorders the valid indexes are 0 and 1, so 2 is the first one past the end and
    // falls back to 0, as the negative index does. With no recorders there is nothing to fall back
    // to and the result is -1.
    for (const Case& c : {Case{999, 2, 0}, Case{1, 2, 1}, Case{2, 2, 0}, Case{-3, 2, 0},
                          Case{0, 0, -1}, Case{999, 0, -1}}) {
        EXPECT_EQ(selectedRecorder(c.stored, c.count), c.selected) << c.stored << "/" << c.count;
    }
}

TEST(VersionFile, ReadsAtMostFourteenCharacters) {
    TempFolder dir;
    // Without a file the version falls back to a fixed text and is not empty.
    EXPECT_EQ(ReadVersion(dir.file("version.ini")), "1.0.0");
    writeFile(dir.file("version.ini"), "[General]\r\nVersion=2.10.3-beta-build-77\r\n");
    // The cut is by length and ignores the parts of the version: 2.10.3 has 6 characters, -beta
    // brings it to 11, and -bu fills the 14.
    EXPECT_EQ(ReadVersion(dir.file("version.ini")), "2.10.3-beta-bu");
    EXPECT_FALSE(ReadVersion().empty());  // the one installed with the program
}

TEST(LinkFile, ReportsAMissingFileOrKey) {
    TempFolder dir;
    ScriptedHost host;
    std::string path = dir.file("link.ini");
    EXPECT_FALSE(ReadLink("Home page", host, path));
    // Support is present but empty, and Windows media format is absent. Both must fail in the same
    // way, with the message about an incorrect file.
    writeFile(path, "[Link]\nHome page=https://example.org/\nSupport=\n");
    EXPECT_EQ(ReadLink("Home page", host, path), "https://example.org/");
    EXPECT_FALSE(ReadLink("Support", host, path));
    EXPECT_FALSE(ReadLink("Windows media format", host, path));
    // One message for each of the three failed reads and none for the successful one. The check is
    // fatal because the lines below index the messages.
    ASSERT_EQ(host.messages.size(), 3u);
    EXPECT_EQ(host.messages[0].text, "Could not find file " + path + "!");
    EXPECT_EQ(host.messages[1].text, "File " + path + " is incorrect!");
    EXPECT_EQ(host.messages[2].text, "File " + path + " is incorrect!");

    // The installed link.ini: Home page and Support stay empty until Tavrel has a web page
    // (the program hides their links then).
    ScriptedHost installed;
    EXPECT_TRUE(ReadLink("Windows media format", installed));
}

TEST(SettingsDialogState, CancelPutsBackAndOkRecomputes) {
    ScriptedHost host;
    AudioList list(host);
    // The lambda stands in for measuring the song: it reports 60 seconds for whatever path it is
    // given, which makes the sector counts below predictable.
    list.AddSongs({"/m/a.mp3"}, [](const std::string&) { return std::optional<double>(60.0); });
    ASSERT_EQ(list.usedSpace().sectors, 6506);
    BuildSettings settings;

    // The mode decides whether temporary files can be deleted: the check box is off for a build
    // into a folder and on for one to the recorder.
    SettingsDialogState cancelled(settings, &list, BuildMode::ListToFolder);
    EXPECT_TRUE(cancelled.radioChecked(AudioFormat::Lpcm));
    EXPECT_FALSE(cancelled.deleteEnabled());
    cancelled.clickRadio(AudioFormat::Ac3);
    EXPECT_TRUE(cancelled.radioChecked(AudioFormat::Ac3));
    EXPECT_FALSE(cancelled.radioChecked(AudioFormat::Lpcm));
    cancelled.cancel();
    EXPECT_EQ(settings.audioFormat, AudioFormat::Lpcm);
    // The list has its own audio format beside the one in the settings, so both must be back at
    // LPCM after cancelling.
    EXPECT_EQ(list.audioFormat(), AudioFormat::Lpcm);
    EXPECT_EQ(list.usedSpace().sectors, 6506);

    SettingsDialogState accepted(settings, &list, BuildMode::ListToRecorder);
    EXPECT_TRUE(accepted.deleteEnabled());
    accepted.clickDeleteCheckBox();
    EXPECT_TRUE(accepted.deleteChecked());
    accepted.clickRadio(AudioFormat::Ac3);
    EXPECT_EQ(list.usedSpace().sectors, 6506);  // not before OK
    accepted.ok();
    EXPECT_EQ(settings.audioFormat, AudioFormat::Ac3);
    EXPECT_TRUE(settings.deleteTemporaryFiles);
    // The song takes 780 sectors as AC-3, and the other four terms add 206, which makes 986. The
    // LPCM total of 6506 holds the same 206 and 6300 for the song.
    EXPECT_EQ(list.usedSpace().sectors, 780 + 113 + 24 + 31 + 38);

    // Starts from the accepted values, so cancelling must return to AC-3 and deletion switched on,
    // not to the program's defaults.
    SettingsDialogState back(settings, &list, BuildMode::ListToRecorder);
    back.clickDeleteCheckBox();
    back.clickRadio(AudioFormat::Mp2);
    back.cancel();
    EXPECT_TRUE(settings.deleteTemporaryFiles);
    EXPECT_EQ(settings.audioFormat, AudioFormat::Ac3);
}

TEST(SettingsDialogState, LpcmQualityIsChosenForLpcmOnlyAndStandardCountsAgain) {
    ScriptedHost host;
    AudioList list(host);
    list.AddSongs({"/m/a.mp3"}, [](const std::string&) { return std::optional<double>(60.0); });
    BuildSettings settings;
    settings.audioFormat = AudioFormat::Ac3;

    SettingsDialogState state(settings, &list, BuildMode::ListToFolder);
    EXPECT_FALSE(state.qualityEnabled());
    // With AC-3 chosen the quality buttons are disabled, and a click on one must leave the choice
    // as it was.
    state.clickQualityRadio(tavrel::base::LpcmQuality::Source);
    EXPECT_TRUE(state.qualityChecked(tavrel::base::LpcmQuality::Standard));
    state.clickRadio(AudioFormat::Lpcm);
    EXPECT_TRUE(state.qualityEnabled());
    // The same click counts now that LPCM is chosen, so the cancel that follows has a real change
    // to take back.
    state.clickQualityRadio(tavrel::base::LpcmQuality::Source);
    state.cancel();
    EXPECT_EQ(settings.lpcmQuality, tavrel::base::LpcmQuality::Standard);

    // A build found 96 kHz 24-bit songs; back to standard, the estimate counts 48 kHz 16-bit.
    settings.audioFormat = AudioFormat::Lpcm;
    settings.lpcmQuality = tavrel::base::LpcmQuality::Source;
    list.setAudioFormat(AudioFormat::Lpcm);
    list.setLpcmShape({96000, 24});
    list.UpdateUsedSpace();
    // Twice the sample rate and one and a half times the bits make three times the data: 6300 * 3
    // = 18900 sectors for the song, while the 206 others stay the same.
    ASSERT_EQ(list.usedSpace().sectors, 18900 + 113 + 24 + 31 + 38);
    SettingsDialogState standard(settings, &list, BuildMode::ListToFolder);
    standard.clickQualityRadio(tavrel::base::LpcmQuality::Standard);
    // Accepting standard quality must also drop the 96 kHz shape from the list; otherwise the
    // estimate would stay at 19106 sectors instead of going back to 6300 + 206 = 6506.
    standard.ok();
    EXPECT_EQ(settings.lpcmQuality, tavrel::base::LpcmQuality::Standard);
    EXPECT_EQ(list.usedSpace().sectors, 6506);
}
