// SPDX-License-Identifier: GPL-3.0-or-later
#include "pipeline/disc_structure.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "base/text.h"
#include "disc_fixture.h"
#include "fake_engines.h"
#include "support/temp_folder.h"

namespace tavrel::pipeline {
namespace {

using testing::ButtonCall;
using testing::FakeEngines;
using testing::makeDisc;

// Step 1's songs one after another, then the authoring, as a build with one worker makes them.
void buildWholeStructure(const BuildDisc& disc, const tavrel::testing::TempFolder& temp,
                         FakeEngines& engines, const std::string& destination = {}) {
    StructureOptions options;
    options.destinationFolder = destination;
    // The songs and the authoring work from this one plan, so both use the same file names and
    // page layout.
    const StructurePlan plan = planDiscStructure(disc, TempNames(temp.path()), options);
    SongVobs songs(plan, engines, AudioFormat::Ac3);
    // A song's failure comes back as a message. The assertion then leaves this helper before the
    // authoring, but the calling test goes on.
    for (int i = 0; i < static_cast<int>(plan.songs.size()); ++i)
        ASSERT_EQ(songs.make(i, [](int64_t, int64_t) {}), std::nullopt);
    // The button rectangles are collected while the songs are made, so the authoring has to come
    // after the loop.
    authorDisc(plan, songs.rects(), options, engines, {});
}

// Runs a whole build in its constructor, so a test has just to read what the engines recorded. The
// callbacks hold a pointer to this object, which therefore must not be copied or moved.
struct PlannedDisc {
    tavrel::testing::TempFolder temp;
    FakeEngines engines;
    BuildDisc disc;

    explicit PlannedDisc(const std::vector<int>& songsPerAlbum) : disc(makeDisc(songsPerAlbum)) {
        // Tells the fake renderer how many entries exist in total. It subtracts the page's first
        // entry and caps the rest at six: with 7 songs, the page starting at 6 gets one rectangle.
        engines.entryCount = [this](const PageRequest& page) {
            return page.albumList ? static_cast<int>(disc.albums.size())
                                  : static_cast<int>(disc.albums[page.albumIndex].songs.size());
        };
        // Has to be set before the build, because createAuthoring hands a copy to the sink, which
        // calls it as each title VOB is added.
        engines.listTemp = [this] {
            std::vector<std::string> files;
            for (const auto& e : std::filesystem::directory_iterator(temp.path()))
                files.push_back(e.path().filename().string());
            return files;
        };
        buildWholeStructure(disc, temp, engines, temp.path() + "out/");
    }

    // Buttons of one title VOB (0-based album, song) or one menu page.
    std::vector<ButtonCall> buttonsOf(const std::string& vob) const {
        // Matches on the full path and keeps the order in which buttons were added, which the
        // command checks rely on.
        std::vector<ButtonCall> result;
        for (const ButtonCall& b : engines.authoring.buttons)
            if (b.vob == vob) result.push_back(b);
        return result;
    }
    std::string songVob(int a, int s) const {
        return TempNames(temp.path()).songVob(a, s, disc.albums[a].songs[s].title);
    }
};

// (kind, target) of each button in slot order; the target is the program for title buttons and
// the title (kind 0) or menu page (kind 2) for menu buttons.
std::vector<std::pair<int, int>> commands(const std::vector<ButtonCall>& buttons) {
    std::vector<std::pair<int, int>> result;
    for (const ButtonCall& b : buttons) {
        // For example, {0, 3} on a title VOB leads to program 3 but on a menu VOB to title 3,
        // while {2, 1} leads to menu page 1 from either.
        int target = b.menu ? (b.kind == 0 ? b.title : b.pgc) : (b.kind == 2 ? b.pgc : b.program);
        result.emplace_back(b.kind, target);
    }
    return result;
}

using Commands = std::vector<std::pair<int, int>>;

// Six songs just fill a page, so there is no Next button, and a single album needs no menu to
// choose from. endMenus is still called once.
TEST(DiscStructure, OneAlbumOfSixSongsHasOnePageAndNoMenus) {
    PlannedDisc run({6});
    EXPECT_EQ(run.engines.authoring.titleNumbers, std::vector<int>{1});
    EXPECT_EQ(run.engines.authoring.postKinds, std::vector<PostKind>{PostKind::PlayTitle});
    ASSERT_EQ(run.engines.authoring.titleVobs.size(), 6u);
    for (int s = 0; s < 6; ++s) {
        SCOPED_TRACE(s);
        EXPECT_EQ(commands(run.buttonsOf(run.songVob(0, s))),
                  (Commands{{0, 1}, {0, 2}, {0, 3}, {0, 4}, {0, 5}, {0, 6}}));
        // With one worker the pages are requested in song order, so page request s belongs to song
        // s.
        EXPECT_EQ(run.engines.pages[s].flags, 0);
    }
    EXPECT_TRUE(run.engines.authoring.menuVobs.empty());
    EXPECT_EQ(run.engines.authoring.endMenusCalls, 1);
    EXPECT_EQ(run.engines.authoring.runs, 1);
}

// Songs 1 to 6 share the first page and song 7 stands alone on the second. Next leads to program
// 7, the first song of the following page, and Previous to program 6, the last song of the page
// before.
TEST(DiscStructure, SeventhSongGetsASecondPageWithPrevious) {
    PlannedDisc run({7});
    for (int s = 0; s < 6; ++s) {
        SCOPED_TRACE(s);
        EXPECT_EQ(commands(run.buttonsOf(run.songVob(0, s))),
                  (Commands{{0, 1}, {0, 2}, {0, 3}, {0, 4}, {0, 5}, {0, 6}, {0, 7}}));
        EXPECT_EQ(run.engines.pages[s].flags, menu::kPageNext);
        EXPECT_EQ(run.engines.pages[s].first, 0);
        EXPECT_EQ(run.engines.pages[s].current, s);
    }
    EXPECT_EQ(commands(run.buttonsOf(run.songVob(0, 6))), (Commands{{0, 7}, {0, 6}}));
    EXPECT_EQ(run.engines.pages[6].flags, menu::kPagePrevious);
    EXPECT_EQ(run.engines.pages[6].first, 6);
}

// The fake places the first label at y 50 to 70, and the button has to end at 73; the other three
// edges stay those of the label.
TEST(DiscStructure, ButtonsReachThreeLinesBelowTheirLabel) {
    PlannedDisc run({1});
    std::vector<ButtonCall> buttons = run.buttonsOf(run.songVob(0, 0));
    ASSERT_EQ(buttons.size(), 1u);
    EXPECT_EQ(buttons[0].x1, 300);
    EXPECT_EQ(buttons[0].y1, 50);
    EXPECT_EQ(buttons[0].x2, 420);
    EXPECT_EQ(buttons[0].y2, 73);
}

TEST(DiscStructure, TwoAlbumsGetMenuButtonsAndOneAlbumMenu) {
    PlannedDisc run({2, 1});
    EXPECT_EQ(run.engines.authoring.titleNumbers, (std::vector<int>{1, 2}));
    EXPECT_EQ(commands(run.buttonsOf(run.songVob(0, 1))), (Commands{{0, 1}, {0, 2}, {2, 1}}));
    // Programs are numbered within an album, so the second album's only song is program 1 again.
    EXPECT_EQ(commands(run.buttonsOf(run.songVob(1, 0))), (Commands{{0, 1}, {2, 1}}));
    for (const ButtonCall& b : run.buttonsOf(run.songVob(1, 0)))
        if (b.kind == 2) {
            EXPECT_EQ(b.program, 0);
        }
    ASSERT_EQ(run.engines.authoring.menuVobs.size(), 1u);
    const std::string menu = run.engines.authoring.menuVobs[0];
    // A menu VOB is named after the first album on its page.
    EXPECT_EQ(menu, run.temp.path() + "Album 1 - Live.vob");
    EXPECT_EQ(commands(run.buttonsOf(menu)), (Commands{{0, 1}, {0, 2}}));
    // The album-menu page lists albums and has no audio.
    const PageRequest& page = run.engines.pages.back();
    EXPECT_TRUE(page.albumList);
    EXPECT_EQ(page.flags, 0);
    // makeDisc sets no title, and the menu's sub-picture is then named after "Audio DVD".
    EXPECT_EQ(page.subpicturePath, run.temp.path() + "Audio DVD_1_sub.vob");
    EXPECT_EQ(run.engines.multiplexedVobs.back(), menu);
}

// Thirteen albums split into pages of 6, 6 and 1. The middle page has links both ways, with the
// previous page's button ahead of the next one's, and the second page's VOB takes its name from
// album 7.
TEST(DiscStructure, ThirteenAlbumsGetThreeLinkedMenuPages) {
    PlannedDisc run(std::vector<int>(13, 1));
    const auto& menus = run.engines.authoring.menuVobs;
    ASSERT_EQ(menus.size(), 3u);
    EXPECT_EQ(menus[1], run.temp.path() + "Album 7 - Live.vob");
    EXPECT_EQ(commands(run.buttonsOf(menus[0])),
              (Commands{{0, 1}, {0, 2}, {0, 3}, {0, 4}, {0, 5}, {0, 6}, {2, 2}}));
    EXPECT_EQ(commands(run.buttonsOf(menus[1])),
              (Commands{{0, 7}, {0, 8}, {0, 9}, {0, 10}, {0, 11}, {0, 12}, {2, 1}, {2, 3}}));
    EXPECT_EQ(commands(run.buttonsOf(menus[2])), (Commands{{0, 13}, {2, 2}}));
    // Album 13's title pages lead back to the menu page that lists it.
    EXPECT_EQ(commands(run.buttonsOf(run.songVob(12, 0))), (Commands{{0, 1}, {2, 3}}));
}

// With eight songs, 1 to 6 use the first sub-picture and 7 and 8 the second. The fake writes a
// sub-picture just for the first song of a page, so the others have to refer to that file.
TEST(DiscStructure, SongsOfAPageShareTheFirstSongsSubpicture) {
    PlannedDisc run({8});
    const auto& vobs = run.engines.authoring.titleVobs;
    ASSERT_EQ(vobs.size(), 8u);
    EXPECT_EQ(vobs[2].first, run.temp.path() + "0_2_Song 3.vob");
    EXPECT_EQ(vobs[2].second, run.temp.path() + "Album 1 - Live_1_sub.vob");
    EXPECT_EQ(vobs[5].second, vobs[0].second);
    EXPECT_EQ(vobs[7].second, run.temp.path() + "Album 1 - Live_2_sub.vob");
}

TEST(DiscStructure, IntermediatesGoAsSoonAsTheirVobExists) {
    PlannedDisc run({3, 1});
    const TempNames names(run.temp.path());
    // Each entry is the folder's content as one title VOB was added to the authoring. The songs
    // were all made before that, so their intermediates must be gone by then.
    for (size_t v = 0; v < run.engines.authoring.filesAtVob.size(); ++v) {
        SCOPED_TRACE(v);
        for (const std::string& file : run.engines.authoring.filesAtVob[v]) {
            EXPECT_FALSE(base::endsWith(file, ".wav") || base::endsWith(file, ".bmp") ||
                         base::endsWith(file, ".m2v"))
                << file;
        }
    }
    // At the end only VOBs and sub-picture files are left beside the output folder.
    for (const auto& e : std::filesystem::directory_iterator(run.temp.path()))
        if (e.path().filename() != "out") {
            // Sub-picture files end in "_sub.vob" and so pass this check too. The listing does not
            // descend into the output folder.
            EXPECT_TRUE(base::endsWith(e.path().string(), ".vob")) << e.path();
        }
}

// The album, song and disc titles here hold slashes or "..", all of which go into file names. The
// second album is needed so that a menu page, named from the disc title, is made as well.
TEST(DiscStructure, TitlesNeverMoveFilesOutOfTheTemporaryFolder) {
    tavrel::testing::TempFolder temp;
    BuildDisc disc;
    disc.title = "../Disc";
    disc.albums.push_back({"Album 1 - A/B", {{"../../etc/x \"quoted\"", "/m/a.mp3", 1.0}}});
    disc.albums.push_back({"Album 2 - C", {{"plain", "/m/b.mp3", 1.0}}});
    FakeEngines engines;
    buildWholeStructure(disc, temp, engines);
    for (const std::string& vob : engines.multiplexedVobs) {
        SCOPED_TRACE(vob);
        // parent_path drops the trailing "/", which is put back to match the form of temp.path().
        EXPECT_EQ(std::filesystem::path(vob).parent_path().string() + "/", temp.path());
    }
    // Slashes become underscores, while dots and quotes stay: without a separator, ".." is just
    // part of a name.
    EXPECT_EQ(engines.multiplexedVobs[0], temp.path() + "0_0_.._.._etc_x \"quoted\".vob");
    EXPECT_EQ(engines.pages.back().subpicturePath, temp.path() + ".._Disc_1_sub.vob");
}

// The three menu pages start with albums 1, 7 and 13, all titled "Same". Without the page number
// in the later names, each page would overwrite the VOB of the one before.
TEST(DiscStructure, MenuPagesWhoseFirstAlbumsShareATitleKeepTheirOwnVobs) {
    tavrel::testing::TempFolder temp;
    BuildDisc disc;
    for (int a = 0; a < 13; ++a) disc.albums.push_back({"Same", {{"s", "/m/s.mp3", 1.0}}});
    // The default entryCount of 6 leaves the second and third menu pages without entry rectangles
    // (6 - 6 and 6 - 12), which does no harm as this test looks at names alone.
    FakeEngines engines;
    buildWholeStructure(disc, temp, engines);
    const auto& menus = engines.authoring.menuVobs;
    ASSERT_EQ(menus.size(), 3u);
    EXPECT_EQ(menus[0], temp.path() + "Same.vob");
    EXPECT_EQ(menus[1], temp.path() + "Same (page 2).vob");
    EXPECT_EQ(menus[2], temp.path() + "Same (page 3).vob");
    // Clean-up knows the same names.
    const std::vector<std::string> cleanup = cleanupFiles(disc, TempNames(temp.path()));
    for (const std::string& menu : menus)
        EXPECT_NE(std::find(cleanup.begin(), cleanup.end(), menu), cleanup.end()) << menu;
}

// The songs lie in the temporary folder itself, and the second has a name in the style of the
// build's own files, such as "0_2_Song 3.vob".
TEST(DiscStructure, NeverDeletesASongFileEvenWhereIntermediatesLive) {
    tavrel::testing::TempFolder temp;
    testing::touch(temp.file("Track.wav"), "ripped");
    testing::touch(temp.file("0_1_Track.wav"), "the user's own");
    BuildDisc disc;
    disc.albums.push_back(
        {"Album 1 - A",
         {{"Track", temp.file("Track.wav"), 1.0}, {"Other", temp.file("0_1_Track.wav"), 1.0}}});
    FakeEngines engines;
    buildWholeStructure(disc, temp, engines);
    // Comparing the content also catches a song file that was overwritten, since the fake engines
    // write "x" into what they create.
    EXPECT_EQ(tavrel::testing::readFile(temp.file("Track.wav")), "ripped");
    EXPECT_EQ(tavrel::testing::readFile(temp.file("0_1_Track.wav")), "the user's own");
}

}  // namespace
}  // namespace tavrel::pipeline
