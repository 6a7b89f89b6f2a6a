// SPDX-License-Identifier: GPL-3.0-or-later
#include "project/tips.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "support/scripted_host.h"
#include "support/temp_folder.h"

using namespace tavrel::project;
using tavrel::base::IniFile;
using tavrel::testing::ScriptedHost;
using tavrel::testing::TempFolder;
using tavrel::testing::writeFile;

namespace {

// Reads tips from a text file, one per line, and checks that the place reached survives from one
// run to the next. Each call of read stands for a run of the program: it opens a TipsFile, takes
// some tips and stores the position in the profile, where the next call picks it up. The profile
// also holds whether tips are shown at start-up.
class TipsTest : public ::testing::Test {
protected:
    TempFolder temp;
    ScriptedHost host;
    std::string tips = temp.file("tips.txt");
    std::string profile = temp.file("tavrel.ini");

    std::vector<std::string> read(int count) {
        TipsFile file(host, tips, profile);
        std::vector<std::string> result;
        for (int i = 0; i < count; ++i) result.push_back(file.nextTip());
        file.storePosition();
        return result;
    }
};

}  // namespace

TEST_F(TipsTest, TipLinesComeRoundAndRoundAndTheNextRunGoesOn) {
    // Comments, empty lines and lines that begin with a blank or tab are no tips. The CR is
    // dropped, and the last line counts without a line end.
    writeFile(tips, "; comment\nfirst\n\n indented\n\tTabbed\nsecond\r\nthird");
    EXPECT_EQ(read(4), (std::vector<std::string>{"first", "second", "third", "first"}));
    // The profile remembered where the next tip starts.
    EXPECT_EQ(read(1), std::vector<std::string>{"second"});
}

TEST_F(TipsTest, AChangedFileStartsAtItsFirstTip) {
    writeFile(tips, "one\ntwo\nthree\n");
    EXPECT_EQ(read(2), (std::vector<std::string>{"one", "two"}));
    writeFile(tips, "new one\nnew two\n");
    // Both writes could fall within one tick of the file clock, so the time is moved on by hand to
    // make the change visible.
    std::filesystem::last_write_time(
        tips, std::filesystem::last_write_time(tips) + std::chrono::seconds(5));
    EXPECT_EQ(read(1), std::vector<std::string>{"new one"});
}

TEST_F(TipsTest, AFileWithoutTipLinesGivesAnEmptyTip) {
    // Coming round to the start must end after finding nothing, not search for ever.
    for (const char* text : {"", "; only\n;comments\n", "\n\n  \n"}) {
        SCOPED_TRACE(text);
        writeFile(tips, text);
        EXPECT_EQ(read(2), (std::vector<std::string>{"", ""}));
    }
}

TEST_F(TipsTest, AMissingFileHasNoTips) {
    TipsFile file(host, temp.file("none.txt"), profile);
    EXPECT_FALSE(file.exists());
    EXPECT_EQ(file.nextTip(), "");
    EXPECT_TRUE(host.messages.empty());
}

TEST_F(TipsTest, APositionOutsideTheFileIsTroubleAndStartsAgain) {
    writeFile(tips, "one\ntwo\n");
    read(1);
    IniFile stored(profile);
    // The file is 8 bytes long, so 5000 lies far past its end.
    stored.writeInt("Tip", "FilePos", 5000);
    stored.save();
    EXPECT_EQ(read(1), std::vector<std::string>{"one"});
    ASSERT_EQ(host.messages.size(), 1u);
    EXPECT_EQ(host.messages[0].text, "Trouble reading the tips file");
}

TEST_F(TipsTest, TipsAreCutAtAThousandCharacters) {
    writeFile(tips, std::string(1500, 'x') + "\nnext\n");
    const auto got = read(2);
    EXPECT_EQ(got[0], std::string(1000, 'x'));
    // The other 500 characters are dropped, not handed out as the next tip.
    EXPECT_EQ(got[1], "next");
}

TEST_F(TipsTest, StartUpIsShownUnlessTheBoxWasCleared) {
    EXPECT_TRUE(showTipsAtStartup(profile));
    writeFile(tips, "one\n");
    {
        TipsFile file(host, tips, profile);
        file.storeShowAtStartup(false);
    }
    EXPECT_FALSE(showTipsAtStartup(profile));
    // The key is stored the other way round: 1 means do not show. The default of -1 would reveal a
    // missing key.
    EXPECT_EQ(IniFile(profile).readInt("Tip", "StartUp", -1), 1);
    TipsFile(host, tips, profile).storeShowAtStartup(true);
    EXPECT_TRUE(showTipsAtStartup(profile));
}
