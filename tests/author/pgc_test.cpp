// SPDX-License-Identifier: GPL-3.0-or-later
#include "author/pgc.h"

#include <gtest/gtest.h>

#include "base/fatal_error.h"
#include "support/log_capture.h"

using namespace tavrel::author;
using namespace tavrel::testing;
using tavrel::base::FatalError;

namespace {

// Tests the checks on a PGC group, the helpers that add entries, buttons and languages to records,
// and the linking of sources to VOB descriptions. The tests build their records by hand, mostly
// through addPgc, which appends a PGC to the group and gives it one source with a single cell per
// file name. They then run the check or link and read back the changed fields and the counted log
// lines. A returned reference stays valid while the group grows, because each PGC lives behind its
// own unique_ptr. A LogCapture has to exist before the call whose messages are counted.
Pgc& addPgc(PgcGroup& group, const std::vector<std::string>& files, int firstKind = 1) {
    Pgc& pgc = *group.pgcs.emplace_back(std::make_unique<Pgc>());
    for (const std::string& file : files) {
        auto source = std::make_unique<Source>();
        source->fileName = file;
        CellDescription cell;
        cell.chapterKind = firstKind;
        source->cells.push_back(cell);
        pgc.sources.push_back(std::move(source));
    }
    return pgc;
}

}  // namespace

TEST(PgcCheck, PgcWithoutPostCommandsStillsItsLastCell) {
    PgcGroup group(DomainKind::TitlesetMenus);
    Pgc& still = addPgc(group, {"a.vob", "b.vob"});
    Pgc& looping = addPgc(group, {"c.vob"});
    // A single post command keeps this PGC's last cell from being stilled.
    looping.postCommands.push_back({0x20, 0x04, 0, 0, 0, 0, 0, 1});
    checkPgcGroup(group);
    EXPECT_EQ(still.sources[0]->cells[0].stillTime, 0);
    // Only the last cell of the last source gets 255; the cell of a.vob, checked above, keeps 0
    // although it is the last one of its own source.
    EXPECT_EQ(still.sources[1]->cells[0].stillTime, 255);
    EXPECT_EQ(looping.sources[0]->cells[0].stillTime, 0);
}

TEST(PgcCheck, FirstCellBecomesAChapter) {
    LogCapture log;
    PgcGroup group(DomainKind::Titles);
    Pgc& pgc = *group.pgcs.emplace_back(std::make_unique<Pgc>());
    // Built without addPgc, which would give this source a cell; the check has to step over the
    // empty source to find the first cell of the PGC.
    pgc.sources.push_back(std::make_unique<Source>());
    pgc.sources[0]->fileName = "empty.vob";
    auto second = std::make_unique<Source>();
    second->cells.push_back({.chapterKind = kProgramCell});
    pgc.sources.push_back(std::move(second));
    pgc.postCommands.push_back({});
    checkPgcGroup(group);
    EXPECT_EQ(pgc.sources[1]->cells[0].chapterKind, kChapterCell);
    EXPECT_EQ(log.count("WARN: Source has no cells (empty.vob) in PGC 0\n"), 1);
    EXPECT_EQ(log.count("WARN: First cell is not marked as a chapter in PGC 0, setting chapter "
                        "flag\n"),
              1);
}

TEST(PgcCheck, EntryErrorsAreFatalAfterTheGroup) {
    {
        LogCapture log;
        PgcGroup group(DomainKind::TitlesetMenus);
        addEntry(addPgc(group, {"a.vob"}), "root");
        addPgc(group, {"b.vob"});
        // PGCs 0 and 2 both claim root. Each addEntry call sees one PGC and accepts it, so the
        // clash only shows when the whole group is checked; the message names the later PGC by its
        // index from 0.
        addEntry(addPgc(group, {"c.vob"}), "root");
        EXPECT_THROW(checkPgcGroup(group), FatalError);
        EXPECT_EQ(log.count("ERR:  Multiple definitions for entry root, 2nd occurance in PGC #2\n"),
                  1);
    }
    {
        LogCapture log;
        PgcGroup group(DomainKind::TitlesetMenus);
        addEntry(addPgc(group, {"a.vob"}), "title");
        addEntry(addPgc(group, {"b.vob"}), "ptt");
        EXPECT_THROW(checkPgcGroup(group), FatalError);
        EXPECT_EQ(log.count("ERR:  Entry title is not allowed for menu type VTSM\n"), 1);
        // One error in total shows that ptt passes in a titleset menu while title does not.
        EXPECT_EQ(log.count("ERR:"), 1);
    }
    // The title entry refused above is accepted in a manager menu domain.
    PgcGroup manager(DomainKind::ManagerMenus);
    addEntry(addPgc(manager, {"a.vob"}), "title");
    EXPECT_NO_THROW(checkPgcGroup(manager));
    EXPECT_EQ(manager.distinctEntries, 1);
}

TEST(PgcRecords, AddingEntriesButtonsAndLanguages) {
    LogCapture log;
    Pgc pgc;
    EXPECT_THROW(addEntry(pgc, "menu"), FatalError);
    addEntry(pgc, "root");
    EXPECT_THROW(addEntry(pgc, "root"), FatalError);
    // The entries field is a bit mask, and the two refused calls leave just the root bit in it.
    EXPECT_EQ(pgc.entries, 1u << kEntryRoot);
    EXPECT_EQ(log.count("ERR:  Unknown entry 'menu'\n"), 1);
    EXPECT_EQ(log.count("ERR:  Defined entry 'root' multiple times for the same PGC\n"), 1);

    Source source;
    ButtonDescription named;
    named.name = "button";
    named.colourGroup = 3;
    addButton(source, ButtonDescription{});
    addButton(source, named);
    // A button without a name is named after its position, counted from 1.
    EXPECT_EQ(source.buttons[0].name, "1");
    // The group 3 set by the caller is not kept.
    EXPECT_EQ(source.buttons[1].colourGroup, 1);
    // Starts at 2 because the source already holds two buttons, so it ends with exactly 36 and the
    // next call must throw. The PGC gets only 34 and stays under the limit.
    for (int i = 2; i < kMaxButtons; ++i) addButton(pgc, named), addButton(source, named);
    EXPECT_THROW(addButton(source, named), FatalError);
    EXPECT_EQ(source.buttons.size(), 36u);
    EXPECT_EQ(log.count("ERR:  Limit of up to 36 buttons\n"), 1);

    MenuGroup menus;
    addLanguage(menus, "EN", std::make_unique<PgcGroup>(DomainKind::TitlesetMenus));
    EXPECT_EQ(menus.languages[0].code, "en");
    // A language whose group holds no PGC does not count as having menus.
    EXPECT_FALSE(menus.hasMenus());
    EXPECT_THROW(addLanguage(menus, "eng", nullptr), FatalError);
    EXPECT_EQ(log.count("ERR:  Menu language 'eng' is not two letters.\n"), 1);
}

TEST(PgcLink, VobsWithoutButtonsAreSharedAndSoAreColourMaps) {
    LogCapture log;
    PgcGroup group(DomainKind::Titles);
    Pgc& first = addPgc(group, {"song.vob"});
    Pgc& second = addPgc(group, {"song.vob", "other.vob"});
    first.colourMap = std::make_shared<ColourMap>();
    first.colourMap->fill(kUnsetColour);
    (*first.colourMap)[9] = 0x525252;
    checkAndLink(group, group.streams);
    // Three sources name two different files, and both uses of song.vob end up on one description.
    ASSERT_EQ(group.streams.vobs.size(), 2u);
    EXPECT_EQ(first.sources[0]->vob, second.sources[0]->vob);
    // The second PGC had no map of its own, so it takes over the very object of the first through
    // the shared VOB.
    EXPECT_EQ(second.colourMap, first.colourMap);
    EXPECT_EQ(group.streams.vobs[0]->firstPgc, &first);
    EXPECT_EQ(group.streams.pgcs.size(), 2u);
    EXPECT_EQ(log.count("Conflict"), 0);
}

TEST(PgcLink, OwnPalettesOnASharedVobConflict) {
    LogCapture log;
    PgcGroup group(DomainKind::Titles);
    Pgc& first = addPgc(group, {"song.vob"});
    Pgc& second = addPgc(group, {"song.vob"});
    first.colourMap = std::make_shared<ColourMap>();
    // Both maps are created alike, so the warning comes from two separate map objects meeting on
    // one VOB, not from different colours.
    second.colourMap = std::make_shared<ColourMap>();
    checkAndLink(group, group.streams);
    EXPECT_EQ(log.count("WARN: Conflict in colormap between PGC 0 and 1\n"), 1);
}

TEST(PgcLink, VobsWithButtonsAreNeverShared) {
    LogCapture log;
    PgcGroup menus(DomainKind::TitlesetMenus);
    Pgc& a = addPgc(menus, {"menu.vob"});
    Pgc& b = addPgc(menus, {"menu.vob"});
    addButton(a, ButtonDescription{});
    addButton(b, ButtonDescription{});
    PgcGroup titles(DomainKind::Titles);
    Pgc& c = addPgc(titles, {"song.vob"});
    Pgc& d = addPgc(titles, {"song.vob"});
    // Here the buttons sit on the sources, while the menus above have them on the PGCs; either
    // place keeps the VOBs apart.
    addButton(*c.sources[0], ButtonDescription{});
    addButton(*d.sources[0], ButtonDescription{});
    checkAndLink(menus, menus.streams);
    checkAndLink(titles, titles.streams);
    EXPECT_EQ(menus.streams.vobs.size(), 2u);
    EXPECT_EQ(titles.streams.vobs.size(), 2u);
    EXPECT_EQ(titles.streams.vobs[1]->buttons.size(), 1u);
    // Unshared PGCs each get a default map of unset entries, without a conflict.
    EXPECT_NE(a.colourMap, b.colourMap);
    EXPECT_EQ((*a.colourMap)[0], kUnsetColour);
    EXPECT_EQ(log.count("Conflict"), 0);
}
