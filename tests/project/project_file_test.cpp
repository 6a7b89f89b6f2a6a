// SPDX-License-Identifier: GPL-3.0-or-later
#include "project/project_file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "base/ini_file.h"
#include "support/scripted_host.h"
#include "support/temp_folder.h"

using namespace tavrel::project;
using tavrel::testing::readFile;
using tavrel::testing::ScriptedHost;
using tavrel::testing::TempFolder;
using tavrel::testing::writeFile;

namespace {

// Saves song lists as project files, opens them again and checks both the file text and the
// rebuilt tree. A project is an INI file whose key 0 is the disc, n an album and n-m a song of it;
// the same song key links its title, path, play time, duration and optional range across sections.
// Tests fill the fixture's list or write a file by hand, call SaveProject or OpenProject, then
// look at the file, the rows, the OpenReport and the messages the scripted host collected. Opening
// replaces what the list held before.
class ProjectFileTest : public ::testing::Test {
protected:
    TempFolder dir;
    ScriptedHost host;
    // Built from host, so it must stay declared after it.
    AudioList list{host};

    // A real file for every song: reading keeps only songs whose file exists.
    std::string song(const std::string& name) {
        std::string path = dir.file(name);
        // Asking twice for the same name gives the same path and leaves the file as it is.
        if (!std::filesystem::exists(path)) writeFile(path, "x");
        return path;
    }
    // Both the play time text and the duration come from seconds, so they agree: 215.64 gives
    // "00:03:35", with the fraction dropped, beside 215.64 itself.
    void addSong(Node* album, const std::string& title, const std::string& path, double seconds) {
        list.appendSong(album, EntryRecord::song(title, path, formatPlayTime(seconds), seconds));
    }
    // Titles in row order: the disc, then each album followed by its songs.
    std::vector<std::string> titles() const {
        std::vector<std::string> result;
        for (int r = 0; r < list.tree().rowCount(); ++r)
            result.push_back(list.tree().nodeAt(r)->record().title);
        return result;
    }
};

}  // namespace

TEST(ProjectFileName, AppendsTheExtensionUnlessPresent) {
    struct Case {
        const char* chosen;
        const char* saved;
    };
    // Just ".prj" and ".PRJ" count as present. Mixed case such as "a.Prj" gets a second extension,
    // and so does a name that ends in "prj" without the dot.
    for (const Case& c : {Case{"myproject", "myproject.prj"}, Case{"a.prj", "a.prj"},
                          Case{"A.PRJ", "A.PRJ"}, Case{"a.Prj", "a.Prj.prj"},
                          Case{"/x/prj", "/x/prj.prj"}, Case{"b.prj.txt", "b.prj.txt.prj"}}) {
        EXPECT_EQ(withProjectExtension(c.chosen), c.saved) << c.chosen;
    }
}

TEST_F(ProjectFileTest, WritesSectionsAndKeysInListOrder) {
    list.appendDisc("My disc");
    Node* a1 = list.appendAlbum("Album 1 - Jazz");
    addSong(a1, "Blue", "/m/blue.mp3", 215.64);
    addSong(a1, "Green", "/m/green.mp3", 60);
    // An album without songs still takes its number, so the next one is written as 3 and its song
    // as 3-1.
    list.appendAlbum("Album 2 - Empty");
    Node* a3 = list.appendAlbum("Album 3 - Live");
    addSong(a3, "Red", "/m/red.wav", 3725.5);
    ASSERT_TRUE(SaveProject(list, dir.file("p.prj"), host));
    EXPECT_EQ(readFile(dir.file("p.prj")),
              "[Title]\n0=My disc\n1=Album 1 - Jazz\n1-1=Blue\n1-2=Green\n2=Album 2 - Empty\n"
              "3=Album 3 - Live\n3-1=Red\n"
              "[Path]\n1-1=/m/blue.mp3\n1-2=/m/green.mp3\n3-1=/m/red.wav\n"
              "[Time]\n1-1=00:03:35\n1-2=00:01:00\n3-1=01:02:05\n"
              "[Duration]\n1-1=215.640000\n1-2=60.000000\n3-1=3725.500000\n");
    // A lower bound, so saving may dispatch more often without breaking the test.
    EXPECT_GE(host.dispatches, 3);
}

// Saving an empty list reports success but touches no file: a new one is not created and an old
// one keeps its content.
TEST_F(ProjectFileTest, EmptyListWritesNothing) {
    ASSERT_TRUE(SaveProject(list, dir.file("new.prj"), host));
    EXPECT_FALSE(std::filesystem::exists(dir.file("new.prj")));
    writeFile(dir.file("old.prj"), "[Title]\n0=Old\n");
    ASSERT_TRUE(SaveProject(list, dir.file("old.prj"), host));
    EXPECT_EQ(readFile(dir.file("old.prj")), "[Title]\n0=Old\n");
}

TEST_F(ProjectFileTest, SavingOverAProjectDropsKeysTheListNoLongerHas) {
    // The old file has more albums, a song and an unknown section. None of it may survive, since
    // the save replaces the whole file instead of merging keys into it. Sections without keys are
    // left out too.
    writeFile(dir.file("p.prj"),
              "[Title]\n0=Old\n1=Album 1 - Old\n1-1=gone\n2=Album 2 - x\n"
              "[Path]\n1-1=/gone.mp3\n[Extra]\nk=v\n");
    list.appendDisc("New");
    list.appendAlbum("Album 1 - New");
    ASSERT_TRUE(SaveProject(list, dir.file("p.prj"), host));
    EXPECT_EQ(readFile(dir.file("p.prj")), "[Title]\n0=New\n1=Album 1 - New\n");
    // Nothing is left behind beside it.
    int entries = 0;
    for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(dir.path()))
        ++entries;
    EXPECT_EQ(entries, 1);
}

TEST_F(ProjectFileTest, SaveFailureIsShown) {
    list.appendDisc("D");
    // The parent folders do not exist, so the file cannot be created. The user must get one
    // message, and it must name the path.
    EXPECT_FALSE(SaveProject(list, dir.file("no/such/folder/p.prj"), host));
    ASSERT_EQ(host.messages.size(), 1u);
    EXPECT_NE(host.messages[0].text.find("no/such/folder/p.prj"), std::string::npos);
    EXPECT_EQ(host.messages[0].caption, "Error");
}

TEST_F(ProjectFileTest, RoundTripKeepsTheList) {
    list.appendDisc("Disc");
    Node* a1 = list.appendAlbum("Album 1 - One");
    addSong(a1, "a", song("a.mp3"), 1.5);
    // Written raw, the line break would split this title over two lines of the INI file.
    addSong(a1, "Line\nbreak [Path]", song("b.mp3"), 2);
    Node* a2 = list.appendAlbum("Album 2 - Two");
    // A duration of zero is valid and must not make the song count as one without a duration.
    addSong(a2, "c", song("c.mp3"), 0);
    ASSERT_TRUE(SaveProject(list, dir.file("r.prj"), host));

    // A second host and list make sure that nothing but the file carries the data over.
    ScriptedHost host2;
    AudioList opened(host2);
    OpenReport report = OpenProject(opened, dir.file("r.prj"), host2);
    EXPECT_TRUE(report.skipped.empty());
    EXPECT_EQ(report.albums, 2);
    EXPECT_EQ(report.songs, 3);
    ASSERT_EQ(opened.tree().rowCount(), 6);
    for (int r = 0; r < 6; ++r) {
        SCOPED_TRACE(r);
        const EntryRecord& want = list.tree().nodeAt(r)->record();
        const EntryRecord& got = opened.tree().nodeAt(r)->record();
        EXPECT_EQ(got.kind, want.kind);
        // A line break cannot live in a line of the file; it comes back as a blank.
        std::string title = want.title;
        std::replace(title.begin(), title.end(), '\n', ' ');
        EXPECT_EQ(got.title, title);
        EXPECT_EQ(got.path(), want.path());
        EXPECT_EQ(got.playTime(), want.playTime());
        EXPECT_DOUBLE_EQ(got.duration, want.duration);
    }
    EXPECT_EQ(opened.selectedNode(), opened.disc()->child(1)->child(0));  // the last entry
    // Only the saved list needs this call; OpenProject has already brought the used space of the
    // opened one up to date.
    list.UpdateUsedSpace();
    EXPECT_EQ(opened.usedSpace().sectors, list.usedSpace().sectors);
}

TEST_F(ProjectFileTest, OpeningLeavesOutSongsItCannotUse) {
    std::string a = song("a.mp3"), c = song("c.mp3"), e = song("e.mp3");
    // Album 1 has one song for each outcome: 1-1 and 1-3 are complete, 1-2 names a file that was
    // never created, 1-4 has no [Time] and 1-5 no [Duration]. Numbering then breaks off: 1-6, 2-1
    // and album 3 are missing, so 1-7, 2-2 and album 4 are never reached even though 1-7 is
    // complete.
    writeFile(dir.file("p.prj"),
              "[Title]\r\n0=Disc\r\n1=Album 7 - Kept as stored\r\n1-1=A\r\n1-2=B\r\n1-3=C\r\n"
              "1-4=D\r\n1-5=E\r\n1-7=after a gap\r\n2=Album 2 - Second\r\n2-2=no first song\r\n"
              "4=after an album gap\r\n"
              "[Path]\r\n1-1=" +
                  a + "\r\n1-2=" + dir.file("deleted.mp3") + "\r\n1-3=" + c + "\r\n1-4=" + e +
                  "\r\n1-5=" + e + "\r\n1-7=" + a + "\r\n2-2=" + a +
                  "\r\n"
                  "[Time]\r\n1-1=00:03:35\r\n1-2=00:00:01\r\n1-3=12:34:56\r\n1-5=00:00:01\r\n"
                  "1-7=00:00:01\r\n2-2=00:00:01\r\n"
                  "[Duration]\r\n1-1=215.640000\r\n1-2=1\r\n1-3=7\r\n1-4=1\r\n1-7=1\r\n2-2=1\r\n");
    OpenReport report = OpenProject(list, dir.file("p.prj"), host);
    // The title "Album 7" stays although its key is 1. Song C follows A directly, as a skipped
    // song leaves no row.
    EXPECT_EQ(titles(), (std::vector<std::string>{"Disc", "Album 7 - Kept as stored", "A", "C",
                                                  "Album 2 - Second"}));
    Node* first = list.disc()->child(0)->child(0);
    EXPECT_DOUBLE_EQ(first->record().duration, 215.64);
    // The stored text wins even though it disagrees with the duration of 7 seconds.
    EXPECT_EQ(list.disc()->child(0)->child(1)->record().playTime(), "12:34:56");  // as stored
    // Entries behind a gap in the numbering are not reported; just the three songs that were
    // looked at and refused are.
    ASSERT_EQ(report.skipped.size(), 3u);
    EXPECT_EQ(report.skipped[0].key, "1-2");
    EXPECT_EQ(report.skipped[0].reason, "file not found");
    EXPECT_EQ(report.skipped[1].key, "1-4");
    EXPECT_EQ(report.skipped[1].reason, "no play time");
    EXPECT_EQ(report.skipped[2].key, "1-5");
    EXPECT_EQ(report.skipped[2].reason, "no duration");
    EXPECT_TRUE(host.messages.empty());
}

TEST_F(ProjectFileTest, RangesFollowTheOtherSectionsAndComeBack) {
    std::string album = song("album.flac");
    list.appendDisc("D");
    Node* a1 = list.appendAlbum("Album 1 - Cue");
    addSong(a1, "One", album, 2);
    addSong(a1, "Whole", album, 10);
    addSong(a1, "Two", album, 1);
    // The ranges match the durations at 75 frames a second: 0 to 150 is 2 seconds and 150 to 225
    // is 1. The end frame is not part of the song, so neighbours share the number 150.
    list.disc()->child(0)->child(0)->record().range = SongRange{0, 150};
    list.disc()->child(0)->child(2)->record().range = SongRange{150, 225};
    ASSERT_TRUE(SaveProject(list, dir.file("c.prj"), host));
    const std::string text = readFile(dir.file("c.prj"));
    // Comparing from [Duration] to the end of the text also proves that [Range] comes last. Song
    // 1-2 has no range and therefore no key there.
    EXPECT_EQ(text.substr(text.find("[Duration]")),
              "[Duration]\n1-1=2.000000\n1-2=10.000000\n1-3=1.000000\n"
              "[Range]\n1-1=0-150\n1-3=150-225\n");

    AudioList opened(host);
    OpenProject(opened, dir.file("c.prj"), host);
    const Node* songs = opened.disc()->child(0);
    EXPECT_EQ(songs->child(0)->record().range, (SongRange{0, 150}));
    // A missing key means the whole file and is no reason to skip the song.
    EXPECT_FALSE(songs->child(1)->record().range);
    EXPECT_EQ(songs->child(2)->record().range, (SongRange{150, 225}));
}

TEST_F(ProjectFileTest, OpeningLeavesOutSongsWithABadRange) {
    std::string album = song("album.flac");
    // In turn: an empty range, no number at all, a negative start, a missing end, and an end too
    // large for the integer. Each one drops the song instead of falling back to the whole file.
    for (const char* range : {"150-150", "x", "-1-5", "5-", "1-99999999999999999999"}) {
        SCOPED_TRACE(range);
        writeFile(dir.file("p.prj"), "[Title]\n0=D\n1=Album 1 - A\n1-1=One\n[Path]\n1-1=" + album +
                                         "\n[Time]\n1-1=00:00:01\n[Duration]\n1-1=1\n" +
                                         "[Range]\n1-1=" + range + "\n");
        OpenReport report = OpenProject(list, dir.file("p.prj"), host);
        ASSERT_EQ(report.skipped.size(), 1u);
        EXPECT_EQ(report.skipped[0].reason, "range not start-end in CD frames");
    }
}

TEST_F(ProjectFileTest, OpeningTellsListenersOnceWithAReset) {
    struct Counter : AudioListListener {
        // The selection starts at -2, a value that is neither a row nor the -1 of no selection, so
        // a call that never came would show.
        int resets = 0, rowEvents = 0, usedSpace = 0, selected = -2;
        void reset() override { ++resets; }
        void rowsInserted(int, int) override { ++rowEvents; }
        void rowsRemoved(int, int) override { ++rowEvents; }
        void selectionChanged(int row) override { selected = row; }
        void usedSpaceChanged() override { ++usedSpace; }
    } counter;
    list.appendDisc("Old");
    // Added after the disc, so that appending it is not counted.
    list.addListener(&counter);
    std::string many = "[Title]\n0=Disc\n";
    for (int i = 1; i <= 50; ++i)
        many += std::to_string(i) + "=Album " + std::to_string(i) + " - x\n";
    writeFile(dir.file("p.prj"), many);
    OpenProject(list, dir.file("p.prj"), host);
    EXPECT_EQ(counter.resets, 1);
    EXPECT_EQ(counter.rowEvents, 0);
    EXPECT_EQ(counter.usedSpace, 1);
    // The disc is row 0 and the 50 albums are rows 1 to 50, so the selected last entry is row 50.
    EXPECT_EQ(counter.selected, 50);
    // The counter dies with this test body, while the list belongs to the fixture and lives
    // longer; it must not keep a pointer to it.
    list.removeListener(&counter);
}

TEST_F(ProjectFileTest, OpeningWithoutDiscTitleEmptiesTheList) {
    list.appendDisc("Current");
    list.appendAlbum("Album 1 - x");
    list.UpdateUsedSpace();
    // Without key 0 there is no disc to hang album 1 on. The file still counts as readable, but
    // the old list is gone, its used space is back to zero and no question is asked.
    writeFile(dir.file("p.prj"), "[Title]\n1=Album 1 - orphan\n");
    OpenReport report = OpenProject(list, dir.file("p.prj"), host);
    EXPECT_TRUE(report.readable);
    EXPECT_FALSE(report.hasDiscTitle);
    EXPECT_TRUE(list.empty());
    EXPECT_EQ(list.usedSpace().label, "Used space 0.0%");
    EXPECT_TRUE(host.questions.empty());
}

TEST_F(ProjectFileTest, BadFilesGiveWhatCanBeRead) {
    std::string longTitle(300, 'T');
    std::string garbage;
    // 7919 is odd, so the products run through all 256 byte values, NUL and line ends among them,
    // and the garbage is the same in each run.
    for (int i = 0; i < 20000; ++i) garbage += static_cast<char>((i * 7919) % 256);
    std::string many = "[Title]\n0=Many\n";
    for (int i = 1; i <= 10000; ++i)
        many += std::to_string(i) + "=Album " + std::to_string(i) + " - x\n";
    std::filesystem::create_directory(dir.file("folder.prj"));
    struct Case {
        const char* name;
        std::string file;  // empty: the file is not written
        std::string path;
        // Expected row count, with -1 where the garbage makes it unpredictable and only the limits
        // below are checked.
        int rows;
    };
    // The songs with the durations nan, -7 and 1e308 are kept, giving 5 rows with the disc and
    // album; their durations must be brought into range. The explicit length in the NUL row keeps
    // the text behind the NUL.
    std::vector<Case> cases = {
        {"missing", "", dir.file("absent.prj"), 0},
        {"a folder", "", dir.file("folder.prj"), 0},
        {"binary garbage", garbage, dir.file("g.prj"), -1},
        {"garbage with a title", "[Title]\n0=" + garbage.substr(0, 100) + "\n" + garbage,
         dir.file("gt.prj"), -1},
        {"value over 255", "[Title]\n0=" + longTitle + "\n1=" + longTitle + "\n", dir.file("l.prj"),
         2},
        {"10000 albums", many, dir.file("m.prj"), 10001},
        {"NUL bytes", std::string("[Title]\n0=a\0b\n1=Album 1 - x\n", 27), dir.file("n.prj"), 2},
        {"odd durations",
         "[Title]\n0=D\n1=A\n1-1=s\n1-2=t\n1-3=u\n[Path]\n1-1=" + song("a.mp3") +
             "\n1-2=" + song("a.mp3") + "\n1-3=" + song("a.mp3") +
             "\n[Time]\n1-1=x\n1-2=x\n1-3=x\n"
             "[Duration]\n1-1=nan\n1-2=-7\n1-3=1e308\n",
         dir.file("d.prj"), 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (!c.file.empty()) writeFile(c.path, c.file);
        // These hide the fixture's host and list, so each case starts from an empty list.
        ScriptedHost host;
        AudioList list(host);
        OpenProject(list, c.path, host);
        if (c.rows >= 0) {
            EXPECT_EQ(list.tree().rowCount(), c.rows);
        }
        for (int r = 0; r < list.tree().rowCount(); ++r) {
            const EntryRecord& record = list.tree().nodeAt(r)->record();
            EXPECT_LE(record.title.size(), 255u);
            // A NaN fails this check as well, because any ordered comparison with it is false.
            EXPECT_GE(record.duration, 0.0);
            EXPECT_LE(record.duration, kMaxDurationSeconds);
        }
        EXPECT_GE(list.usedSpace().sectors, 0);
    }
    ScriptedHost host;
    AudioList list(host);
    writeFile(dir.file("l.prj"), "[Title]\n0=" + longTitle + "\n");
    OpenProject(list, dir.file("l.prj"), host);
    // The loop checks just the upper limit; here the title must keep exactly its first 255
    // characters.
    EXPECT_EQ(list.disc()->record().title, std::string(255, 'T'));
}
