// SPDX-License-Identifier: GPL-3.0-or-later
#include "pipeline/structure_plan.h"

#include <gtest/gtest.h>

#include <tuple>

#include "disc_fixture.h"

namespace tavrel::pipeline {
namespace {

using author::MenuButtonKind;
using author::TitleButtonKind;
using testing::makeDisc;

// Ends in a slash because the expected paths below are made by appending the file name directly.
const std::string kTemp = "/tmp/build/";

// Each number is the song count of one album, so plan({2, 1}) is a disc of two albums with three
// songs in all.
StructurePlan plan(const std::vector<int>& songsPerAlbum, StructureOptions options = {}) {
    return planDiscStructure(makeDisc(songsPerAlbum), TempNames(kTemp), options);
}

// (slot, kind, target): the program for LinkProgram, the menu page for CallRootMenu.
using TitleButtons = std::vector<std::tuple<int, TitleButtonKind, int>>;
// Flattens the buttons into tuples so that one EXPECT_EQ compares slots, kinds, targets and their
// order. Only the target that fits the kind is kept; the other field is not compared here.
TitleButtons buttonsOf(const SongPlan& song) {
    TitleButtons result;
    for (const TitleButtonPlan& b : song.buttons)
        result.emplace_back(b.slot, b.kind,
                            b.kind == TitleButtonKind::CallRootMenu ? b.menuPage : b.program);
    return result;
}

// (slot, kind, target): the title for PlayTitle, the menu page for LinkMenu.
using MenuButtons = std::vector<std::tuple<int, MenuButtonKind, int>>;
// Same idea for menu pages, where a button leads either to a title or to another menu page.
MenuButtons buttonsOf(const MenuPagePlan& page) {
    MenuButtons result;
    for (const MenuButtonPlan& b : page.buttons)
        result.emplace_back(b.slot, b.kind,
                            b.kind == MenuButtonKind::LinkMenu ? b.menuPage : b.title);
    return result;
}

constexpr TitleButtonKind kLink = TitleButtonKind::LinkProgram;
constexpr MenuButtonKind kPlay = MenuButtonKind::PlayTitle;
constexpr MenuButtonKind kMenu = MenuButtonKind::LinkMenu;

TEST(StructurePlan, SevenSongsMakeTwoPagesLinkedByPreviousAndNext) {
    const StructurePlan p = plan({7});
    ASSERT_EQ(p.titles.size(), 1u);
    EXPECT_EQ(p.titles[0].titleNumber, 1);
    EXPECT_EQ(p.titles[0].postKind, author::PostKind::PlayTitle);
    EXPECT_EQ(p.titles[0].firstSong, 0);
    EXPECT_EQ(p.titles[0].songCount, 7);
    // Stops the test here if the count is off, since the lines below index p.songs directly.
    ASSERT_EQ(p.songs.size(), 7u);
    // Page 1 (songs 1-6) has "next" to program 7; page 2 (song 7) "previous" to program 6.
    const TitleButtons firstPage = {{0, kLink, 1}, {1, kLink, 2}, {2, kLink, 3}, {3, kLink, 4},
                                    {4, kLink, 5}, {5, kLink, 6}, {7, kLink, 7}};
    // The six songs share one page and therefore the same buttons and sub-picture file; only
    // page.current, the song's own index, differs between them.
    for (int s = 0; s < 6; ++s) {
        SCOPED_TRACE(s);
        const SongPlan& song = p.songs[s];
        EXPECT_EQ(song.page.flags, menu::kPageNext);
        EXPECT_EQ(song.page.first, 0);
        EXPECT_EQ(song.page.current, s);
        EXPECT_FALSE(song.page.albumList);
        // An index into p.songs: all six name song 0, the first of their page, as the one that
        // writes the shared sub-picture.
        EXPECT_EQ(song.subpictureWriter, 0);
        EXPECT_EQ(song.page.subpicturePath, kTemp + "Album 1 - Live_1_sub.vob");
        EXPECT_EQ(buttonsOf(song), firstPage);
    }
    const SongPlan& seventh = p.songs[6];
    EXPECT_EQ(seventh.page.flags, menu::kPagePrevious);
    EXPECT_EQ(seventh.page.first, 6);
    EXPECT_EQ(seventh.subpictureWriter, 6);
    EXPECT_EQ(seventh.page.subpicturePath, kTemp + "Album 1 - Live_2_sub.vob");
    // Slots are positions on the page, not song numbers. Song 7 is the first on its page and takes
    // slot 0, while slot 6 is kept for "previous" and slot 7 for "next", even when song slots
    // before them stay empty.
    EXPECT_EQ(buttonsOf(seventh), (TitleButtons{{0, kLink, 7}, {6, kLink, 6}}));
    EXPECT_TRUE(p.menus.empty());
}

TEST(StructurePlan, SongFilesAreNamedFromAlbumSongAndTitle) {
    StructureOptions options;
    options.tvMode = TvMode::Pal;
    BuildDisc disc = makeDisc({1, 3});
    // Only this song gets its own duration, path and range, so a plan that mixed up the album or
    // song index would show other values below.
    disc.albums[1].songs[2].duration = 12.5;
    disc.albums[1].songs[2].path = "/music/third.flac";
    disc.albums[1].songs[2].range = media::CdFrameRange{75, 1012};
    const StructurePlan p = planDiscStructure(disc, TempNames(kTemp), options);
    // p.songs runs through all albums in order: one song of the first album, then index 2 in the
    // second, gives 1 + 2 = 3.
    const SongPlan& song = p.songs[3];  // the third song of the second album
    EXPECT_EQ(song.album, 1);
    EXPECT_EQ(song.song, 2);
    EXPECT_EQ(song.duration, 12.5);
    EXPECT_EQ(song.page.tvMode, TvMode::Pal);
    EXPECT_EQ(song.page.albumIndex, 1);
    EXPECT_EQ(song.source.path, "/music/third.flac");
    ASSERT_TRUE(song.source.range);
    EXPECT_EQ(song.source.range->first, 75);
    EXPECT_EQ(song.source.range->end, 1012);
    // The song just before it was given no range and must not pick up its neighbour's.
    EXPECT_FALSE(p.songs[2].source.range);
    // The numbers in the name are the zero-based album and song indices, 1 and 2, whereas the
    // title "Song 3" counts from one.
    EXPECT_EQ(song.video, kTemp + "1_2_Song 3.m2v");
    EXPECT_EQ(song.vob, kTemp + "1_2_Song 3.vob");
    EXPECT_EQ(song.subpictureWriter, 1);  // the album's first song draws the page
    // firstSong, like subpictureWriter, counts over the whole disc: the first album's single song
    // is index 0, so the second title starts at 1.
    EXPECT_EQ(p.titles[1].firstSong, 1);
    EXPECT_EQ(p.titles[1].songCount, 3);
}

TEST(StructurePlan, TwoAlbumsGetMenuButtonsAndOneAlbumMenu) {
    const StructurePlan p = plan({2, 1});
    ASSERT_EQ(p.titles.size(), 2u);
    EXPECT_EQ(p.titles[1].titleNumber, 2);
    ASSERT_EQ(p.songs.size(), 3u);
    // Every title page has "menu" (slot 8) into the root menu, album menu page 1.
    for (int s = 0; s < 2; ++s) {
        SCOPED_TRACE(s);
        EXPECT_EQ(p.songs[s].page.flags, menu::kPageMenu);
        EXPECT_EQ(
            buttonsOf(p.songs[s]),
            (TitleButtons{{0, kLink, 1}, {1, kLink, 2}, {8, TitleButtonKind::CallRootMenu, 1}}));
    }
    // Program numbers start again at 1 in each title, so the disc's third song is program 1 of
    // title 2.
    EXPECT_EQ(buttonsOf(p.songs[2]),
              (TitleButtons{{0, kLink, 1}, {8, TitleButtonKind::CallRootMenu, 1}}));
    // buttonsOf shows only the menu page of a CallRootMenu button, so its unused program is
    // checked separately to stay 0.
    EXPECT_EQ(p.songs[2].buttons[1].program, 0);

    ASSERT_EQ(p.menus.size(), 1u);
    const MenuPagePlan& menu = p.menus[0];
    EXPECT_TRUE(menu.page.albumList);
    EXPECT_EQ(menu.page.albumIndex, 0);
    // Two albums fit on one menu page, so it has neither "previous" nor "next".
    EXPECT_EQ(menu.page.flags, 0);
    EXPECT_EQ(menu.page.first, 0);
    EXPECT_EQ(menu.page.current, 0);
    // A menu's sub-picture is named from "Audio DVD" and the page number, but its video and VOB
    // from the first album listed on the page.
    EXPECT_EQ(menu.page.subpicturePath, kTemp + "Audio DVD_1_sub.vob");
    EXPECT_EQ(menu.video, kTemp + "Album 1 - Live.m2v");
    EXPECT_EQ(menu.vob, kTemp + "Album 1 - Live.vob");
    EXPECT_EQ(buttonsOf(menu), (MenuButtons{{0, kPlay, 1}, {1, kPlay, 2}}));
}

TEST(StructurePlan, ThirteenAlbumsGetThreeLinkedMenuPages) {
    // Six albums fit on a page, so 13 split into 6, 6 and 1: a first page, a middle one with links
    // both ways, and a last one.
    const StructurePlan p = plan(std::vector<int>(13, 1));
    ASSERT_EQ(p.menus.size(), 3u);
    struct Case {
        int first;
        int flags;
        const char* vob;
        MenuButtons buttons;
    };
    // PlayTitle targets run on across the pages while slots start again at 0: album 7 is title 7
    // in slot 0 of page 2. Menu links use one-based page numbers, so the middle page leads to 1
    // and 3.
    const Case cases[] = {
        {0,
         menu::kPageNext,
         "Album 1 - Live.vob",
         {{0, kPlay, 1},
          {1, kPlay, 2},
          {2, kPlay, 3},
          {3, kPlay, 4},
          {4, kPlay, 5},
          {5, kPlay, 6},
          {7, kMenu, 2}}},
        {6,
         menu::kPagePrevious | menu::kPageNext,
         "Album 7 - Live.vob",
         {{0, kPlay, 7},
          {1, kPlay, 8},
          {2, kPlay, 9},
          {3, kPlay, 10},
          {4, kPlay, 11},
          {5, kPlay, 12},
          {6, kMenu, 1},
          {7, kMenu, 3}}},
        {12, menu::kPagePrevious, "Album 13 - Live.vob", {{0, kPlay, 13}, {6, kMenu, 2}}},
    };
    for (int m = 0; m < 3; ++m) {
        SCOPED_TRACE(m);
        const MenuPagePlan& menu = p.menus[m];
        EXPECT_EQ(menu.page.first, cases[m].first);
        // A menu page has no playing song; its current entry is simply the first album it lists.
        EXPECT_EQ(menu.page.current, cases[m].first);
        EXPECT_EQ(menu.page.flags, cases[m].flags);
        EXPECT_EQ(menu.vob, kTemp + cases[m].vob);
        EXPECT_EQ(menu.page.subpicturePath,
                  kTemp + "Audio DVD_" + std::to_string(m + 1) + "_sub.vob");
        EXPECT_EQ(buttonsOf(menu), cases[m].buttons);
    }
    // Each album's title page leads back to the menu page that lists it.
    const int menuPageOf[13] = {1, 1, 1, 1, 1, 1, 2, 2, 2, 2, 2, 2, 3};
    // With one song per album, p.songs[a] is the only song of album a. Its menu page is a / 6 + 1:
    // index 5 gives 1, index 6 gives 2 and index 12 gives 3.
    for (int a = 0; a < 13; ++a) {
        SCOPED_TRACE(a);
        EXPECT_EQ(buttonsOf(p.songs[a]),
                  (TitleButtons{{0, kLink, 1}, {8, TitleButtonKind::CallRootMenu, menuPageOf[a]}}));
    }
}

TEST(StructurePlan, OneAlbumOfSixSongsHasOnlySongButtons) {
    // Six songs fill a page exactly, the limit at which no second page, and so no "next", may
    // appear. A single album needs no album menu either, which leaves slot 8 unused.
    const StructurePlan p = plan({6});
    for (const SongPlan& song : p.songs) {
        SCOPED_TRACE(song.song);
        EXPECT_EQ(song.page.flags, 0);
        EXPECT_EQ(buttonsOf(song), (TitleButtons{{0, kLink, 1},
                                                 {1, kLink, 2},
                                                 {2, kLink, 3},
                                                 {3, kLink, 4},
                                                 {4, kLink, 5},
                                                 {5, kLink, 6}}));
    }
    EXPECT_TRUE(p.menus.empty());
}

}  // namespace
}  // namespace tavrel::pipeline
