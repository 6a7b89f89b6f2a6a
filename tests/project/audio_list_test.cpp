// SPDX-License-Identifier: GPL-3.0-or-later
#include "project/audio_list.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>

#include "support/scripted_host.h"

using namespace tavrel::project;
using tavrel::base::Answer;
using tavrel::base::MessageIcon;
using tavrel::base::QuestionButtons;
using tavrel::testing::ScriptedHost;

namespace {

// Every file is accepted with the length given by the table, or 60 s.
struct FakeProbe {
    // Matched by the full path, exactly as it is passed to the list.
    std::set<std::string> failing;
    double seconds = 60.0;
    // Counted before the failure check, so a file that fails to open counts as a call too.
    int calls = 0;
    ProbeFunction function() {
        // The lambda keeps a pointer to this object, so the probe must outlive the function.
        // Changes to the length or the failing set take effect on later calls.
        return [this](const std::string& path) -> std::optional<double> {
            ++calls;
            if (failing.count(path)) return std::nullopt;
            return seconds;
        };
    }
};

// Goes by the rows of the tree, so the songs of a collapsed album are left out.
std::vector<std::string> titles(const AudioList& list) {
    std::vector<std::string> result;
    for (int r = 0; r < list.tree().rowCount(); ++r)
        result.push_back(list.tree().nodeAt(r)->record().title);
    return result;
}

// Numbers start at first: two files in "/m" from 5 are /m/s5.mp3 and /m/s6.mp3.
std::vector<std::string> files(const std::string& folder, int count, int first = 0) {
    std::vector<std::string> result;
    for (int i = 0; i < count; ++i)
        result.push_back(folder + "/s" + std::to_string(first + i) + ".mp3");
    return result;
}

// The list is built from the host, so the host has to stay declared before it.
class AudioListTest : public ::testing::Test {
protected:
    ScriptedHost host;
    AudioList list{host};
    FakeProbe probe;

    void addSongs(const std::vector<std::string>& paths) { list.AddSongs(paths, probe.function()); }
    void select(const Node* node) { list.tree().SelectNode(const_cast<Node*>(node)); }
    // The index starts at 0 while titles count from 1, so album(0) is "Album 1". The node is
    // looked up anew on each call, so after a move or a deletion the same index can give another
    // album.
    Node* album(int index) { return list.disc()->child(index); }
};

}  // namespace

// One call on an empty list makes two rows: the disc entry at row 0 and the album at row 1, which
// becomes the selected one.
TEST_F(AudioListTest, FirstAlbumBringsTheDiscEntry) {
    list.AddAlbum();
    EXPECT_EQ(titles(list), (std::vector<std::string>{"Audio DVD", "Album 1 - My album"}));
    EXPECT_EQ(list.selectedRow(), 1);
    EXPECT_EQ(list.disc()->record().kind, EntryKind::Disc);
    EXPECT_EQ(album(0)->record().iconIndex, 1);
}

TEST_F(AudioListTest, NinetyNineAlbumsAndNoMore) {
    for (int i = 0; i < 99; ++i) list.AddAlbum();
    EXPECT_TRUE(host.messages.empty());
    EXPECT_EQ(album(98)->record().title, "Album 99 - My album");
    // The hundredth call must leave the list as it was and give one message.
    list.AddAlbum();
    EXPECT_EQ(list.albumCount(), 99);
    ASSERT_EQ(host.messages.size(), 1u);
    EXPECT_EQ(host.messages[0].text, "Could not create more than 99 albums in an audio DVD.");
    EXPECT_EQ(host.messages[0].caption, "");
}

// Room is counted in files tried, not files added. With 96 songs present, three of the five new
// files are opened. If the second of them fails, the album ends at 98, although the fourth file
// would have fitted.
TEST_F(AudioListTest, SongLimitCountsFilesThatFailToOpen) {
    struct Case {
        const char* name;
        std::set<int> failing;  // indexes into the five new files
        int added;
    };
    for (const Case& c : {Case{"all open", {}, 3}, Case{"second fails", {1}, 2},
                          Case{"fourth fails, after the limit", {3}, 3}}) {
        SCOPED_TRACE(c.name);
        // These hide the fixture's members, so each case starts with an empty list and no earlier
        // messages or probe calls.
        ScriptedHost host;
        AudioList list(host);
        FakeProbe probe;
        list.AddSongs(files("/music/a", 96), probe.function());
        auto fresh = files("/music/b", 5);
        for (int i : c.failing) probe.failing.insert(fresh[static_cast<size_t>(i)]);
        list.AddSongs(fresh, probe.function());
        EXPECT_EQ(list.disc()->child(0)->childCount(), 96 + c.added);
        ASSERT_EQ(host.messages.size(), 1u);
        EXPECT_EQ(host.messages[0].text, "Could not add more than 99 files to an album.");
        EXPECT_EQ(probe.calls, 96 + 3);  // files past the limit are not even opened
    }
}

// The shown time drops the fraction: 3725.9 s is 3600 + 2 * 60 + 5, so "01:02:05", while the
// duration keeps the exact value. The title loses the folder and the last extension, so ".remix"
// stays.
TEST_F(AudioListTest, SongRecordsComeFromThePathAndLength) {
    probe.seconds = 3725.9;
    addSongs({"/music/Live/01 Intro.remix.mp3"});
    const EntryRecord& song = album(0)->child(0)->record();
    EXPECT_EQ(song.kind, EntryKind::Song);
    EXPECT_EQ(song.iconIndex, 2);
    EXPECT_EQ(song.title, "01 Intro.remix");
    EXPECT_EQ(song.path(), "/music/Live/01 Intro.remix.mp3");
    EXPECT_EQ(song.playTime(), "01:02:05");
    EXPECT_DOUBLE_EQ(song.duration, 3725.9);
    EXPECT_EQ(list.selectedNode(), album(0)->child(0));

    struct Case {
        const char* path;
        const char* title;
    };
    // A name that starts with its sole dot is kept whole, as cutting there would leave no title.
    // In the last case the dot belongs to a folder and is not taken for an extension.
    for (const Case& c : {Case{"/a/song", "song"}, Case{"plain.wav", "plain"},
                          Case{"/a/.mp3", ".mp3"}, Case{"/a/b.c/d", "d"}}) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(songTitleOf(c.path), c.title);
    }
}

// The name is the last folder before the file. "/a.mp3" has an empty folder name and "a.mp3" has
// none, so both leave the default name. Three albums are added first because the last one added is
// selected, so the song goes to album 3.
TEST_F(AudioListTest, UnnamedAlbumTakesTheFolderOfItsFirstSong) {
    struct Case {
        const char* path;
        const char* title;
    };
    for (const Case& c :
         {Case{"/C/Jazz/a.mp3", "Album 3 - Jazz"}, Case{"C:/a.mp3", "Album 3 - C:"},
          Case{"/a.mp3", "Album 3 - My album"}, Case{"a.mp3", "Album 3 - My album"}}) {
        SCOPED_TRACE(c.path);
        ScriptedHost host;
        AudioList list(host);
        FakeProbe probe;
        for (int i = 0; i < 3; ++i) list.AddAlbum();
        list.AddSongs({c.path}, probe.function());
        EXPECT_EQ(list.disc()->child(2)->record().title, c.title);
    }
    for (int i = 0; i < 3; ++i) list.AddAlbum();
    addSongs({"/C/Jazz/a.mp3"});
    addSongs({"/D/Rock/b.mp3"});  // the album has a name now
    EXPECT_EQ(album(2)->record().title, "Album 3 - Jazz");
    EXPECT_EQ(album(2)->childCount(), 2);
}

// A selected song stands for its album. The disc entry belongs to no album, so with it selected
// the song goes to the first one, which is still unnamed and takes the folder name.
TEST_F(AudioListTest, SongsGoToTheSelectedAlbumOrTheFirst) {
    list.AddAlbum();
    list.AddAlbum();
    addSongs({"/x/Second/a.mp3"});  // the new album 2 is selected
    EXPECT_EQ(album(1)->childCount(), 1);
    select(album(1)->child(0));
    addSongs({"/x/b.mp3"});
    EXPECT_EQ(album(1)->childCount(), 2);
    select(list.disc());
    addSongs({"/x/First/c.mp3"});
    EXPECT_EQ(album(0)->childCount(), 1);
    EXPECT_EQ(album(0)->record().title, "Album 1 - First");
}

// The disc title is used as it is, so the slash in "AC/DC" does not split it like a path. 292 s is
// 4 * 60 + 52, shown as "00:04:52".
TEST_F(AudioListTest, CdTracksNameTheAlbumAfterTheDisc) {
    list.AddCdTrack("AC/DC", "Thunderstruck", "/tmp/t/track01.wav", 292);
    EXPECT_EQ(titles(list),
              (std::vector<std::string>{"Audio DVD", "Album 1 - AC/DC", "Thunderstruck"}));
    EXPECT_EQ(album(0)->child(0)->record().playTime(), "00:04:52");
    list.AddAlbum();
    // The new, empty album is selected, so the track goes there and gives it the second disc's
    // name. The missing track title is filled from the file name.
    list.AddCdTrack("Other", "", "/tmp/t/track02.wav", 10);
    EXPECT_EQ(album(1)->record().title, "Album 2 - Other");
    EXPECT_EQ(album(1)->child(0)->record().title,
              "track02");  // an empty title would end the album on reading

    ScriptedHost host2;
    AudioList unnamed(host2);
    unnamed.AddCdTrack("", "One", "/tmp/t/track01.wav", 1);
    EXPECT_EQ(unnamed.disc()->child(0)->record().title, "Album 1 - My album");
    // One track is already in, so 98 more fill the album to 99. The call after the loop is the one
    // refused.
    for (int i = 1; i < 99; ++i) unnamed.AddCdTrack("", "t", "/w.wav", 1);
    unnamed.AddCdTrack("", "t", "/w.wav", 1);
    EXPECT_EQ(unnamed.disc()->child(0)->childCount(), 99);
    ASSERT_EQ(host2.messages.size(), 1u);
    EXPECT_EQ(host2.messages[0].text, "Could not add more than 99 files to an album.");
}

// The number is no part of the text being edited: editableText gives "Live" for "Album 2 - Live",
// and renaming puts the prefix back in front of the new name.
TEST_F(AudioListTest, RenamingAnAlbumKeepsItsNumber) {
    list.AddAlbum();
    list.AddAlbum();
    Node* second = album(1);
    second->record().title = "Album 2 - Live";
    select(second);
    EXPECT_EQ(list.editableText(second), "Live");
    list.RenameSelected("Best of");
    EXPECT_EQ(second->record().title, "Album 2 - Best of");
    list.RenameSelected(std::nullopt);  // Escape
    EXPECT_EQ(second->record().title, "Album 2 - Best of");
    select(album(0));
    // With the first album gone, the second moves to its place: it takes number 1 and keeps its
    // own name.
    list.DeleteSelected();
    EXPECT_EQ(album(0)->record().title, "Album 1 - Best of");

    addSongs({"/m/a.mp3"});
    // Adding a song selects it, so this rename and the next act on the song and not on its album.
    list.RenameSelected("");  // a song without a title would be lost on reading
    EXPECT_EQ(album(0)->child(0)->record().title, "a");
    // For this text the stored title is longer than the one passed in.
    list.RenameSelected("Bugs: Impossible");
    EXPECT_EQ(album(0)->child(0)->record().title, "Bugs: Impossible (selfconfidence allright)");
    select(list.disc());
    // The disc entry has no number, so its whole title is replaced.
    list.RenameSelected("My disc");
    EXPECT_EQ(list.disc()->record().title, "My disc");
}

// Numbers belong to the position and names to the album: after the move B is "Album 1 - B" and A
// is "Album 2 - A". The selection goes with the moved album.
TEST_F(AudioListTest, MovingAlbumsRenumbersThem) {
    list.AddAlbum();
    list.AddAlbum();
    album(0)->record().title = "Album 1 - A";
    album(1)->record().title = "Album 2 - B";
    list.MoveUp();  // album 2 is selected
    EXPECT_EQ(titles(list), (std::vector<std::string>{"Audio DVD", "Album 1 - B", "Album 2 - A"}));
    EXPECT_EQ(list.selectedRow(), 1);
    list.MoveUp();  // row 1: nothing
    EXPECT_EQ(album(0)->record().title, "Album 1 - B");

    // An album moves with its songs and its collapsed state.
    select(album(0));
    addSongs({"/m/1.mp3", "/m/2.mp3"});
    list.tree().Collapse(album(0));
    // Adding the songs moved the selection to a song, so the album has to be selected again before
    // it can be moved.
    select(album(0));
    list.MoveDown();
    // The two songs do not show up as rows because their album is still collapsed after the move.
    EXPECT_EQ(titles(list), (std::vector<std::string>{"Audio DVD", "Album 1 - A", "Album 2 - B"}));
    EXPECT_TRUE(album(1)->collapsed());
    EXPECT_EQ(album(1)->childCount(), 2);
    EXPECT_EQ(list.selectedNode(), album(1));
    list.MoveDown();  // the last album: nothing
    EXPECT_EQ(list.selectedNode(), album(1));
}

// The rows are disc, album, then the three songs from row 2. Moving a song swaps records with its
// neighbour, so the path must change places together with the title, and the selection follows to
// row 3.
TEST_F(AudioListTest, MovingSongsExchangesTheirRecords) {
    addSongs({"/m/1.mp3", "/m/2.mp3", "/m/3.mp3"});
    select(album(0)->child(0));
    list.MoveUp();  // the row above is the album
    EXPECT_EQ(album(0)->child(0)->record().title, "1");
    list.MoveDown();
    EXPECT_EQ(titles(list), (std::vector<std::string>{"Audio DVD", "Album 1 - m", "2", "1", "3"}));
    EXPECT_EQ(album(0)->child(1)->record().path(), "/m/1.mp3");
    EXPECT_EQ(list.selectedRow(), 3);
    list.MoveDown();
    list.MoveDown();  // last row: nothing
    EXPECT_EQ(titles(list), (std::vector<std::string>{"Audio DVD", "Album 1 - m", "2", "3", "1"}));
    list.AddAlbum();
    // Song "1" is the last of its album and the new album is the next row. A move down must not
    // carry a song over into another album.
    select(album(0)->child(2));
    list.MoveDown();  // the next row is an album
    EXPECT_EQ(album(0)->child(2)->record().title, "1");
}

TEST_F(AudioListTest, DeletingPicksTheNextEntryOfTheSameKind) {
    list.AddAlbum();
    list.AddAlbum();
    list.AddAlbum();
    // The third album is selected after being added, so the first is chosen here to take the
    // songs.
    select(album(0));
    addSongs({"/m/1.mp3", "/m/2.mp3", "/m/3.mp3"});
    // Rows: disc, album1, 1, 2, 3, album2, album3
    select(album(0)->child(1));
    list.DeleteSelected();
    EXPECT_EQ(list.selectedNode()->record().title, "3");  // the next song moved up
    list.DeleteSelected();
    EXPECT_EQ(list.selectedNode()->record().title, "1");  // an album follows: the row above
    select(album(1));
    list.DeleteSelected();
    // The third album has moved up into the deleted one's place, so the same index now gives a
    // different node.
    EXPECT_EQ(list.selectedNode(), album(1));  // the next album, renumbered
    EXPECT_EQ(album(1)->record().title, "Album 2 - My album");
    list.DeleteSelected();
    EXPECT_EQ(list.selectedNode()->record().title, "1");  // the last album: the row above
    // Deleting single songs and albums asks nothing, even while other songs remain in the list.
    EXPECT_TRUE(host.questions.empty());
}

TEST_F(AudioListTest, DeletingTheLastEntriesEmptiesTheList) {
    addSongs({"/m/a.mp3"});
    list.DeleteSelected();
    EXPECT_EQ(titles(list), (std::vector<std::string>{"Audio DVD", "Album 1 - m"}));
    EXPECT_EQ(list.selectedRow(), 1);
    // Deleting the last album takes the disc entry with it, so the list is empty and the selected
    // row is -1.
    list.DeleteSelected();
    EXPECT_TRUE(list.empty());
    EXPECT_EQ(list.selectedRow(), -1);
    EXPECT_EQ(list.usedSpace().label, "Used space 0.0%");
    list.DeleteSelected();  // nothing left: nothing happens
    EXPECT_TRUE(host.questions.empty());
}

// Deleting the disc entry and clearing the list must behave alike, apart from the wording of the
// question. An album without songs is dropped unasked. With a song present, Cancel keeps
// everything and Ok empties the list.
TEST_F(AudioListTest, NewProjectAsksOnlyWhenSongsWouldBeLost) {
    struct Case {
        const char* name;
        bool clearList;
        const char* question;
    };
    for (const Case& c : {Case{"delete the disc entry", false, "Create a new Project?"},
                          Case{"clean the list", true, "Create a new project?"}}) {
        SCOPED_TRACE(c.name);
        ScriptedHost host;
        AudioList list(host);
        FakeProbe probe;
        // DeleteSelected works on the selection, so the disc entry is selected first. The comma
        // expression then gives list.empty(), so both ways return true when the list was emptied.
        auto run = [&] {
            list.tree().SelectNode(list.disc());
            return c.clearList ? list.ClearList() : (list.DeleteSelected(), list.empty());
        };
        list.AddAlbum();
        EXPECT_TRUE(run());
        EXPECT_TRUE(host.questions.empty());

        // The list was emptied just above, so this call also has to bring back the disc entry and
        // an album.
        list.AddSongs({"/m/a.mp3"}, probe.function());
        host.answers = {Answer::Cancel};
        EXPECT_FALSE(run());
        EXPECT_FALSE(list.empty());
        ASSERT_EQ(host.questions.size(), 1u);
        EXPECT_EQ(host.questions[0].text, c.question);
        EXPECT_EQ(host.questions[0].caption, "Warning");

        host.answers = {Answer::Ok};
        EXPECT_TRUE(run());
        EXPECT_TRUE(list.empty());
        EXPECT_EQ(list.usedSpace().label, "Used space 0.0%");
        EXPECT_EQ(list.usedSpace().barValue, 0);
    }
}

// Of four albums the third alone gets a song. It becomes album 1 and keeps the name taken from its
// folder.
TEST_F(AudioListTest, RemovingEmptyAlbumsRenumbersTheRest) {
    for (int i = 0; i < 4; ++i) list.AddAlbum();
    select(album(2));
    addSongs({"/m/Kept/a.mp3"});
    list.RemoveEmptyAlbums();
    EXPECT_EQ(titles(list), (std::vector<std::string>{"Audio DVD", "Album 1 - Kept", "a"}));

    ScriptedHost host2;
    AudioList empties(host2);
    empties.AddAlbum();
    // Unlike deleting the last album by hand, this leaves the disc entry standing without albums,
    // and adding songs must cope with that state.
    empties.RemoveEmptyAlbums();
    EXPECT_EQ(empties.albumCount(), 0);
    FakeProbe probe2;
    empties.AddSongs({"/m/x.mp3"}, probe2.function());  // the lone disc entry gets an album again
    EXPECT_EQ(empties.disc()->child(0)->record().title, "Album 1 - m");
}

TEST_F(AudioListTest, UsedSpaceOfOneMinute) {
    addSongs({"/m/a.mp3"});
    // LPCM: 60 * 105 = 6300 audio, 2 - (5 - 900) / 8 = 113 picture, 24 per song, 31 per album,
    // 38 for the disc.
    EXPECT_EQ(list.usedSpace().sectors, 6506);
    // The figures are cut, not rounded: 6506 of 2406400 sectors is 0.27 %, shown as 0.2, with the
    // bar at 0. At 512 sectors to the MiB, 6506 gives 12.7, reported as 12.
    EXPECT_EQ(list.usedSpace().label, "Used space 0.2%");
    EXPECT_EQ(list.usedSpace().barValue, 0);
    EXPECT_EQ(list.estimatedMiB(), 12);

    struct Case {
        AudioFormat format;
        long long sectors;
    };
    // A minute takes 60 * 13 = 780 sectors as AC-3 and 60 * 15 = 900 as MP2. Picture, song, album
    // and disc shares do not depend on the format. The last case goes back to LPCM and must give
    // the first figure again.
    for (const Case& c :
         {Case{AudioFormat::Ac3, 780 + 113 + 24 + 31 + 38},
          Case{AudioFormat::Mp2, 900 + 113 + 24 + 31 + 38}, Case{AudioFormat::Lpcm, 6506}}) {
        list.setAudioFormat(c.format);
        list.UpdateUsedSpace();
        EXPECT_EQ(list.usedSpace().sectors, c.sectors) << static_cast<int>(c.format);
    }
}

// A full disc is 2406400 sectors, or 4700 MiB, so 24064 sectors are 1 % and 47 MiB. Past 100 % the
// label and the size go on rising while the bar stops at 100. In the estimates below, 0.1 s of
// LPCM is 0.1 * 105 = 10.5 sectors, counted as 10.
TEST(UsedSpace, FiguresOfTheEstimate) {
    struct Case {
        long long sectors;
        const char* label;
        int bar;
        int mib;
    };
    for (const Case& c : {Case{38, "Used space 0.0%", 0, 0}, Case{24064, "Used space 1.0%", 1, 47},
                          Case{1203200, "Used space 50.0%", 50, 2350},
                          Case{2406400, "Used space 100.0%", 100, 4700},
                          Case{4812800, "Used space 200.0%", 100, 9400}}) {
        SCOPED_TRACE(c.sectors);
        UsedSpace space = usedSpaceFor(c.sectors);
        EXPECT_EQ(space.label, c.label);
        EXPECT_EQ(space.barValue, c.bar);
        EXPECT_EQ(space.estimatedMiB, c.mib);
    }
    // Short songs still take their two picture sectors; a broken length counts as none.
    EXPECT_EQ(estimateSectors({{0.1}}, AudioFormat::Lpcm), 10 + 2 + 24 + 31 + 38);
    // Two albums, the second empty: each costs its 31 sectors, but picture and song shares are
    // counted for the one song alone. A NaN length must not spread into the sum.
    EXPECT_EQ(estimateSectors({{std::nan("")}, {}}, AudioFormat::Lpcm), 2 + 24 + 31 + 31 + 38);
    EXPECT_EQ(estimateSectors({{-5.0}}, AudioFormat::Ac3), 2 + 24 + 31 + 38);
}

// The audio share grows with rate and sample size: 24 bits take 1.5 times the 6300 sectors of 16
// bits, 96 kHz takes twice as many, and both together three times, 18900. The picture share of 113
// stays the same.
TEST(UsedSpace, LpcmCountsTheBitRateOfItsShape) {
    struct Case {
        tavrel::base::LpcmShape lpcm;
        long long audio;  // sectors of a minute
    };
    for (const Case& c : {Case{{48000, 16}, 6300}, Case{{48000, 24}, 9450},
                          Case{{96000, 16}, 12600}, Case{{96000, 24}, 18900}}) {
        // The sum differs for each shape, for example 48016 and 96024, so a failure shows which
        // case it was.
        SCOPED_TRACE(c.lpcm.rate + c.lpcm.bits);
        EXPECT_EQ(estimateSectors({{60.0}}, AudioFormat::Lpcm, c.lpcm),
                  c.audio + 113 + 24 + 31 + 38);
        // The other formats have their own rate.
        EXPECT_EQ(estimateSectors({{60.0}}, AudioFormat::Ac3, c.lpcm), 780 + 113 + 24 + 31 + 38);
    }
}

TEST_F(AudioListTest, DropKeepsTheTreeShape) {
    list.AddAlbum();
    list.AddAlbum();
    list.AddAlbum();
    // The letter in the title stays with its album while the number changes, so later checks can
    // tell which album went where.
    for (int a = 0; a < 3; ++a) {
        select(album(a));
        addSongs({"/m/" + std::to_string(a) + "a.mp3", "/m/" + std::to_string(a) + "b.mp3"});
        album(a)->record().title =
            "Album " + std::to_string(a + 1) + " - " + std::string(1, 'A' + a);
    }
    Node* song = album(0)->child(0);                            // "0a"
    EXPECT_FALSE(list.dropNode(album(1), list.disc()));         // onto its own parent
    EXPECT_FALSE(list.dropNode(list.disc(), album(1)));         // the disc entry
    EXPECT_FALSE(list.dropNode(album(1), album(1)->child(0)));  // into itself
    EXPECT_FALSE(list.dropNode(song, album(0)->child(1)));      // its own album

    // A song dropped on an album is added at its end. The node itself is moved, not copied, so the
    // pointer stays valid for the next drop. The selection goes to the target album, not to the
    // song.
    EXPECT_TRUE(list.dropNode(song, album(1)));
    EXPECT_EQ(album(1)->childCount(), 3);
    EXPECT_EQ(album(1)->child(2), song);
    EXPECT_EQ(song->level(), 3);
    EXPECT_EQ(list.selectedNode(), album(1));

    EXPECT_TRUE(list.dropNode(song, album(2)->child(0)));  // onto a song: that song's album
    EXPECT_EQ(album(2)->child(2), song);

    Node* third = album(2);
    // The order changes from A, B, C to C, A, B. The album takes its songs along, among them the
    // one dropped into it above, which makes three.
    EXPECT_TRUE(list.dropNode(third, album(0)));  // takes the first album's place
    EXPECT_EQ(album(0), third);
    EXPECT_EQ(album(0)->record().title, "Album 1 - C");
    EXPECT_EQ(album(1)->record().title, "Album 2 - A");
    EXPECT_EQ(album(2)->record().title, "Album 3 - B");
    EXPECT_EQ(third->level(), 2);
    EXPECT_EQ(third->childCount(), 3);

    Node* first = album(0);
    // A song as target stands for its album here too. Moving down, the dropped album takes the
    // target's place: C, A, B becomes A, B, C, and the numbers are set again.
    EXPECT_TRUE(list.dropNode(first, album(2)->child(0)));  // onto a song of the last album
    EXPECT_EQ(album(2), first);
    EXPECT_EQ(album(2)->record().title, "Album 3 - C");
    EXPECT_TRUE(host.messages.empty());
}

TEST_F(AudioListTest, DropRespectsTheSongLimit) {
    list.AddSongs(files("/m/full", 99), probe.function());
    list.AddAlbum();
    addSongs({"/m/x/y.mp3"});
    // The limit holds for drops as well as for added files. The full album stays at 99 and the
    // refusal is reported with the same message.
    EXPECT_FALSE(list.dropNode(album(1)->child(0), album(0)));
    EXPECT_EQ(album(0)->childCount(), 99);
    ASSERT_EQ(host.messages.size(), 1u);
    EXPECT_EQ(host.messages[0].text, "Could not add more than 99 files to an album.");
}

TEST(AudioListNames, TagsNameSongsAndStillUnnamedAlbums) {
    // This probe returns a whole ProbedSong, while the others in these tests return a plain
    // length; ProbeFunction takes both. Paths without "tagged" get a length and no tags.
    const ProbeFunction tagged = [](const std::string& path) -> std::optional<ProbedSong> {
        ProbedSong song(10.0);
        if (path.find("tagged") != std::string::npos) {
            song.titleTag = "Blue Train";
            song.albumTag = "Jazz Classics";
        }
        return song;
    };
    struct Case {
        NamesFrom from;
        const char* album;
        const char* firstTitle;
        NameOrigin albumOrigin, firstOrigin;
    };
    // Both runs add the same two files. With Files the tags are ignored although present, so the
    // song is named after its file and the album after the folder "Live" of the first song. The
    // origin recorded with each name must match its source.
    for (const Case& c : {Case{NamesFrom::Tags, "Album 1 - Jazz Classics", "Blue Train",
                               NameOrigin::Tag, NameOrigin::Tag},
                          Case{NamesFrom::Files, "Album 1 - Live", "01 tagged", NameOrigin::Folder,
                               NameOrigin::FileName}}) {
        ScriptedHost host;
        AudioList list(host);
        list.setNamesFrom(c.from);
        list.AddSongs({"/m/Live/01 tagged.mp3", "/m/Other/02 plain.mp3"}, tagged);
        const Node* album = list.albums().front();
        EXPECT_EQ(album->record().title, c.album);
        EXPECT_EQ(album->record().nameOrigin, c.albumOrigin);
        EXPECT_EQ(album->child(0)->record().title, c.firstTitle);
        EXPECT_EQ(album->child(0)->record().nameOrigin, c.firstOrigin);
        // No title tag: the file-name rule.
        EXPECT_EQ(album->child(1)->record().title, "02 plain");
        EXPECT_EQ(album->child(1)->record().nameOrigin, NameOrigin::FileName);
    }
    // An album already named keeps its name; an untagged first song names it after its folder.
    ScriptedHost host;
    // The order is turned round: the untagged song comes first and names the album, so the album
    // tag of the second no longer counts, while its title tag still does. No source is set here,
    // so tags are used by default.
    AudioList list(host);
    list.AddSongs({"/m/Live/02 plain.mp3", "/m/Live/01 tagged.mp3"}, tagged);
    EXPECT_EQ(list.albums().front()->record().title, "Album 1 - Live");
    EXPECT_EQ(list.albums().front()->child(1)->record().title, "Blue Train");
}
