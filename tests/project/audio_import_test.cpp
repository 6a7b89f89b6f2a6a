// SPDX-License-Identifier: GPL-3.0-or-later
#include "project/audio_import.h"

#include <gtest/gtest.h>

#include <set>
#include <string_view>

#include "support/scripted_host.h"
#include "support/temp_folder.h"

using namespace tavrel::project;
using tavrel::base::MessageIcon;
using tavrel::testing::ScriptedHost;

namespace {

// Names ending in ".txt" are of a format the program does not read.
bool knownName(std::string_view name) { return !name.ends_with(".txt"); }

// Files in readable are 30 s long; every other file has no play length.
ProbeFunction lengths(std::set<std::string> readable) {
    // The set is copied into the lambda, so a probe can be kept in a variable and used for several
    // imports after the argument is gone.
    return [readable](const std::string& path) -> std::optional<double> {
        if (readable.count(path)) return 30.0;
        return std::nullopt;
    };
}

}  // namespace

// No dot is needed before the ending, so "wma" alone and "xasf" both match. Letter case counts:
// all lower or all upper case matches, but "b.WmA" does not. Names shorter than three characters,
// the empty one included, must give false.
TEST(AudioImport, WindowsMediaIsTheExactLastThreeCharacters) {
    struct Case {
        const char* path;
        bool windowsMedia;
    };
    for (const Case& c :
         {Case{"/a/b.wma", true}, Case{"/a/b.WMA", true}, Case{"b.wmv", true}, Case{"b.WMV", true},
          Case{"b.asf", true}, Case{"b.ASF", true}, Case{"b.WmA", false}, Case{"b.mp3", false},
          Case{"wma", true}, Case{"xasf", true}, Case{"ma", false}, Case{"", false}}) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(isWindowsMediaPath(c.path), c.windowsMedia);
    }
}

// Six paths go in and two can be read, so the result is 4: the count covers plain errors, the
// Windows-media notice and the unsupported format alike.
TEST(AudioImport, UnreadableFilesAreReportedOneByOneAndSkipped) {
    ScriptedHost host;
    AudioList list(host);
    std::vector<std::string> notices;
    const int reported =
        AddAudioFiles(list,
                      {"/m/a.mp3", "/m/bad.mp3", "/m/bad.wma", "/m/bad.WmA", "/m/notes.txt",
                       "/m/c.ogg"},
                      lengths({"/m/a.mp3", "/m/c.ogg"}), knownName, host,
                      [&](const std::string& path) { notices.push_back(path); });
    EXPECT_EQ(reported, 4);
    // A .wma gets the notice, not the error; a .WmA is no Windows-media name.
    EXPECT_EQ(notices, std::vector<std::string>{"/m/bad.wma"});
    // Four files are reported but there are three messages, because the .wma went to the callback.
    // The messages keep the order of the paths. The assertion stops the test before the indexing
    // below could run past the end.
    ASSERT_EQ(host.messages.size(), 3u);
    EXPECT_EQ(host.messages[0].text,
              "Fail to open file /m/bad.mp3,\ncould not add it to audio list.");
    EXPECT_EQ(host.messages[0].caption, "Error");
    EXPECT_EQ(host.messages[0].icon, MessageIcon::Warning);
    EXPECT_EQ(host.messages[1].text,
              "Fail to open file /m/bad.WmA,\ncould not add it to audio list.");
    EXPECT_EQ(host.messages[2].text,
              "/m/notes.txt: unsupported format, could not add it to audio list.");
    // The first and last paths are the readable ones. Both must land in the same album, which
    // shows that the failures between them neither end the import nor start a new album.
    ASSERT_EQ(list.albumCount(), 1);
    const Node* album = list.disc()->child(0);
    ASSERT_EQ(album->childCount(), 2);
    EXPECT_EQ(album->child(0)->record().title, "a");
    EXPECT_EQ(album->child(1)->record().title, "c");
    // The label is worked out again from the sector count, so this checks that the two agree
    // without tying the test to one figure.
    EXPECT_EQ(list.usedSpace().label, usedSpaceFor(list.usedSpace().sectors).label);
    EXPECT_GT(list.usedSpace().sectors, 0);
}

// The callback argument is left out here, so the notice has to reach the host as a message holding
// both the path and the explanation.
TEST(AudioImport, WithoutANoticeDialogTheNoticeIsAMessage) {
    ScriptedHost host;
    AudioList list(host);
    AddAudioFiles(list, {"/m/song.asf"}, lengths({}), knownName, host);
    ASSERT_EQ(host.messages.size(), 1u);
    EXPECT_EQ(host.messages[0].caption, kWindowsMediaCaption);
    EXPECT_NE(host.messages[0].text.find("/m/song.asf"), std::string::npos);
    EXPECT_NE(host.messages[0].text.find(kWindowsMediaNeeds), std::string::npos);
}

namespace {

// The list is built from the host, so the host must be declared before it. Lengths come from the
// probe passed to each import, which is why the audio file can hold a single byte.
class CueImport : public ::testing::Test {
protected:
    tavrel::testing::TempFolder dir;
    ScriptedHost host;
    AudioList list{host};

    std::string sheet(const std::string& text) {
        tavrel::testing::writeFile(dir.file("whole.flac"), "x");
        tavrel::testing::writeFile(dir.file("a.cue"), text);
        return dir.file("a.cue");
    }
};

// Ranges count frames, 75 to the second. The second track starts at 10 * 75 + 30 = 780, so the
// first lasts 780 / 75 = 10.4 s. The second runs to the end of the 30 s file, frame 2250, and
// lasts (2250 - 780) / 75 = 19.6 s.
TEST_F(CueImport, TracksBecomeSongsOfTheirPartsOfTheFile) {
    const std::string path = sheet(
        "PERFORMER Band\nTITLE \"Live\"\nFILE whole.flac WAVE\nTRACK 01 AUDIO\n"
        "TITLE \"Intro\"\nINDEX 01 00:00:00\nTRACK 02 AUDIO\nINDEX 01 00:10:30\n");
    EXPECT_EQ(AddAudioFiles(list, {path}, lengths({dir.file("whole.flac")}), knownName, host), 0);
    const Node* album = list.disc()->child(0);
    EXPECT_EQ(album->record().title, "Album 1 - Band - Live");
    ASSERT_EQ(album->childCount(), 2);
    const EntryRecord& intro = album->child(0)->record();
    EXPECT_EQ(intro.title, "Intro");
    EXPECT_EQ(intro.path(), dir.file("whole.flac"));
    EXPECT_EQ(intro.range, (SongRange{0, 780}));
    EXPECT_DOUBLE_EQ(intro.duration, 10.4);
    const EntryRecord& second = album->child(1)->record();
    // This track has no TITLE line, so its title is made from its number.
    EXPECT_EQ(second.title, "Track 02");
    EXPECT_EQ(second.range, (SongRange{780, 30 * 75}));
    EXPECT_DOUBLE_EQ(second.duration, 19.6);
    EXPECT_TRUE(host.messages.empty());
}

// Importing the same sheet again is no error and does not add to the first album: the repeat gets
// its own album with the next number.
TEST_F(CueImport, EverySheetIsAnAlbumOfItsOwn) {
    const std::string path = sheet(
        "PERFORMER Band\nTITLE \"Live\"\nFILE whole.flac WAVE\nTRACK 01 AUDIO\nINDEX 01 00:00:00\n");
    const auto length = lengths({dir.file("whole.flac")});
    ASSERT_EQ(AddAudioFiles(list, {path}, length, knownName, host), 0);
    ASSERT_EQ(AddAudioFiles(list, {path}, length, knownName, host), 0);
    ASSERT_EQ(list.disc()->childCount(), 2);
    for (int a = 0; a < 2; ++a) {
        SCOPED_TRACE(a);
        EXPECT_EQ(list.disc()->child(a)->record().title,
                  "Album " + std::to_string(a + 1) + " - Band - Live");
        EXPECT_EQ(list.disc()->child(a)->childCount(), 1);
    }
    // An empty album, just added, takes the sheet itself.
    list.AddAlbum();
    ASSERT_EQ(AddAudioFiles(list, {path}, length, knownName, host), 0);
    EXPECT_EQ(list.disc()->childCount(), 3);
    EXPECT_EQ(list.disc()->child(2)->childCount(), 1);
}

TEST_F(CueImport, AWrongSheetAddsNothingAndNamesItsLine) {
    list.AddAlbum();
    const std::string path = sheet(
        "FILE whole.flac WAVE\nTRACK 01 AUDIO\nINDEX 01 00:00:00\nTRACK 02 AUDIO\n"
        "INDEX 01 00:31:00\n");
    EXPECT_EQ(AddAudioFiles(list, {path}, lengths({dir.file("whole.flac")}), knownName, host), 1);
    EXPECT_EQ(list.disc()->child(0)->childCount(), 0);
    ASSERT_EQ(host.messages.size(), 1u);
    EXPECT_EQ(host.messages[0].text,
              path + " line 4: track 2 starts at or past the end of whole.flac");
}

}  // namespace
