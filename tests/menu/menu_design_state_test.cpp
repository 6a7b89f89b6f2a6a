// SPDX-License-Identifier: GPL-3.0-or-later
#include "menu/menu_design_state.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "base/ini_file.h"
#include "menu/background_folder.h"
#include "support/temp_folder.h"

namespace tavrel::menu {
namespace {

// A background folder with pictures, a text file, a hidden file, a sub-folder and a pipe.
class BackgroundFolder {
public:
    // Four files that a listing must count and three entries it must skip. The text file is among
    // the counted ones, so the listing cannot filter by suffix. The sub-folder and the pipe have
    // picture names, so nothing but their file type tells them apart from real pictures.
    BackgroundFolder() {
        for (const char* name : {"a.jpg", "b.gif", "notes.txt", "c.bmp"})
            testing::writeFile(m_folder.file(name), "x");
        testing::writeFile(m_folder.file(".hidden.jpg"), "x");
        std::filesystem::create_directory(m_folder.file("sub.jpg"));
        // Opening a pipe for reading blocks until a writer comes, so code that opened this entry
        // would hang the test.
        mkfifo(m_folder.file("pipe.jpg").c_str(), 0600);
    }
    std::string path() const { return m_folder.path(); }
    // The counted names in the file system's own order, found independently of the code.
    std::vector<std::string> counted() const {
        std::vector<std::string> names;
        // The order of directory_iterator is unspecified and may differ between file systems. The
        // tests therefore take the expected names from here instead of writing the order down.
        for (const auto& entry : std::filesystem::directory_iterator(m_folder.path())) {
            const std::string name = entry.path().filename().string();
            if (name == "a.jpg" || name == "b.gif" || name == "notes.txt" || name == "c.bmp")
                names.push_back(name);
        }
        return names;
    }

private:
    testing::TempFolder m_folder;
};

// Settings in a known state. "/start.jpg" acts as a marker: a test that still finds it as the
// background path afterwards knows that the path was left alone.
MenuSettings settingsWith(int index, bool useOther, std::string other = "") {
    MenuSettings s;
    s.backgroundPath = "/start.jpg";
    s.backgroundIndex = index;
    s.useOtherBackground = useOther;
    s.otherBackgroundPath = std::move(other);
    return s;
}

TEST(BackgroundFolderListing, SkipsHiddenEntriesDirectoriesAndSpecialFilesInListingOrder) {
    BackgroundFolder folder;
    // Vectors compare element by element, so this checks the order as well as the names; a sorted
    // listing could fail here.
    EXPECT_EQ(listBackgroundFolder(folder.path()), folder.counted());
    EXPECT_EQ(folder.counted().size(), 4u);
    // The folder path ends with "/", so this names an entry inside it that does not exist. Such a
    // folder and an empty path both give an empty list.
    EXPECT_TRUE(listBackgroundFolder(folder.path() + "missing").empty());
    EXPECT_TRUE(listBackgroundFolder("").empty());
}

// A click selects the built-in picture and switches the other image off. It asks for no update in
// one situation: the clicked thumbnail is already chosen and the other image is not in use.
TEST(MenuDesignState, ThumbnailClickChoosesTheBuiltInBackground) {
    struct Case {
        const char* name;
        int index;
        bool useOther;
        int clicked;
        PreviewUpdate update;
        int indexAfter;
        std::string pathAfter;
    };
    // In the second case the path handed to the click is ignored and "/start.jpg" stays. The third
    // has the same index, but the other image is on display, so the built-in one has to be loaded
    // again. Index -1 stands before any choice, so a click on thumbnail 0 counts as a change.
    const Case cases[] = {
        {"another thumbnail", 1, false, 2, PreviewUpdate::LoadBackground, 2, "/bg/c.jpg"},
        {"the chosen one", 2, false, 2, PreviewUpdate::None, 2, "/start.jpg"},
        {"the chosen one while the other image is used", 2, true, 2, PreviewUpdate::LoadBackground,
         2, "/bg/c.jpg"},
        {"first click of a first run", -1, false, 0, PreviewUpdate::LoadBackground, 0, "/bg/c.jpg"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MenuDesignState state(settingsWith(c.index, c.useOther, "/other.png"), "/bg");
        EXPECT_EQ(state.chooseBuiltIn(c.clicked, "/bg/c.jpg"), c.update);
        EXPECT_FALSE(state.settings().useOtherBackground);
        EXPECT_EQ(state.settings().backgroundIndex, c.indexAfter);
        EXPECT_EQ(state.settings().backgroundPath, c.pathAfter);
        // The path of the other image survives the click, so a later toggle can return to it.
        EXPECT_EQ(state.settings().otherBackgroundPath, "/other.png");
    }
}

// Choosing a file does three things in one step: it stores the file as the other image, switches
// that image on and makes it the current background.
TEST(MenuDesignState, OtherFileIsUsedAtOnce) {
    MenuDesignState state(settingsWith(3, false), "/bg");
    EXPECT_EQ(state.chooseOtherFile("/pictures/me.jpg"), PreviewUpdate::LoadBackground);
    EXPECT_TRUE(state.settings().useOtherBackground);
    EXPECT_EQ(state.settings().otherBackgroundPath, "/pictures/me.jpg");
    EXPECT_EQ(state.settings().backgroundPath, "/pictures/me.jpg");
    // The index of the built-in picture is kept, because switching the other image off finds the
    // built-in picture by this index.
    EXPECT_EQ(state.settings().backgroundIndex, 3);
}

// Switching off looks the index up in the folder listing, and switching on takes the stored other
// path. The path before the toggle is "/start.jpg" in each case, so a new path shows that the
// lookup took place.
TEST(MenuDesignState, ToggleChoosesTheOtherFileOrTheBuiltInOneByIndex) {
    BackgroundFolder folder;
    const std::vector<std::string> names = folder.counted();
    const std::string base = folder.path();  // ends with "/"
    struct Case {
        const char* name;
        int index;
        bool useOther;
        std::string other;
        PreviewUpdate update;
        std::string pathAfter;
    };
    // The folder has four counted names, so valid indexes run from 0 to 3. Both -1 and 9 lie
    // outside and give names[3]. Switching on with an empty other path has nothing to load: the
    // update is None and the background stays.
    const Case cases[] = {
        {"off, index 0", 0, true, "/o.jpg", PreviewUpdate::LoadBackground, base + names[0]},
        {"off, index 2 counts the text file", 2, true, "/o.jpg", PreviewUpdate::LoadBackground,
         base + names[2]},
        {"off, default index -1 takes the last", -1, true, "", PreviewUpdate::LoadBackground,
         base + names[3]},
        {"off, index past the end takes the last", 9, true, "", PreviewUpdate::LoadBackground,
         base + names[3]},
        {"on with another file", 1, false, "/o.jpg", PreviewUpdate::LoadBackground, "/o.jpg"},
        {"on without another file", 1, false, "", PreviewUpdate::None, "/start.jpg"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The folder given without its final "/", as the page gives it.
        MenuDesignState state(settingsWith(c.index, c.useOther, c.other),
                              base.substr(0, base.size() - 1));
        EXPECT_EQ(state.toggleUseOther(), c.update);
        // The flag flips in each case, even in the one that asks for no update.
        EXPECT_EQ(state.settings().useOtherBackground, !c.useOther);
        // base ends with "/" while the state was given the folder without it, so the state has to
        // put exactly one separator between folder and name.
        EXPECT_EQ(state.settings().backgroundPath, c.pathAfter);
    }
}

// With no names to choose from, the index lookup has no result and the old path stays, although
// the toggle still asks for a load.
TEST(MenuDesignState, ToggleOffWithAnEmptyFolderKeepsTheBackground) {
    testing::TempFolder empty;
    MenuDesignState state(settingsWith(0, true), empty.path());
    EXPECT_EQ(state.toggleUseOther(), PreviewUpdate::LoadBackground);
    EXPECT_EQ(state.settings().backgroundPath, "/start.jpg");
}

// The first toggle finds no other file and leaves the background path alone; the second looks up
// index 1 in the folder. The path therefore ends as the second listed name and not as
// "/start.jpg".
TEST(MenuDesignState, OnWithoutFileThenOffAgainReturnsToTheBuiltInBackground) {
    BackgroundFolder folder;
    MenuDesignState state(settingsWith(1, false), folder.path());
    EXPECT_EQ(state.toggleUseOther(), PreviewUpdate::None);
    EXPECT_TRUE(state.settings().useOtherBackground);
    EXPECT_EQ(state.toggleUseOther(), PreviewUpdate::LoadBackground);
    EXPECT_EQ(state.settings().backgroundPath, folder.path() + folder.counted()[1]);
}

// The colour that comes with the font replaces the text colour even if the user never touched it.
// The green set here is lost: the dialog's start colour comes back and the text turns 0, black.
TEST(MenuDesignState, FontDialogTakesItsColourChoiceBlackWhenUntouched) {
    MenuSettings s = settingsWith(0, false);
    s.textColour = 0x00FF00;
    MenuDesignState state(s, "/bg");
    FontDescription font;
    font.faceName = "Liberation Serif";
    font.height = -30;
    font.italic = 1;
    EXPECT_EQ(state.acceptFontDialog(font, kFontDialogStartColour), PreviewUpdate::Redraw);
    EXPECT_EQ(state.settings().textColour, 0u);
    EXPECT_EQ(state.settings().font, font);
    EXPECT_EQ(state.fontLabel(), "Font : Liberation Serif");
    // A colour that was picked in the dialog is taken over as it is, without conversion.
    state.acceptFontDialog(font, 0x123456);
    EXPECT_EQ(state.settings().textColour, 0x123456u);
}

TEST(MenuDesignState, ColourButtonChangesTheTextColourOnlyWhenItDiffers) {
    MenuDesignState state(settingsWith(0, false), "/bg");
    // 255 is red, with red in the low byte. Fresh settings already hold it, so setting it again
    // changes nothing and needs no redraw.
    EXPECT_EQ(state.setTextColour(255), PreviewUpdate::None);
    EXPECT_EQ(state.setTextColour(0xFF0000), PreviewUpdate::Redraw);
    EXPECT_EQ(state.settings().textColour, 0xFF0000u);
}

// The default shape is Standard, so the first call changes nothing. Wide asks for one redraw, and
// a second Wide for none.
TEST(MenuDesignState, PageShapeRedrawsOnlyWhenItChanges) {
    MenuDesignState state(defaultMenuSettings(), "/nowhere");
    EXPECT_EQ(state.setPageShape(base::PageShape::Standard), PreviewUpdate::None);
    EXPECT_EQ(state.setPageShape(base::PageShape::Wide), PreviewUpdate::Redraw);
    EXPECT_EQ(state.settings().pageShape, base::PageShape::Wide);
    EXPECT_EQ(state.setPageShape(base::PageShape::Wide), PreviewUpdate::None);
}

// Checks the limits on two ways in: through the settings file, where loading applies them, and by
// calling drawableFont directly.
TEST(MenuDesignState, AbsurdFontValuesFromTheSettingsFileBecomeDrawable) {
    testing::TempFolder folder;
    testing::writeFile(folder.file("option.ini"), "[Font]\nHeight=-100000\nWeight=5\nFace Name=" +
                                                      std::string(200, 'F') + "\n");
    const MenuSettings s = loadMenuSettings(base::IniFile(folder.file("option.ini")));
    // The limit applies to the size of the height and keeps its sign, so -100000 becomes
    // -kMaxFontHeight and not the positive limit.
    EXPECT_EQ(s.font.height, -kMaxFontHeight);
    EXPECT_EQ(s.font.weight, 100);
    // 200 letters are cut to 31, the longest face name kept.
    EXPECT_EQ(s.font.faceName, std::string(31, 'F'));

    struct Case {
        int height, weight;
        int heightAfter, weightAfter;
    };
    // Weight 0 passes unchanged, while other weights are brought into 100 to 1000: -3 becomes 100
    // and 5000 becomes 1000. Height 0 and heights within the limit stay as they are, whatever
    // their sign.
    for (const Case& c : {Case{100000, 5000, kMaxFontHeight, 1000}, Case{-16, 0, -16, 0},
                          Case{0, -3, 0, 100}, Case{20, 700, 20, 700}}) {
        FontDescription font;
        font.height = c.height;
        font.weight = c.weight;
        const FontDescription drawable = drawableFont(font);
        EXPECT_EQ(drawable.height, c.heightAfter);
        EXPECT_EQ(drawable.weight, c.weightAfter);
    }
}

}  // namespace
}  // namespace tavrel::menu
