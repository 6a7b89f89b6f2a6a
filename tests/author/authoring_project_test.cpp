// SPDX-License-Identifier: GPL-3.0-or-later
#include "author/authoring_project.h"

#include <gtest/gtest.h>

#include <string>

#include "author/commands.h"
#include "base/fatal_error.h"

namespace tavrel::author {
namespace {

// Drives AuthoringProject through its calls and compares the description it builds, down to the
// bytes of the navigation commands, without authoring a disc: run() appears only where it must be
// refused. The calls nest: a titleset is opened first, then a title, then a VOB within it, then
// that VOB's buttons, and each level is closed before its parent. A call out of order returns
// Refused. After the calls, the tests read the PGCs back through titleGroup, menuGroup and
// menuPgcGroup.
const Palette kPipelinePalette = {255, 0, 0, 0, 255, 0, 0, 0, 255, 0, 0, 255, 0, 255, 0, 255, 0, 0};

// The start most tests share. None of them calls run() afterwards.
void openTitleset(AuthoringProject& project) {
    EXPECT_EQ(project.setOutputFolder("/tmp/out"), Outcome::Done);
    EXPECT_EQ(project.beginTitleset(), Outcome::Done);
}

TEST(AuthoringProject, PreconditionsReturnMinusOneAndChangeNothing) {
    AuthoringProject project;
    EXPECT_EQ(project.setOutputFolder(""), Outcome::Refused);
    // 256 characters are refused just as an empty name is. The last run() below shows that neither
    // attempt left a folder behind.
    EXPECT_EQ(project.setOutputFolder(std::string(256, 'a')), Outcome::Refused);
    EXPECT_EQ(project.beginTitle(nullptr, PostKind::PlayTitle, 1),
              Outcome::Refused);                 // no titleset
    EXPECT_EQ(project.run(), Outcome::Refused);  // no folder, no titleset
    ASSERT_EQ(project.beginTitleset(), Outcome::Done);
    EXPECT_EQ(project.beginTitleVob("a.vob", "a.sub"), Outcome::Refused);  // no title PGC
    EXPECT_EQ(project.endTitle(), Outcome::Refused);
    EXPECT_EQ(project.addMenuButton(MenuButtonKind::PlayTitle, 1, 1, 9, 9, 1, 0, 0),
              Outcome::Refused);
    // From here on a title is open, but no VOB yet, so buttons and endTitleVob are still refused.
    ASSERT_EQ(project.beginTitle(nullptr, PostKind::PlayTitle, 1), Outcome::Done);
    EXPECT_EQ(project.addTitleButton(TitleButtonKind::LinkProgram, 1, 1, 9, 9, 0, 1, 0),
              Outcome::Refused);  // no VOB yet
    EXPECT_EQ(project.endTitleVob(), Outcome::Refused);
    EXPECT_EQ(project.beginTitleVob("a.vob", ""),
              Outcome::Refused);  // sub-picture file name missing
    // Shows that the refused beginTitleVob opened nothing: a button still has no VOB to go to.
    EXPECT_EQ(project.addTitleButton(TitleButtonKind::LinkProgram, 1, 1, 9, 9, 0, 1, 0),
              Outcome::Refused);
    EXPECT_EQ(project.beginTitleVob("", "a.sub"), Outcome::Refused);
    ASSERT_EQ(project.beginTitleVob("a.vob", "a.sub"), Outcome::Done);
    EXPECT_EQ(project.endTitleVob(), Outcome::Done);
    EXPECT_EQ(project.endTitle(), Outcome::Done);
    EXPECT_EQ(project.endTitle(), Outcome::Refused);  // nothing open any more
    EXPECT_EQ(project.run(), Outcome::Refused);       // still no output folder
    // A fresh project, so that the limit is counted from zero. Titlesets can be begun one after
    // another, with nothing to close in between.
    AuthoringProject full;
    for (int i = 0; i < AuthoringProject::kMaxTitlesets; ++i)
        ASSERT_EQ(full.beginTitleset(), Outcome::Done);
    EXPECT_EQ(full.beginTitleset(), Outcome::Refused);
}

// Each kind of post command, with the title number that only PlayTitle uses: the other kinds get
// 5, and it shows up nowhere in their bytes.
TEST(AuthoringProject, PostCommandByKind) {
    struct Case {
        PostKind kind;
        int title;
        Command expected;
    };
    const Case cases[] = {
        {PostKind::PlayTitle, 3, {0x30, 0x03, 0, 0, 0, 3, 0, 0}},
        {PostKind::PlayTitle, 0, {0x30, 0x03, 0, 0, 0, 1, 0, 0}},  // title 0 plays title 1
        {PostKind::CallManager, 5, {0x30, 0x08, 0, 0, 0, 0xC0, 0, 0}},
        {PostKind::CallRootMenu, 5, {0x30, 0x08, 0, 0, 0, 0x83, 0, 0}},
        {PostKind::None, 5, {}},
        {static_cast<PostKind>(9), 5, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.kind));
        // A new project for each case, because titles add up within one and front() would keep
        // returning the first.
        AuthoringProject project;
        openTitleset(project);
        ASSERT_EQ(project.beginTitle(nullptr, c.kind, c.title), Outcome::Done);
        ASSERT_EQ(project.endTitle(), Outcome::Done);
        const Pgc& pgc = *project.titleGroup(0)->pgcs.front();
        // None and an unknown kind still leave one command in the list, with all its bytes zero,
        // rather than an empty list.
        ASSERT_EQ(pgc.postCommands.size(), 1u);
        EXPECT_EQ(pgc.postCommands.front(), c.expected);
        EXPECT_EQ(pgc.buttonColourTable, kProjectButtonColours);
        // No palette was given, so the PGC has no colour map, while the button colours are set all
        // the same.
        EXPECT_FALSE(pgc.colourMap);
    }
}

TEST(AuthoringProject, PaletteTriplesBecomeStudioRangeYCrCb) {
    // ITU-R BT.601: Y = 16 + 0.257 R + 0.504 G + 0.098 B, Cr = 128 + 0.439 R - 0.368 G -
    // 0.071 B, Cb = 128 - 0.148 R - 0.291 G + 0.439 B, each rounded.
    struct Case {
        int red, green, blue;
        std::uint32_t entry;
    } cases[] = {{255, 0, 0, 0x52F05A},
                 {0, 255, 0, 0x912236},
                 {0, 0, 255, 0x296EF0},
                 {255, 255, 255, 0xEB8080},
                 {0, 0, 0, 0x108080}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.entry);
        // Y is the top byte, then Cr, then Cb. For pure red, Y = 16 + 65.5, rounded to 82 (0x52),
        // Cr = 128 + 111.9, rounded to 240 (0xF0), and Cb = 128 - 37.7, rounded to 90 (0x5A).
        EXPECT_EQ(paletteEntry(c.red, c.green, c.blue), c.entry);
    }
    AuthoringProject project;
    openTitleset(project);
    ASSERT_EQ(project.beginTitle(&kPipelinePalette, PostKind::PlayTitle, 1), Outcome::Done);
    ASSERT_EQ(project.endTitle(), Outcome::Done);
    const Pgc& pgc = *project.titleGroup(0)->pgcs.front();
    ASSERT_TRUE(pgc.colourMap);
    const ColourMap& map = *pgc.colourMap;
    // The six triples go to entries 9, 10, 11, 13, 14 and 15 in that order, so the fourth, blue,
    // lands at 13 and entry 12 is skipped.
    EXPECT_EQ(map[9], 0x52F05Au);
    EXPECT_EQ(map[10], 0x912236u);
    EXPECT_EQ(map[11], 0x296EF0u);
    EXPECT_EQ(map[13], 0x296EF0u);
    EXPECT_EQ(map[14], 0x912236u);
    EXPECT_EQ(map[15], 0x52F05Au);
    // These are the entries that no triple reaches, so they must stay marked as unset.
    for (int i : {0, 1, 2, 3, 4, 5, 6, 7, 8, 12}) {
        SCOPED_TRACE(i);
        EXPECT_GE(map[i], kUnsetColour);
    }
}

TEST(AuthoringProject, SongPageStartsWithTheSongsOwnButton) {
    // Two pages of an album, songs 1..6 and 7..8: song n links to program n, and the VOB of
    // song n becomes program n, so its page starts on its own button.
    AuthoringProject project;
    openTitleset(project);
    ASSERT_EQ(project.beginTitle(&kPipelinePalette, PostKind::PlayTitle, 1), Outcome::Done);
    for (int song = 1; song <= 8; ++song) {
        SCOPED_TRACE(song);
        ASSERT_EQ(project.beginTitleVob("song.vob", "page.sub"), Outcome::Done);
        // The songs of the page, then "previous" or "next", then "menu".
        const int first = song <= 6 ? 1 : 7;
        // Songs 1 to 6 on the first page, and 7 to 8 on the second, where the minimum cuts the row
        // short.
        for (int n = first; n <= std::min(first + 5, 8); ++n)
            ASSERT_EQ(project.addTitleButton(TitleButtonKind::LinkProgram, 10, 20, 30, 43, 0, n, 0),
                      Outcome::Done);
        // "Next" on the first page goes to song 7 and "previous" on the second to song 6. The
        // button therefore comes seventh on the first page and third on the second.
        ASSERT_EQ(project.addTitleButton(TitleButtonKind::LinkProgram, 10, 20, 30, 43, 0,
                                         first == 1 ? 7 : 6, 0),
                  Outcome::Done);
        ASSERT_EQ(project.addTitleButton(TitleButtonKind::CallRootMenu, 10, 20, 30, 43, 0, 0, 1),
                  Outcome::Done);
        ASSERT_EQ(project.endTitleVob(), Outcome::Done);
    }
    ASSERT_EQ(project.endTitle(), Outcome::Done);
    const Pgc& pgc = *project.titleGroup(0)->pgcs.front();
    // The place of each song on its own page: songs 7 and 8 are the first two of page two.
    const int expected[] = {1, 2, 3, 4, 5, 6, 1, 2};
    for (int i = 0; i < 8; ++i) EXPECT_EQ(pgc.sources[i]->firstButton, expected[i]) << i;
    // Links to a song carry its own button: song 3 is button 3, "next" (song 7) button 1,
    // "previous" on page 2 (song 6) button 6.
    EXPECT_EQ(pgc.sources[0]->buttons[2].commands[0], (Command{0x20, 0x06, 0, 0, 0, 0, 3 << 2, 3}));
    // The link keeps the button number in the upper six bits of its seventh byte, hence the shift
    // by 2, and the program in the last byte.
    EXPECT_EQ(pgc.sources[0]->buttons[6].commands[0], (Command{0x20, 0x06, 0, 0, 0, 0, 1 << 2, 7}));
    EXPECT_EQ(pgc.sources[7]->buttons[2].commands[0], (Command{0x20, 0x06, 0, 0, 0, 0, 6 << 2, 6}));
    // Entering the title selects song 1's button; the first VOBU of song n (a cell of its own,
    // where the chapter keys land) selects song n's, the end of song n song n + 1's; one cell
    // command per button, SetHL_BTNN 1..6.
    ASSERT_EQ(pgc.preCommands.size(), 1u);
    // SetHL_BTNN takes the button in the upper six bits of a 16-bit value: button 1 is 1 << 10, or
    // 0x0400, so its high byte is 0x04.
    EXPECT_EQ(pgc.preCommands[0], (Command{0x56, 0, 0, 0, 0x04, 0, 0, 0}));
    // Six commands serve all eight songs, because a song's own button is never beyond the sixth.
    ASSERT_EQ(pgc.cellCommands.size(), 6u);
    for (int button = 1; button <= 6; ++button)
        EXPECT_EQ(pgc.cellCommands[button - 1],
                  (Command{0x56, 0, 0, 0, uint8_t(button << 2), 0, 0, 0}));
    // Cell commands are numbered from 1 and 0 means none. Song 6 hands over to song 7, the first
    // on its page, so it has 1, and song 8 has no successor.
    const int atTheEnd[] = {2, 3, 4, 5, 6, 1, 2, 0};
    for (int i = 0; i < 8; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(pgc.sources[i]->firstVobuCommand, expected[i]);
        EXPECT_EQ(pgc.sources[i]->cells.back().command, atTheEnd[i]);
    }
}

// Every button gets the same title 2, program 4 and menu 7, so the expected bytes show which of
// these each kind uses.
TEST(AuthoringProject, TitleVobCarriesOneWholeCellAndItsButtons) {
    AuthoringProject project;
    openTitleset(project);
    ASSERT_EQ(project.beginTitle(&kPipelinePalette, PostKind::PlayTitle, 1), Outcome::Done);
    ASSERT_EQ(project.beginTitleVob("song.vob", "page.sub"), Outcome::Done);
    struct Case {
        TitleButtonKind kind;
        Command expected;
    };
    const Case cases[] = {
        {TitleButtonKind::LinkProgram, {0x20, 0x06, 0, 0, 0, 0, 0, 4}},      // LinkPGN program 4
        {TitleButtonKind::PlayTitle, {0x30, 0x03, 0, 0, 0, 2, 0, 0}},        // JumpVTS_TT title 2
        {TitleButtonKind::CallRootMenu, {0x30, 0x08, 0, 0, 0, 0x83, 0, 0}},  // CallSS root menu
        {TitleButtonKind::CallManager, {0x30, 0x08, 0, 0, 0, 0xC0, 0, 0}},   // CallSS manager PGC 0
        {static_cast<TitleButtonKind>(4), {}},
    };
    for (const Case& c : cases)
        ASSERT_EQ(project.addTitleButton(c.kind, 10, 20, 30, 43, 2, 4, 7), Outcome::Done);
    ASSERT_EQ(project.endTitleVob(), Outcome::Done);
    ASSERT_EQ(project.endTitle(), Outcome::Done);
    const Pgc& pgc = *project.titleGroup(0)->pgcs.front();
    ASSERT_EQ(pgc.sources.size(), 1u);
    const Source& source = *pgc.sources.front();
    EXPECT_EQ(source.fileName, "song.vob");
    EXPECT_EQ(source.subpictureFileName, "page.sub");
    ASSERT_EQ(source.cells.size(), 1u);
    // The cell runs from the start to a negative end time, which stands for the end of the VOB.
    EXPECT_EQ(source.cells[0].startTime, 0);
    EXPECT_LT(source.cells[0].endTime, 0);
    EXPECT_EQ(source.cells[0].chapterKind, kChapterCell);
    EXPECT_EQ(source.cells[0].stillTime, 0);
    // The unknown kind is not dropped: it becomes a button like the others, with a command of
    // zeros.
    ASSERT_EQ(source.buttons.size(), std::size(cases));
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(i);
        const ButtonDescription& b = source.buttons[i];
        EXPECT_EQ(b.name, "button");
        EXPECT_EQ(b.x1, 10);
        EXPECT_EQ(b.y2, 43);
        EXPECT_EQ(b.colourGroup, 1);
        ASSERT_EQ(b.commands.size(), 1u);
        EXPECT_EQ(b.commands[0], cases[i].expected);
    }
}

// Two menus, one that waits on a still and one that loops, followed by the language that is added
// when the menus are closed.
TEST(AuthoringProject, MenusGetRootOnceAndTheirLanguage) {
    AuthoringProject project;
    openTitleset(project);
    ASSERT_EQ(project.beginMenu(true, "menu1.vob", &kPipelinePalette), Outcome::Done);
    ASSERT_EQ(project.addMenuButton(MenuButtonKind::PlayTitle, 1, 2, 3, 4, 5, 0, 0), Outcome::Done);
    // Chapter 258 is 0x0102, so it fills both bytes of the chapter number and would show up a
    // swapped or missing one.
    ASSERT_EQ(project.addMenuButton(MenuButtonKind::PlayChapter, 1, 2, 3, 4, 5, 258, 0),
              Outcome::Done);
    ASSERT_EQ(project.addMenuButton(MenuButtonKind::LinkMenu, 1, 2, 3, 4, 5, 0, 2), Outcome::Done);
    ASSERT_EQ(project.addMenuButton(static_cast<MenuButtonKind>(3), 1, 2, 3, 4, 5, 0, 2),
              Outcome::Done);
    ASSERT_EQ(project.endMenu(), Outcome::Done);
    ASSERT_EQ(project.endMenu(), Outcome::Done);  // a second call appends nothing
    ASSERT_EQ(project.beginMenu(false, "menu2.vob", nullptr), Outcome::Done);
    ASSERT_EQ(project.endMenu(), Outcome::Done);
    const PgcGroup* group = project.menuPgcGroup(0);
    ASSERT_NE(group, nullptr);
    ASSERT_EQ(group->pgcs.size(), 2u);
    const Pgc& first = *group->pgcs[0];
    const Pgc& second = *group->pgcs[1];
    // Only the first menu of the titleset is the root menu; the second has no entry bits at all.
    EXPECT_EQ(first.entries, 1u << kEntryRoot);
    EXPECT_EQ(second.entries, 0u);
    // The first argument of beginMenu decides this: true gives a still of 255 and no post command,
    // false gives no still and a post command that links back to cell 1.
    EXPECT_EQ(first.sources.front()->cells.front().stillTime, 255);
    EXPECT_TRUE(first.postCommands.empty());
    EXPECT_EQ(second.sources.front()->cells.front().stillTime, 0);
    ASSERT_EQ(second.postCommands.size(), 1u);
    EXPECT_EQ(second.postCommands[0], (Command{0x20, 0x07, 0, 0, 0, 0, 0, 1}));  // LinkCN 1
    // A menu's buttons are kept on the PGC, while a title's are kept on each source.
    ASSERT_EQ(first.buttons.size(), 4u);
    EXPECT_EQ(first.buttons[0].commands[0], (Command{0x30, 0x03, 0, 0, 0, 5, 0, 0}));
    EXPECT_EQ(first.buttons[1].commands[0], (Command{0x30, 0x05, 0x01, 0x02, 0, 5, 0, 0}));
    EXPECT_EQ(first.buttons[2].commands[0], (Command{0x20, 0x04, 0, 0, 0, 0, 0, 2}));
    EXPECT_EQ(first.buttons[3].commands[0], Command{});

    // The language is added by endMenus, not by beginMenu or endMenu.
    EXPECT_TRUE(project.menuGroup(0)->languages.empty());
    ASSERT_EQ(project.endMenus(), Outcome::Done);
    ASSERT_EQ(project.menuGroup(0)->languages.size(), 1u);
    EXPECT_EQ(project.menuGroup(0)->languages[0].code, "en");
    EXPECT_TRUE(project.menuGroup(0)->hasMenus());
}

// endMenus must not create a menu by itself, or a disc with one album would get an empty menu
// domain.
TEST(AuthoringProject, SingleAlbumHasNoMenuDomain) {
    AuthoringProject project;
    openTitleset(project);
    ASSERT_EQ(project.endMenus(), Outcome::Done);
    EXPECT_FALSE(project.menuGroup(0)->hasMenus());
}

// 36 buttons are accepted and the next throws, so this limit is an exception and not a Refused
// result like the order mistakes.
TEST(AuthoringProject, ThirtySeventhButtonIsFatal) {
    AuthoringProject project;
    openTitleset(project);
    ASSERT_EQ(project.beginTitle(nullptr, PostKind::PlayTitle, 1), Outcome::Done);
    ASSERT_EQ(project.beginTitleVob("a.vob", "a.sub"), Outcome::Done);
    for (int i = 0; i < 36; ++i)
        ASSERT_EQ(project.addTitleButton(TitleButtonKind::LinkProgram, 1, 1, 9, 9, 0, 1, 0),
                  Outcome::Done);
    // Caught by hand so that the message can be compared as well. ADD_FAILURE is reached only when
    // nothing was thrown.
    try {
        project.addTitleButton(TitleButtonKind::LinkProgram, 1, 1, 9, 9, 0, 1, 0);
        ADD_FAILURE() << "no error";
    } catch (const base::FatalError& e) {
        EXPECT_STREQ(e.what(), "ERR:  Limit of up to 36 buttons");
    }
}

// Ticks are 1/90000 s, so 1.5 s is 135000. Halves decide the rounding: 0.0000055 s is 0.495 ticks
// and becomes 0, 0.0000056 s is 0.504 and becomes 1.
TEST(AuthoringProject, CellTimesInTicks) {
    EXPECT_EQ(secondsToTicks(0.0), 0);
    EXPECT_EQ(secondsToTicks(1.5), 135000);
    EXPECT_EQ(secondsToTicks(0.0000055), 0);
    EXPECT_EQ(secondsToTicks(0.0000056), 1);
    // A negative time has to stay negative, since a cell's end below 0 marks one that runs to the
    // end of its VOB.
    EXPECT_LT(secondsToTicks(-1.0), 0);
}

}  // namespace
}  // namespace tavrel::author
