// SPDX-License-Identifier: GPL-3.0-or-later
#include "pipeline/temp_names.h"

#include <gtest/gtest.h>

#include "base/text.h"

namespace tavrel::pipeline {
namespace {

TEST(TempNames, FollowTheIntermediateNamingScheme) {
    TempNames names("/t");  // a folder typed without its "/"
    // Album and song numbers go into the name as given, here 1 and 0, without adding one.
    EXPECT_EQ(names.songVideo(1, 0, "Intro"), "/t/1_0_Intro.m2v");
    EXPECT_EQ(names.songVob(1, 0, "Intro"), "/t/1_0_Intro.vob");
    EXPECT_EQ(names.pageSubpicture("Album 2 - Live", 1), "/t/Album 2 - Live_1_sub.vob");
    EXPECT_EQ(names.menuVideo("Album 1 - A"), "/t/Album 1 - A.m2v");
    EXPECT_EQ(names.menuVob("Album 1 - A"), "/t/Album 1 - A.vob");
    // A slash in a title would otherwise name a subfolder, so it becomes an underscore.
    EXPECT_EQ(names.songVob(0, 2, "AC/DC"), "/t/0_2_AC_DC.vob");
    // The explicit length of 3 keeps the NUL inside the string; from the bare literal the string
    // would end after "a". The NUL is replaced as well.
    EXPECT_EQ(names.pageSubpicture(std::string("a\0b", 3), 2), "/t/a_b_2_sub.vob");
}

TEST(TempNames, LongTitlesAreCutToFitAFileName) {
    TempNames names("/t/");
    std::string title;
    // Two bytes per character makes a cut at an arbitrary byte able to split one, which the loop
    // below would notice.
    for (int i = 0; i < 150; ++i) title += "\xC3\xA9";  // 300 bytes of "e acute"
    const std::string vob = names.songVob(98, 98, title);
    const std::string sub = names.pageSubpicture("Album 99 - " + title, 17);
    for (const std::string& name : {vob, sub, names.menuVob("Album 99 - " + title)}) {
        SCOPED_TRACE(name);
        // Drops the three characters of "/t/", as the limit of 255 bytes holds for the file name
        // alone.
        const std::string file = name.substr(3);
        EXPECT_LE(file.size(), 255u);
        // Cut between characters, never inside one: the last lead byte keeps its follower.
        const size_t lastLead = file.rfind('\xC3');
        ASSERT_NE(lastLead, std::string::npos);
        EXPECT_EQ(file[lastLead + 1], '\xA9');
    }
    // Only the title is shortened: the numbers before it and the page number and ending after it
    // keep the names distinct.
    EXPECT_EQ(vob.substr(0, 9), "/t/98_98_");
    EXPECT_TRUE(base::endsWith(sub, "_17_sub.vob"));
    EXPECT_EQ(names.songVob(0, 0, "short"), "/t/0_0_short.vob");
}

TEST(TempNames, CleanUpCoversEveryPageAndMenu) {
    BuildDisc disc;
    disc.albums.push_back({"Album 1 - A", std::vector<BuildSong>(7, {"s", "/m", 1.0})});
    TempNames names("/t/");
    std::vector<std::string> single = cleanupFiles(disc, names);
    EXPECT_EQ(single.size(), 7u + 2u);  // seven song VOBs, two page sub-pictures, no menu
    // These twelve albums have no songs, so the only files they add are those of the menu pages:
    // 13 albums at six a page make three pages with two files each.
    for (int a = 2; a <= 13; ++a)
        disc.albums.push_back({"Album " + std::to_string(a) + " - B", {}});
    std::vector<std::string> many = cleanupFiles(disc, names);
    // Three menu pages: their VOBs and sub-pictures.
    EXPECT_EQ(many.size(), single.size() + 6u);
    // The third menu page lists album 13 alone and so takes its name from it.
    EXPECT_NE(std::find(many.begin(), many.end(), "/t/Album 13 - B.vob"), many.end());
    EXPECT_NE(std::find(many.begin(), many.end(), "/t/Audio DVD_3_sub.vob"), many.end());
}

}  // namespace
}  // namespace tavrel::pipeline
