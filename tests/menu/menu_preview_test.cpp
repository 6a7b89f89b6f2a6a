// SPDX-License-Identifier: GPL-3.0-or-later
#include "menu/menu_preview.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "menu/image.h"
#include "menu/page_renderer.h"
#include "menu/text_drawing.h"
#include "project/audio_tree.h"
#include "support/scripted_host.h"
#include "support/temp_folder.h"

namespace tavrel::menu {
namespace {

using project::EntryRecord;

// Checks the preview pixel by pixel: a BMP is written to a temporary folder, loaded into a
// MenuPreview and redrawn, and then the page buffer is examined. The fixture loads a background of
// this one colour, so whatever differs from it in the 513 x 360 client area is text. textBands
// relies on that, and expectedPage paints the same area by hand for a comparison of all bytes.
// Tests that need another background, or none, use a MenuPreview of their own.
constexpr std::uint32_t kBackgroundColour = 0x604020;  // blue 0x60, green 0x40, red 0x20

// A true-colour BMP: left half one colour, right half another.
std::string writeHalves(const testing::TempFolder& folder, int width, int height,
                        std::uint32_t left, std::uint32_t right) {
    Image picture;
    // EXPECT and not ASSERT, because a fatal assertion can stand only in a function that returns
    // void.
    EXPECT_TRUE(picture.create(width, height, 24));
    for (int y = 0; y < height; ++y) {
        std::uint8_t* row = picture.rowFromTop(y);
        for (int x = 0; x < width; ++x) {
            // The division rounds down: with 720 columns the left colour fills 0 to 359, and with
            // an odd width the right half gets the extra column.
            const std::uint32_t c = x < width / 2 ? left : right;
            // A colour value holds red in its low byte and blue in the third, while the pixel
            // bytes run blue, green, red. That is why the shifts go downwards.
            row[3 * x] = std::uint8_t(c >> 16);
            row[3 * x + 1] = std::uint8_t(c >> 8);
            row[3 * x + 2] = std::uint8_t(c);
        }
    }
    // The name is fixed, so a second call on the same folder replaces the first picture.
    const std::string path = folder.file("bg.bmp");
    EXPECT_TRUE(picture.saveBmp24(path));
    return path;
}

// Reads from the page buffer and not from the loaded background. rowFromTop finds the row, so
// callers count y from the top; the result compares directly with colourRef values.
std::uint32_t pixel(MenuPreview& preview, int x, int y) {
    const std::uint8_t* p = preview.page().rowFromTop(y) + 3 * x;
    return colourRef(p[2], p[1], p[0]);
}

// The page worked out by hand: black, the background colour over 513 x 360, the lines at their
// places in the default font.
std::vector<std::uint8_t> expectedPage(const std::vector<std::string>& lines, bool next) {
    // Everything starts black and stays so outside the client area, so the comparison with this
    // buffer also shows that nothing was drawn beyond it.
    std::vector<std::uint8_t> bytes(std::size_t(MenuPreview::kStride) * kPreviewBufferHeight, 0);
    const SurfaceView view{bytes.data(), kPreviewBufferWidth, kPreviewBufferHeight,
                           MenuPreview::kStride, false};
    for (int y = 0; y < 360; ++y)
        for (int x = 0; x < 513; ++x) {
            std::uint8_t* p = view.rowFromTop(y) + 3 * x;
            // The bytes of kBackgroundColour, blue first.
            p[0] = 0x60, p[1] = 0x40, p[2] = 0x20;
        }
    const TextFont font(defaultMenuSettings().font);
    // Lines are centred over 518 columns, the width of the resampled background, and not over the
    // 513 that are shown: a text 100 pixels wide starts at (518 - 100) / 2 = 209. The tops go down
    // in steps of 40, from 50 for the first line to 250 for the sixth.
    for (std::size_t k = 0; k < lines.size(); ++k)
        font.draw(view, (518 - font.measure(lines[k]).width) / 2, 50 + 40 * int(k), lines[k], 255);
    // 290 is 50 + 40 * 6, the place below the sixth line. This label has a fixed left edge and is
    // not centred.
    if (next) font.draw(view, 350, 290, "next", 255);
    return bytes;
}

// Rows (top to bottom) where runs of text pixels begin, and the leftmost text column of each.
struct Band {
    int top;
    int left;
};
// Goes through the client area row by row. It works only on a background of kBackgroundColour,
// since any other colour counts as text.
std::vector<Band> textBands(MenuPreview& preview) {
    std::vector<Band> bands;
    bool inBand = false;
    for (int y = 0; y < 360; ++y) {
        // -1 means that no text was found in this row. The search stops at the first text pixel,
        // which is the leftmost one.
        int left = -1;
        for (int x = 0; x < 513 && left < 0; ++x)
            if (pixel(preview, x, y) != kBackgroundColour) left = x;
        // The first row with text opens a band and the rows after it can only move its left edge
        // outwards. A row without any text closes the band, so two lines count separately as long
        // as one blank row lies between them.
        if (left >= 0 && !inBand) bands.push_back({y, left});
        if (left >= 0 && inBand) bands.back().left = std::min(bands.back().left, left);
        inBand = left >= 0;
    }
    return bands;
}

class MenuPreviewTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A fatal failure in SetUp keeps the test body from running, so no test goes on without a
        // GUI application or a background.
        ASSERT_TRUE(guiApplicationExists());
        // The picture already has the size the preview resamples to, and both halves have the same
        // colour, so scaling cannot bring in a colour that would pass for text.
        m_background = writeHalves(m_folder, 518, 360, kBackgroundColour, kBackgroundColour);
        ASSERT_TRUE(m_preview.loadBackground(m_background, m_host));
    }
    // Uses the default settings because expectedPage draws with the default font and with 255, the
    // default text colour.
    void redraw() { m_preview.redraw(m_tree.top(), defaultMenuSettings()); }
    bool pageIs(const std::vector<std::uint8_t>& expected) {
        // Compares as many bytes as the expected page holds, which is the full stride times the
        // full buffer height, black border included.
        return std::memcmp(m_preview.pixels(), expected.data(), expected.size()) == 0;
    }

    testing::TempFolder m_folder;
    std::string m_background;
    testing::ScriptedHost m_host;
    MenuPreview m_preview;
    project::AudioTree m_tree;
};

// With nothing to list, the preview shows the program name as its single line. The page is checked
// twice: byte for byte, and by where its text begins.
TEST_F(MenuPreviewTest, EmptyListShowsOnlyTheProgramNameAtFifty) {
    redraw();
    EXPECT_TRUE(pageIs(expectedPage({"Tavrel"}, false)));
    const std::vector<Band> bands = textBands(m_preview);
    ASSERT_EQ(bands.size(), 1u);
    EXPECT_GE(bands[0].top, 50);
    // Glyphs may begin some rows below the top of their line, but within the 16 pixels of the
    // default font height.
    EXPECT_LT(bands[0].top, 50 + 16);

    // One album without songs is still an empty disc.
    project::Node* disc = m_tree.InsertTopNode(EntryRecord::disc("Audio DVD"));
    m_tree.InsertNode(disc, EntryRecord::album("Album 1 - Empty"), true);
    redraw();
    EXPECT_TRUE(pageIs(expectedPage({"Tavrel"}, false)));
}

// A page has six places, so the seventh title is not drawn itself; it shows only through the
// "next" label.
TEST_F(MenuPreviewTest, SevenSongsShowSixLinesAndNext) {
    project::Node* disc = m_tree.InsertTopNode(EntryRecord::disc("Audio DVD"));
    project::Node* album = m_tree.InsertNode(disc, EntryRecord::album("Album 1 - A"), true);
    std::vector<std::string> titles;
    for (int i = 1; i <= 7; ++i) {
        titles.push_back("Song " + std::to_string(i));
        m_tree.InsertNode(album, EntryRecord::song(titles.back(), "/m.mp3", "00:00:01", 1), true);
    }
    redraw();
    // The seventh title goes into the tree but must not be on the expected page.
    titles.pop_back();
    EXPECT_TRUE(pageIs(expectedPage(titles, true)));
    const std::vector<Band> bands = textBands(m_preview);
    // Six titles and the label make seven separate bands.
    ASSERT_EQ(bands.size(), 7u);
    for (int k = 0; k < 6; ++k) {
        EXPECT_GE(bands[std::size_t(k)].top, 50 + 40 * k);
        EXPECT_LT(bands[std::size_t(k)].top, 50 + 40 * k + 16);
    }
    EXPECT_GE(bands[6].top, 290);
    EXPECT_GE(bands[6].left, 350);
    // The label is drawn at column 350; the first letter may leave up to three blank columns
    // before its first pixel.
    EXPECT_LT(bands[6].left, 354);
}

// One album shows its songs, as in the test before, but two show the album names. "Album 1 - Live"
// is reduced to "Live", and the second album is listed although it has no songs.
TEST_F(MenuPreviewTest, TwoAlbumsShowTheirNamesWithoutTheNumber) {
    project::Node* disc = m_tree.InsertTopNode(EntryRecord::disc("Audio DVD"));
    project::Node* first = m_tree.InsertNode(disc, EntryRecord::album("Album 1 - Live"), true);
    m_tree.InsertNode(first, EntryRecord::song("One", "/m.mp3", "00:00:01", 1), true);
    m_tree.InsertNode(disc, EntryRecord::album("Album 2 - Studio"), true);
    redraw();
    EXPECT_TRUE(pageIs(expectedPage({"Live", "Studio"}, false)));
    // previewTextOf gives the lines without drawing them, so a failure here points to the choice
    // of text and not to the drawing.
    EXPECT_EQ(previewTextOf(disc).lines, (std::vector<std::string>{"Live", "Studio"}));
}

TEST_F(MenuPreviewTest, TextTakesTheColourAndFontOfTheSettings) {
    MenuSettings settings = defaultMenuSettings();
    settings.textColour = colourRef(0, 255, 0);
    // Without a node there is still a line to draw, so the colour can be tested with no tree at
    // all.
    m_preview.redraw(nullptr, settings);
    bool green = false;
    // The window lies around column 259, the middle of the centred line, and starts at row 50. One
    // pixel of pure green is enough; pixels at glyph edges may be mixed with the background.
    for (int y = 50; y < 70; ++y)
        for (int x = 200; x < 320; ++x) green = green || pixel(m_preview, x, y) == 0x00FF00u;
    EXPECT_TRUE(green);
}

// Two sizes play a part here: the loaded picture is resampled once to 518 x 360, and a redraw then
// fits that into 513 x 360.
TEST(MenuPreview, BackgroundIsResampledTo518By360AndDrawnAt513By360) {
    ASSERT_TRUE(guiApplicationExists());
    testing::TempFolder folder;
    const std::uint32_t red = colourRef(255, 0, 0), blue = colourRef(0, 0, 255);
    const std::string path = writeHalves(folder, 720, 480, red, blue);
    testing::ScriptedHost host;
    MenuPreview preview;
    ASSERT_TRUE(preview.loadBackground(path, host));
    EXPECT_EQ(preview.background()->width(), 518);
    EXPECT_EQ(preview.background()->height(), 360);
    // The halves meet at 259 of 518 and then at 256.5 of 513.
    preview.redraw(nullptr, defaultMenuSettings());
    // None of the four rows crosses the text line at 50. Columns 253 and 260 keep a few pixels
    // away from the seam, where scaling may mix red and blue.
    for (int y : {0, 10, 200, 359}) {
        SCOPED_TRACE(y);
        EXPECT_EQ(pixel(preview, 0, y), red);
        EXPECT_EQ(pixel(preview, 253, y), red);
        EXPECT_EQ(pixel(preview, 260, y), blue);
        EXPECT_EQ(pixel(preview, 512, y), blue);
        EXPECT_EQ(pixel(preview, 513, y), 0u);  // never drawn: the buffer started black
        EXPECT_EQ(pixel(preview, 719, y), 0u);
    }
    // Rows from 360 on lie below the client area and keep their first black.
    EXPECT_EQ(pixel(preview, 100, 360), 0u);
    EXPECT_EQ(pixel(preview, 100, 575), 0u);
}

// A wide page keeps the full width of the preview and gives up height, so the background shows
// only in the middle rows.
TEST(MenuPreview, WidePageShowsAsABandBetweenBlackBars) {
    ASSERT_TRUE(guiApplicationExists());
    testing::TempFolder folder;
    const std::uint32_t blue = colourRef(0, 0, 255);
    testing::ScriptedHost host;
    MenuPreview preview;
    ASSERT_TRUE(preview.loadBackground(writeHalves(folder, 720, 480, blue, blue), host));
    MenuSettings settings = defaultMenuSettings();
    settings.pageShape = base::PageShape::Wide;
    preview.redraw(nullptr, settings);
    // 513 x 288 is 16:9; the bars take (360 - 288) / 2 rows above and below.
    for (int y : {0, 35, 324, 359}) EXPECT_EQ(pixel(preview, 100, y), 0u) << y;
    for (int y : {36, 200, 323}) EXPECT_EQ(pixel(preview, 100, y), blue) << y;
    // "Tavrel" moves with the page: its line at 50 of 360 lands at 36 + 40.
    int redRows[2] = {360, -1};
    for (int y = 0; y < 360; ++y)
        for (int x = 0; x < 513; ++x)
            if (pixel(preview, x, y) == colourRef(255, 0, 0)) {
                redRows[0] = std::min(redRows[0], y);
                redRows[1] = std::max(redRows[1], y);
            }
    EXPECT_GE(redRows[0], 76);
    EXPECT_LT(redRows[1], 76 + 24);
}

// Until a background is loaded, a redraw fills the client area with white and leaves out the
// program name too. Column 513 is outside that area and stays black.
TEST(MenuPreview, WithoutBackgroundTheClientAreaIsWhiteAndHoldsNoText) {
    ASSERT_TRUE(guiApplicationExists());
    MenuPreview preview;
    preview.redraw(nullptr, defaultMenuSettings());
    // ASSERT ends the test at the first wrong pixel; otherwise a wrong colour could print up to
    // 184680 messages.
    for (int y = 0; y < 360; ++y)
        for (int x = 0; x < 513; ++x) ASSERT_EQ(pixel(preview, x, y), 0xFFFFFFu) << x << "," << y;
    EXPECT_EQ(pixel(preview, 513, 0), 0u);
}

TEST(MenuPreview, BackgroundThatCannotBeLoadedIsReportedAndTheOldOneStays) {
    ASSERT_TRUE(guiApplicationExists());
    testing::TempFolder folder;
    const std::string good = writeHalves(folder, 518, 360, kBackgroundColour, kBackgroundColour);
    testing::writeFile(folder.file("broken.jpg"), "not a picture");
    testing::ScriptedHost host;
    MenuPreview preview;
    ASSERT_TRUE(preview.loadBackground(good, host));
    // One file exists but holds no picture, and two do not exist at all. All three must fail in
    // the same way, with a message that names the full path.
    for (const std::string& bad :
         {folder.file("broken.jpg"), folder.file("missing.gif"), folder.file("picture.png")}) {
        EXPECT_FALSE(preview.loadBackground(bad, host));
        ASSERT_FALSE(host.messages.empty());
        EXPECT_EQ(host.messages.back().text, "Can not load file " + bad);
    }
    // One message for each failed load, and none for the good one before.
    EXPECT_EQ(host.messages.size(), 3u);
    preview.redraw(nullptr, defaultMenuSettings());
    // The failed loads left the first picture in place, so a redraw still shows its colour.
    EXPECT_EQ(pixel(preview, 5, 5), kBackgroundColour);
}

TEST(MenuPreview, AbsurdFontIsShortenedAsOnThePages) {
    ASSERT_TRUE(guiApplicationExists());
    testing::TempFolder folder;
    testing::ScriptedHost host;
    MenuPreview preview;
    ASSERT_TRUE(preview.loadBackground(
        writeHalves(folder, 518, 360, kBackgroundColour, kBackgroundColour), host));
    MenuSettings settings = defaultMenuSettings();
    settings.font.height = -100000;
    settings.font.weight = 5;
    settings.font.faceName = std::string(200, 'Z');
    // The same limits that apply to loaded settings: the height comes down to kMaxFontHeight and
    // the weight goes up to 100.
    settings.font = drawableFont(settings.font);
    // A page-high font leaves room for nothing of the name but the dots, which fall below the
    // preview; the redraw still finishes and leaves the background alone.
    EXPECT_EQ(fittedEntryText(TextFont(settings.font), "Tavrel", PageKind::Title), "...");
    preview.redraw(nullptr, settings);
    // The pixel lies near the corner, away from the text line, and shows that the redraw still
    // painted the background.
    EXPECT_EQ(pixel(preview, 5, 5), kBackgroundColour);
}

}  // namespace
}  // namespace tavrel::menu
