// SPDX-License-Identifier: GPL-3.0-or-later
#include "author/authoring_run.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "author/commands.h"
#include "base/fatal_error.h"
#include "disc_media.h"
#include "support/log_capture.h"
#include "verify/disc_navigator.h"
#include "support/temp_folder.h"

namespace tavrel::author {
namespace {

using verify::DvdNavigator;
using verify::NavDomain;
using verify::NavEvent;

// Authors small discs into a temporary folder and checks what ends up there. The helpers build the
// input from the inside out: a cell goes into a source, sources into a program chain, the chain
// into a title group. A run writes the titleset first and then the manager, which is given the
// same output folder and the number of titlesets to cover. Results are read back through
// DvdNavigator, from the written files or from the captured log, and the error cases expect a
// FatalError.
const Command kJumpTitleOne = {0x30, 0x02, 0, 0, 0, 0x01, 0, 0};  // JumpTT 1

// Only the still time is set on the single cell; its other fields keep the defaults of
// CellDescription.
std::unique_ptr<Source> wholeVob(const std::string& file, int still) {
    auto source = std::make_unique<Source>();
    source->fileName = file;
    CellDescription cell;
    cell.stillTime = still;
    source->cells.push_back(cell);
    return source;
}

// A title group of songs, each one program of the title, the post command starting it again.
// With buttons every song gets its own copy of the VOB; without, the songs share one.
std::unique_ptr<PgcGroup> titleGroup(const std::string& vob, int songs, bool buttons = false) {
    auto group = std::make_unique<PgcGroup>(DomainKind::Titles);
    auto pgc = std::make_unique<Pgc>();
    for (int i = 0; i < songs; ++i) {
        pgc->sources.push_back(wholeVob(vob, 0));
        if (buttons) {
            // Programs count from one, so the song at index 0 gets a button linking to program 1
            // and the song at index 3 one linking to program 4.
            ButtonDescription button;
            button.x1 = 10;
            button.x2 = 20;
            button.commands.push_back(linkPgn(i + 1));
            addButton(*pgc->sources.back(), button);
        }
    }
    pgc->postCommands.push_back(jumpVtsTt(1));
    group->pgcs.push_back(std::move(pgc));
    return group;
}

TEST(AuthoringRun, ManagerMenusComeFirstAndLeadToTheTitle) {
    testing::TempFolder folder;
    DiscMedia media(folder, false, Audio::Mp2);
    const std::string output = folder.file("disc");
    AuthoringRun run;
    MenuGroup noMenus;
    auto titles = titleGroup(media.songVob, 2);
    // Nothing has been written to the output folder yet, so the titleset takes number 1, which is
    // also the count handed to createManager below.
    EXPECT_EQ(run.createTitleset(noMenus, *titles, output), 1);

    MenuGroup manager;
    auto group = std::make_unique<PgcGroup>(DomainKind::ManagerMenus);
    auto pgc = std::make_unique<Pgc>();
    // A still time of 255 holds the picture indefinitely, which lets playToStill stop on this menu
    // while its button can still be activated.
    pgc->sources.push_back(wholeVob(media.menuVob, 255));
    addEntry(*pgc, "title");
    ButtonDescription button;
    button.x1 = 100;
    button.y1 = 100;
    button.x2 = 300;
    button.y2 = 140;
    button.commands.push_back(kJumpTitleOne);
    addButton(*pgc, button);
    pgc->buttonColourTable = kProjectButtonColours;
    group->pgcs.push_back(std::move(pgc));
    addLanguage(manager, "en", std::move(group));
    run.createManager(nullptr, manager, output, 1);

    EXPECT_TRUE(std::filesystem::exists(output + "/VIDEO_TS/VIDEO_TS.VOB"));
    EXPECT_EQ(testing::readFile(output + "/VIDEO_TS/VIDEO_TS.IFO"),
              testing::readFile(output + "/VIDEO_TS/VIDEO_TS.BUP"));
    DvdNavigator nav;
    ASSERT_TRUE(nav.open(output)) << nav.error();
    ASSERT_EQ(nav.playToStill(), NavEvent::Still) << nav.libraryLog();
    EXPECT_EQ(nav.location().domain, NavDomain::ManagerMenu);
    EXPECT_EQ(nav.location().pgc, 1);
    ASSERT_EQ(nav.buttons().size(), 1u);
    EXPECT_EQ(nav.buttons()[0].command, kJumpTitleOne);
    EXPECT_EQ(nav.buttons()[0].x1, 100);
    // Buttons are numbered from one here, so this activates the entry at index 0 of buttons().
    // Playback then runs on to a NAV pack, so that the location checked below lies inside the
    // title.
    ASSERT_TRUE(nav.activateButton(1));
    ASSERT_EQ(nav.playUntil(NavEvent::NavPack), NavEvent::NavPack);
    EXPECT_EQ(nav.location().domain, NavDomain::Title);
    EXPECT_EQ(nav.location().title, 1);
}

TEST(AuthoringRun, TitlesContinueInTheNextVobFile) {
    testing::TempFolder folder;
    DiscMedia media(folder, true, Audio::Lpcm);
    const std::string output = folder.file("disc");
    AuthoringRun run;
    // At 2,048 bytes a sector this caps a VOB file at 204,800 bytes, small enough for four short
    // songs to reach a fourth file.
    run.setMaxFileSectors(100);
    MenuGroup noMenus;
    auto titles = titleGroup(media.songVob, 4, true);
    run.createTitleset(noMenus, *titles, output);
    MenuGroup manager;
    run.createManager(nullptr, manager, output, 1);
    const std::string base = output + "/VIDEO_TS/VTS_01_";
    ASSERT_TRUE(std::filesystem::exists(base + "4.VOB"));
    EXPECT_EQ(std::filesystem::file_size(base + "1.VOB"), 100u * 2048);

    // Every NAV pack over all files is fixed: libdvdnav plays all four programs in order.
    DvdNavigator nav;
    ASSERT_TRUE(nav.open(output)) << nav.error();
    int program = 0;
    // The loop ends at the first NAV pack of program 4, before the post command can start the
    // title again and drop the number back to 1, which ASSERT_GE would reject.
    while (program < 4) {
        const NavEvent event = nav.playUntil(NavEvent::NavPack);
        ASSERT_EQ(event, NavEvent::NavPack) << nav.error() << nav.libraryLog();
        ASSERT_GE(nav.location().program, program);
        program = nav.location().program;
        // With buttons each song has its own VOB copy, so VOB id and program number run in step.
        EXPECT_EQ(nav.dsi().dsi_gi.vobu_vob_idn, program);
    }
}

TEST(AuthoringRun, LogsItsStepsAndFindsTheNextFreeTitleset) {
    testing::TempFolder folder;
    DiscMedia media(folder, false, Audio::Ac3);
    const std::string output = folder.file("disc") + "/";
    std::filesystem::create_directories(output + "VIDEO_TS");
    // Occupies number 1, which makes createTitleset move on to 2.
    testing::writeFile(output + "VIDEO_TS/VTS_01_0.IFO", "not ours");
    testing::LogCapture log;
    AuthoringRun run;
    MenuGroup noMenus;
    auto titles = titleGroup(media.songVob, 1);
    EXPECT_EQ(run.createTitleset(noMenus, *titles, output), 2);
    const std::string& text = log.log();
    const std::size_t creating = text.find("INFO: Creating VTS\n");
    const std::size_t picking = text.find("STAT: Picking VTS 02\n");
    const std::size_t processing = text.find("\nSTAT: Processing " + media.songVob + "...\n");
    const std::size_t fixed = text.find("STAT: fixed ");
    ASSERT_NE(creating, std::string::npos) << text;
    ASSERT_NE(picking, std::string::npos) << text;
    ASSERT_NE(processing, std::string::npos) << text;
    ASSERT_NE(fixed, std::string::npos) << text;
    // These are offsets into one log text, so a smaller one means an earlier step.
    EXPECT_LT(creating, picking);
    EXPECT_LT(picking, processing);
    EXPECT_LT(processing, fixed);
    EXPECT_TRUE(std::filesystem::is_directory(output + "AUDIO_TS"));
    // The foreign VTS_01 in front of ours is read as a titleset and refused, naming the file.
    MenuGroup manager;
    try {
        // A count of 2 makes the manager take in titleset 1 as well as the one just written.
        run.createManager(nullptr, manager, output, 2);
        ADD_FAILURE() << "accepted a foreign VTS_01_0.IFO";
    } catch (const base::FatalError& e) {
        EXPECT_NE(std::string(e.what()).find("VTS_01_0.IFO"), std::string::npos) << e.what();
    }
    // The step is logged before the failure, so its line is there although the manager was
    // refused.
    EXPECT_NE(log.log().find("INFO: Creating table of contents\n"), std::string::npos);
}

TEST(AuthoringRun, TitlesetWithoutTitlesIsFatal) {
    testing::TempFolder folder;
    AuthoringRun run;
    MenuGroup noMenus;
    PgcGroup titles(DomainKind::Titles);
    try {
        run.createTitleset(noMenus, titles, folder.file("disc"));
        ADD_FAILURE() << "no error";
    } catch (const base::FatalError& e) {
        EXPECT_STREQ(e.what(), "ERR:  no titles defined");
    }
    MenuGroup manager;
    // One titleset is announced although the call above completed none, so the manager fails as
    // well.
    EXPECT_THROW(run.createManager(nullptr, manager, folder.file("disc"), 1), base::FatalError);
}

}  // namespace
}  // namespace tavrel::author
