// SPDX-License-Identifier: GPL-3.0-or-later
#include "project/preview_selection.h"

#include <gtest/gtest.h>

#include "support/scripted_host.h"

using namespace tavrel::project;
using tavrel::testing::ScriptedHost;

namespace {

// Rows: 0 disc, 1 album A, 2-4 songs a1..a3, 5 album B, 6 song b1, 7 album C (empty),
// 8 album D, 9 song d1.
class PreviewSelectionTest : public ::testing::Test {
protected:
    ScriptedHost host;
    AudioList list{host};

    void SetUp() override {
        Node* a = list.appendAlbum("Album 1 - A");
        for (const char* t : {"a1", "a2", "a3"}) list.appendSong(a, EntryRecord::song(t, t, "", 1));
        Node* b = list.appendAlbum("Album 2 - B");
        list.appendSong(b, EntryRecord::song("b1", "b1", "", 1));
        list.appendAlbum("Album 3 - C");
        Node* d = list.appendAlbum("Album 4 - D");
        list.appendSong(d, EntryRecord::song("d1", "d1", "", 1));
    }
    std::string titleAt(int row) { return list.tree().nodeAt(row)->record().title; }
    std::string played(Node* node) { return node ? node->record().title : "nothing"; }
};

}  // namespace

TEST_F(PreviewSelectionTest, PlayTakesOnlyASelectedSong) {
    struct Case {
        int row;
        const char* played;
    };
    for (const Case& c : {Case{-1, "nothing"}, Case{0, "nothing"}, Case{1, "nothing"},
                          Case{3, "a2"}, Case{9, "d1"}}) {
        SCOPED_TRACE(c.row);
        list.tree().setSelectedRow(c.row);
        EXPECT_EQ(played(playableSelection(list)), c.played);
    }
}

TEST_F(PreviewSelectionTest, NextMovesWithinTheAlbumOrToTheNextAlbum) {
    struct Case {
        int from;
        int selectedAfter;
        const char* played;
    };
    for (const Case& c : {
             Case{2, 3, "a2"},       // next song of the album
             Case{4, 4, "nothing"},  // last song of an album followed by another album
             Case{1, 5, "nothing"},  // an album selects the next album without playing
             Case{5, 7, "nothing"},  // even an empty one
             Case{8, 8, "nothing"},  // the last album has none after it
             Case{6, 6, "nothing"},  // the only song of its album
             Case{9, 9, "nothing"},  // the last row
             Case{0, 0, "nothing"},  // the disc entry
         }) {
        SCOPED_TRACE(c.from);
        list.tree().setSelectedRow(c.from);
        EXPECT_EQ(played(SelectNextForPlay(list)), c.played);
        EXPECT_EQ(list.selectedRow(), c.selectedAfter);
    }
}

TEST_F(PreviewSelectionTest, PreviousMovesToTheNearestRowOfTheSameKind) {
    struct Case {
        int from;
        int selectedAfter;
        const char* played;
    };
    for (const Case& c : {
             Case{4, 3, "a2"},       // previous song
             Case{2, 2, "nothing"},  // the row above is the album
             Case{5, 1, "nothing"},  // album B to album A, past A's songs
             Case{1, 1, "nothing"},  // row 1
             Case{9, 9, "nothing"},  // the only song of album D
             Case{8, 7, "nothing"},  // album D to album C
         }) {
        SCOPED_TRACE(c.from);
        list.tree().setSelectedRow(c.from);
        EXPECT_EQ(played(SelectPreviousForPlay(list)), c.played);
        EXPECT_EQ(list.selectedRow(), c.selectedAfter);
    }
}

TEST_F(PreviewSelectionTest, NothingHappensOnAnEmptyList) {
    ScriptedHost other;
    AudioList empty(other);
    EXPECT_EQ(SelectNextForPlay(empty), nullptr);
    EXPECT_EQ(SelectPreviousForPlay(empty), nullptr);
    EXPECT_EQ(playableSelection(empty), nullptr);
}
