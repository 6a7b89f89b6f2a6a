// SPDX-License-Identifier: GPL-3.0-or-later
#include "menu/page_renderer.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "base/folders.h"
#include "image_test_util.h"
#include "project/audio_tree.h"
#include "support/media_fixtures.h"
#include "support/process.h"
#include "support/temp_folder.h"

namespace tavrel::menu {
namespace {

using author::ButtonRect;

// Draws menu pages and compares pixels, button rectangles, file names and files on disk with a
// layout worked out by hand. pageContentOf turns a tree node into page content, drawMenuPage turns
// that into pixels and nine rectangles, and renderMenuPageTo and RenderMenuPage also write a
// bitmap. With the background path cleared, as here, a page starts black, so a lit pixel has to
// come from a text or from the marker. The rectangles are in frame pixels, 720 to a row, also on
// wide pages.
MenuSettings blackPageSettings() {
    MenuSettings s = defaultMenuSettings();
    s.backgroundPath.clear();
    return s;
}

// Titles count from 1 while entries count from 0, so entry 12 is "Song number 13". The source path
// lies outside the temporary folders of the tests.
MenuPageContent album(const std::string& title, int songs) {
    MenuPageContent content{PageKind::Title, title, {}};
    for (int i = 0; i < songs; ++i)
        content.entries.push_back({"Song number " + std::to_string(i + 1), "/music/song.mp3"});
    return content;
}

bool isBlack(const std::uint8_t* p) { return p[0] == 0 && p[1] == 0 && p[2] == 0; }

// Left and top belong to the rectangle, right and bottom do not, so right - left is the width and
// neighbours do not share a pixel.
bool inside(const ButtonRect& r, int x, int y) {
    return x >= r.left && x < r.right && y >= r.top && y < r.bottom;
}

class PageRenderer : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(guiApplicationExists()); }
    testing::TempFolder m_folder;
};

// The kind of the node decides the kind of the page: an album gives a title page of its songs, the
// disc an album list.
TEST(PageContent, TakesKindAndTitlesFromTheAudioList) {
    project::AudioTree tree;
    project::Node* disc = tree.InsertTopNode(project::EntryRecord::disc("Audio DVD"));
    project::Node* first = tree.InsertNode(disc, project::EntryRecord::album("Album 1 - A"), true);
    tree.InsertNode(first, project::EntryRecord::song("One", "/m/one.mp3", "00:01:00", 60), true);
    tree.InsertNode(first, project::EntryRecord::song("Two", "/m/two.ogg", "00:02:00", 120), true);
    tree.InsertNode(disc, project::EntryRecord::album("Album 2 - B"), true);

    const MenuPageContent titles = pageContentOf(*first);
    EXPECT_EQ(titles.kind, PageKind::Title);
    // The numbering "Album 1 - " is still there at this stage; it is dropped when the page is
    // drawn.
    EXPECT_EQ(titles.parentTitle, "Album 1 - A");
    ASSERT_EQ(titles.entries.size(), 2u);
    EXPECT_EQ(titles.entries[1].title, "Two");
    EXPECT_EQ(titles.entries[1].sourcePath, "/m/two.ogg");

    const MenuPageContent albums = pageContentOf(*disc);
    EXPECT_EQ(albums.kind, PageKind::AlbumList);
    EXPECT_EQ(albums.parentTitle, "Audio DVD");
    ASSERT_EQ(albums.entries.size(), 2u);
    EXPECT_EQ(albums.entries[0].title, "Album 1 - A");
    // An album has no file of its own, so its source path is empty.
    EXPECT_EQ(albums.entries[0].sourcePath, "");
}

// Checks each rectangle against the layout numbers first, and then checks the pixels against the
// rectangles, so text drawn in the wrong place is noticed even if its rectangle is right.
TEST_F(PageRenderer, SlotsAndLabelsFollowThePageGeometry) {
    struct Case {
        bool ntsc;
        int songs;
        int first;
        int flags;
        int height, firstTop, pitch, labelRow;
    };
    // first is the index of the first entry on the page, a multiple of six. Entry k has its top at
    // firstTop + k * pitch: on an NTSC page at 50, 100 and so on up to 300, on a PAL page at 60 up
    // to 360.
    const Case cases[] = {
        {true, 7, 0, kPageNext, 480, 50, 50, 380},
        {true, 7, 6, kPagePrevious, 480, 50, 50, 380},
        {true, 7, 6, kPagePrevious | kPageMenu, 480, 50, 50, 380},
        {true, 14, 6, kPagePrevious | kPageNext | kPageMenu, 480, 50, 50, 380},
        {false, 3, 0, 0, 576, 60, 60, 450},
        {false, 13, 6, kPagePrevious | kPageNext, 576, 60, 60, 450},
        {false, 13, 12, kPagePrevious | kPageMenu, 576, 60, 60, 450},
        {false, 6, 0, kPageMenu | 0x100, 576, 60, 60, 450},  // only the low byte counts
    };
    const TextFont font(defaultMenuSettings().font);
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << (c.ntsc ? "NTSC" : "PAL") << " songs " << c.songs
                                          << " first " << c.first << " flags " << c.flags);
        const MenuPageContent content = album("Album 1 - Test", c.songs);
        // The first entry is also the current one, so the marker always stands beside slot 0.
        DrawnPage page =
            drawMenuPage(content, c.flags, c.first, c.first, c.ntsc, blackPageSettings());
        ASSERT_EQ(page.height, c.height);
        // 2160 is 720 pixels at three bytes; the rows have no padding.
        ASSERT_EQ(page.pixels.size(), std::size_t(2160) * c.height);
        // Entries left for this page, at most six: 7 songs from index 6 leave 1, and 14 from index
        // 6 leave 8, of which 6 fit.
        const int shown = std::min(6, c.songs - c.first);
        for (int k = 0; k < 6; ++k) {
            const ButtonRect& r = page.rects[k];
            if (k >= shown) {
                // A slot without an entry has an empty rectangle. The pixel checks below take left
                // == 0 as the sign of such a slot.
                EXPECT_EQ(r, ButtonRect{}) << "slot " << k;
                continue;
            }
            const TextSize size = font.measure(content.entries[c.first + k].title);
            EXPECT_EQ(r.top, c.firstTop + k * c.pitch);
            EXPECT_EQ(r.bottom - r.top, size.height);
            EXPECT_EQ(r.right - r.left, size.width);
            // Centred with rounding down: a text 101 pixels wide starts at column 309.
            EXPECT_EQ(r.left, (720 - size.width) / 2);
        }
        const bool menu = c.flags & kPageMenu;
        struct Expect {
            int slot, flag, x;
            const char* text;
        };
        // The menu label needs room at 550, so with it the other two move left: "previous" from
        // 200 to 100 and "next" from 425 to 350.
        const Expect labels[] = {{kSlotPrevious, kPagePrevious, menu ? 100 : 200, "previous"},
                                 {kSlotNext, kPageNext, menu ? 350 : 425, "next"},
                                 {kSlotMenu, kPageMenu, 550, "menu"}};
        for (const Expect& e : labels) {
            const ButtonRect& r = page.rects[e.slot];
            if (!(c.flags & e.flag)) {
                EXPECT_EQ(r, ButtonRect{}) << e.text;
                continue;
            }
            const TextSize size = font.measure(e.text);
            EXPECT_EQ(r, (ButtonRect{e.x, c.labelRow, e.x + size.width, c.labelRow + size.height}))
                << e.text;
        }
        // The text is where the rectangles say: every lit pixel lies in a slot (a glyph such as
        // the hook of "t" may pass its advance by a pixel) or in the marker left of the current
        // entry, and every slot has lit pixels.
        const SurfaceView view = page.view();
        // Nine slots: six entries and the three labels.
        std::vector<int> lit(9, 0);
        for (int y = 0; y < page.height; ++y)
            for (int x = 0; x < 720; ++x) {
                if (isBlack(view.rowFromTop(y) + 3 * x)) continue;
                int slot = -1;
                // Looks for the slot that holds the pixel and passes over the empty ones.
                for (int s = 0; s < 9; ++s)
                    if (page.rects[s].left != 0 &&
                        inside({page.rects[s].left - 1, page.rects[s].top, page.rects[s].right + 1,
                                page.rects[s].bottom},
                               x, y))
                        slot = s;
                const ButtonRect& current = page.rects[0];
                // The marker takes 32 columns, from 36 to 4 pixels left of the text. The 8 rows
                // above and below allow for a marker that is taller than the text.
                const bool marker = x >= current.left - 36 && x < current.left - 4 &&
                                    y >= current.top - 8 && y < current.bottom + 8;
                if (slot >= 0)
                    ++lit[slot];
                else if (!marker)
                    ADD_FAILURE() << "lit pixel outside the slots at " << x << "," << y;
            }
        for (int s = 0; s < 9; ++s) {
            if (page.rects[s].left != 0) {
                // Shows that a text was really drawn, since a rectangle alone would pass the
                // checks above.
                EXPECT_GT(lit[s], 20) << "slot " << s;
            }
        }
    }
}

// A wide page is laid out on a broader canvas and then squeezed into the same 720 columns, which a
// 16:9 screen stretches out again. The standard page with the same content serves as the
// reference.
TEST_F(PageRenderer, WidePagesSpreadTheLayoutAndSqueezeTheTexts) {
    for (const bool ntsc : {true, false}) {
        SCOPED_TRACE(ntsc ? "NTSC" : "PAL");
        // 480 rows at 16:9 need 853.3 square pixels, taken as 854; 576 rows need exactly 1024.
        const int canvas = ntsc ? 854 : 1024;  // 16:9 of square pixels
        EXPECT_EQ(pageGeometry(ntsc, base::PageShape::Wide).width, canvas);
        const MenuPageContent content = album("Album 1 - Test", 7);
        const int flags = kPagePrevious | kPageNext | kPageMenu;
        MenuSettings settings = blackPageSettings();
        const DrawnPage standard = drawMenuPage(content, flags, 0, 0, ntsc, settings);
        settings.pageShape = base::PageShape::Wide;
        DrawnPage wide = drawMenuPage(content, flags, 0, 0, ntsc, settings);
        ASSERT_EQ(wide.height, standard.height);
        ASSERT_EQ(wide.pixels.size(), standard.pixels.size());
        // About 0.843 for NTSC and 0.703 for PAL: a text 100 pixels wide covers some 84 or 70
        // columns.
        const double squeeze = 720.0 / canvas;
        for (int s = 0; s < 9; ++s) {
            SCOPED_TRACE(s);
            const ButtonRect& w = wide.rects[s];
            const ButtonRect& n = standard.rects[s];
            // The squeeze works sideways only, so the rows stay as they are on the standard page.
            EXPECT_EQ(w.top, n.top);
            EXPECT_EQ(w.bottom, n.bottom);
            // One pixel of room for the rounding of the two edges.
            EXPECT_NEAR(w.right - w.left, (n.right - n.left) * squeeze, 1.0);
            // Entries stay centred, labels where the 4:3 page has them.
            if (s < kEntriesPerPage)
                EXPECT_NEAR((w.left + w.right) / 2.0, 360, 1.0);
            else
                EXPECT_NEAR(w.left, n.left, 1);
        }
        // Every lit pixel lies in a slot (the squeeze may smear a glyph's overhang over one more
        // column), or in the squeezed marker left of the current entry.
        const SurfaceView view = wide.view();
        // The marker's distance shrinks with the page: on NTSC int(36 * 0.843) is 30, and one more
        // column allows for smearing.
        const int markerLeft = wide.rects[0].left - int(36 * squeeze) - 1;
        for (int y = 0; y < wide.height; ++y)
            for (int x = 0; x < 720; ++x) {
                if (isBlack(view.rowFromTop(y) + 3 * x)) continue;
                bool placed = x >= markerLeft && x < wide.rects[0].left &&
                              y >= wide.rects[0].top - 8 && y < wide.rects[0].bottom + 8;
                for (const ButtonRect& r : wide.rects)
                    placed = placed || (r.left != 0 &&
                                        inside({r.left - 2, r.top, r.right + 2, r.bottom}, x, y));
                if (!placed) ADD_FAILURE() << "lit pixel outside the slots at " << x << "," << y;
            }
    }
}

TEST_F(PageRenderer, LongNamesAreShortenedToTheTitleSafeArea) {
    // White text on black, read back from the saved bitmap by FFmpeg: no text pixel of an entry
    // row (or of the marker) lies left or right of the title-safe area.
    std::string longName = "Album 1 - ";
    while (longName.size() < 315) longName += "A very long album name ";
    // Brings the name to exactly 315 bytes, far more than a page is wide, so it has to be
    // shortened.
    longName.resize(315);
    MenuSettings settings = blackPageSettings();
    settings.textColour = 0xFFFFFF;
    settings.font.height = -28;
    const TextFont font(settings.font);
    // Both pages should show the same long text. The album list drops "Album 1 - " when it draws,
    // whereas a song title is drawn as it stands, so substr(10) takes off those ten characters
    // beforehand.
    struct Case {
        const char* name;
        MenuPageContent content;
    } cases[] = {
        {"album list",
         {PageKind::AlbumList, "Audio DVD", {{longName, ""}, {"Album 2 - Short", ""}}}},
        {"title page",
         {PageKind::Title, longName, {{longName.substr(10), "/s.mp3"}, {"Short", ""}}}},
    };
    // Gives each of the four bitmaps a file name of its own.
    int drawn = 0;
    for (const base::PageShape shape : {base::PageShape::Standard, base::PageShape::Wide})
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            SCOPED_TRACE(base::pageShapeName(shape));
            settings.pageShape = shape;
            const std::string bitmap = m_folder.file("page" + std::to_string(++drawn) + ".bmp");
            const MenuButtonRects rects =
                renderMenuPageTo(c.content, 0, 0, 0, true, settings, bitmap, "");
            const testing::Decoded decoded = testing::decodeWithFfmpeg(bitmap, 720, 480);
            // A failed decode has width 0 and no pixel data, so the test must stop before colourAt
            // reads from it.
            ASSERT_EQ(decoded.width, 720);
            int lit = 0;
            // Looks at the entry rows only; the labels below them have places of their own.
            for (int y = 0; y < pageGeometry(true).labelRow; ++y)
                for (int x = 0; x < 720; ++x) {
                    if ((decoded.colourAt(x, y) & 0xFFFFFF) == 0) continue;
                    ++lit;
                    EXPECT_TRUE(x >= kTitleSafeLeft && x < kTitleSafeRight) << x << "," << y;
                    // Ends the test at the first stray pixel instead of reporting each one.
                    if (x < kTitleSafeLeft || x >= kTitleSafeRight) return;
                }
            // A page without any text would pass the check of the margins, so a fair number of lit
            // pixels is asked for as well.
            EXPECT_GT(lit, 400);
            EXPECT_GE(rects[0].left, kTitleSafeLeft);
            EXPECT_LE(rects[0].right, kTitleSafeRight);
            // A name that fits keeps its whole width (squeezed into the frame on a wide page).
            const double squeeze = 720.0 / pageGeometry(true, shape).width;
            // Slot 1 reads "Short" on both pages, since the album list drops "Album 2 - ".
            EXPECT_NEAR(rects[1].right - rects[1].left, font.measure("Short").width * squeeze, 1);
        }
}

// shortened keeps a text that fits and otherwise cuts it until text and dots together stay within
// the given width.
TEST_F(PageRenderer, ShortenedTextEndsInThreeDots) {
    const TextFont font(blackPageSettings().font);
    EXPECT_EQ(font.shortened("Fits", 500), "Fits");
    const std::string cut = font.shortened("Twenty-one characters and more", 120);
    // At least one character has to stand before the dots; the check of cut.size() - 4 below also
    // depends on it.
    ASSERT_GE(cut.size(), 4u);
    EXPECT_EQ(cut.substr(cut.size() - 3), "...");
    EXPECT_NE(cut[cut.size() - 4], ' ');  // no blank before the dots
    EXPECT_LE(font.measure(cut).width, 120);
    // A wider limit must not give a narrower text. Widths are whole numbers, so "greater than
    // width - 1" means at least as wide.
    EXPECT_GT(font.measure(font.shortened("Twenty-one characters and more", 140)).width,
              font.measure(cut).width - 1);
    // The dots alone are the shortest result, even where they are wider than the limit.
    EXPECT_EQ(font.shortened("Anything", 1), "...");
    // Never inside a character: "é" is two bytes in UTF-8.
    const std::string accents =
        font.shortened("\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9", 40);
    // Without the three bytes of the dots an even number must remain; an odd one would mean that
    // half a character was left.
    EXPECT_EQ((accents.size() - 3) % 2, 0u) << accents;
}

// Draws the same page twice with a different current song, so the two may differ only inside the
// two marker boxes.
TEST_F(PageRenderer, MarkerOnlyBesideTheCurrentSong) {
    const MenuPageContent content = album("Album 1 - Test", 4);
    const DrawnPage first = drawMenuPage(content, 0, 0, 0, false, blackPageSettings());
    const DrawnPage second = drawMenuPage(content, 0, 0, 1, false, blackPageSettings());
    // The marker has no influence on the layout: the buttons stay where they are.
    ASSERT_EQ(first.rects, second.rects);
    // The marker box: 32 x 32, 36 pixels left of the text, centred on it.
    auto markerBox = [](const ButtonRect& r) {
        return ButtonRect{r.left - 36, r.top + (r.bottom - r.top) / 2 - 16, r.left - 4,
                          r.top + (r.bottom - r.top) / 2 + 16};
    };
    const ButtonRect box0 = markerBox(first.rects[0]);
    const ButtonRect box1 = markerBox(first.rects[1]);
    int green0 = 0, green1 = 0, differOutside = 0;
    for (int y = 0; y < first.height; ++y)
        for (int x = 0; x < 720; ++x) {
            // The rows are stored from the bottom up, so row y from the top is row height - 1 - y
            // in memory. On this PAL page the top row is the last of the 576.
            const std::size_t at = std::size_t(first.height - 1 - y) * 2160 + 3 * std::size_t(x);
            const std::uint8_t* a = &first.pixels[at];
            const std::uint8_t* b = &second.pixels[at];
            const bool differ = a[0] != b[0] || a[1] != b[1] || a[2] != b[2];
            if (differ && !inside(box0, x, y) && !inside(box1, x, y)) ++differOutside;
            // Green has to be bright and clearly above red, which is the third byte. The red text
            // has hardly any green and does not count.
            auto green = [](const std::uint8_t* p) { return p[1] > 90 && p[1] > p[2] + 40; };
            // The box of the first song has the arrow on the first page and must have none on the
            // second; the next block checks the reverse.
            if (inside(box0, x, y)) {
                green0 += green(a);
                EXPECT_FALSE(green(b));
            }
            if (inside(box1, x, y)) {
                green1 += green(b);
                EXPECT_FALSE(green(a));
            }
            if (!inside(box0, x, y) && !inside(box1, x, y)) {
                EXPECT_FALSE(green(a) || green(b)) << x << "," << y;
            }
        }
    EXPECT_EQ(differOutside, 0);
    EXPECT_GT(green0, 150);  // an arrow, not a dot
    // The same number of green pixels at both places: the arrow is moved and not drawn
    // differently.
    EXPECT_EQ(green0, green1);
    // The surround is transparent: the corners of the box stay black.
    const std::uint8_t* corner =
        &first.pixels[std::size_t(first.height - 1 - box0.top) * 2160 + 3 * box0.left];
    EXPECT_TRUE(isBlack(corner));
}

// The entry names keep their numbering in the content, so the width of each rectangle shows which
// part of the name was drawn.
TEST_F(PageRenderer, AlbumListPagesDropTheNumberingAndShowNoMarker) {
    MenuPageContent disc{PageKind::AlbumList,
                         "Audio DVD",
                         {{"Album 1 - My album", ""},
                          {"Album 2 - Live - 1999", ""},
                          {"Album 3 -", ""},
                          {"No dash", ""}}};
    const TextFont font(defaultMenuSettings().font);
    const DrawnPage page = drawMenuPage(disc, 0, 0, 0, true, blackPageSettings());
    // The text after the first dash is kept, so "Live - 1999" still has its own dash. "Album 3 -"
    // leaves nothing and gives a width of 0, and a name without a dash is drawn whole.
    const char* drawn[] = {"My album", "Live - 1999", "", "No dash"};
    for (int k = 0; k < 4; ++k) {
        SCOPED_TRACE(drawn[k]);
        EXPECT_EQ(page.rects[k].right - page.rects[k].left, font.measure(drawn[k]).width);
    }
    // Goes through the buffer pixel by pixel, whatever the order of the rows, and looks for the
    // green of the marker. There must be none, although entry 0 is current.
    for (std::size_t i = 0; i < page.pixels.size(); i += 3)
        ASSERT_FALSE(page.pixels[i + 1] > 90 && page.pixels[i + 1] > page.pixels[i + 2] + 40);
}

TEST_F(PageRenderer, BackgroundIsStretchedOverTheWholePage) {
    const std::string picture = m_folder.file("blue.bmp");
    // ffmpeg reads this colour with red first, so the page bytes, blue first, must be CC, 66 and
    // 33.
    ASSERT_EQ(testing::runProcess({"ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i",
                                   "color=c=0x3366CC:s=64x40,format=bgr24", "-frames:v", "1",
                                   "-pix_fmt", "bgr24", picture})
                  .exitStatus,
              0);
    MenuSettings settings = defaultMenuSettings();
    settings.backgroundPath = picture;
    for (bool ntsc : {true, false}) {
        DrawnPage page = drawMenuPage(album("Album 1 - A", 1), 0, 0, 0, ntsc, settings);
        const SurfaceView view = page.view();
        // The four corners show that the small picture reaches every edge of the page. The last
        // point lies in the middle, well below the one song title.
        for (auto [x, y] : {std::pair{0, 0},
                            {719, 0},
                            {0, page.height - 1},
                            {719, page.height - 1},
                            {360, 300}}) {
            const std::uint8_t* p = view.rowFromTop(y) + 3 * x;
            EXPECT_EQ(p[0], 0xCC);
            EXPECT_EQ(p[1], 0x66);
            EXPECT_EQ(p[2], 0x33);
        }
    }
    // Neither a missing file nor a text file stops the drawing; both leave the page black.
    for (const std::string& missing : {m_folder.file("none.jpg"), m_folder.file("text.txt")}) {
        testing::writeFile(m_folder.file("text.txt"), "not a picture");
        settings.backgroundPath = missing;
        DrawnPage page = drawMenuPage(album("Album 1 - A", 1), 0, 0, 0, true, settings);
        EXPECT_TRUE(isBlack(page.view().rowFromTop(0)));
    }
}

// A caller may stretch a background once and pass it to many drawMenuPage calls. That must change
// nothing in the result, and it must be used only where it belongs to the settings and to the TV
// system.
TEST_F(PageRenderer, ABackgroundStretchedOnceDrawsEveryPageAsLoadingItWould) {
    const std::string picture = m_folder.file("pattern.jpg");
    ASSERT_TRUE(testing::makePicture(picture, 400, 300));
    MenuSettings settings = defaultMenuSettings();
    settings.backgroundPath = picture;
    const MenuPageContent content = album("Album 1 - A", 8);
    for (bool ntsc : {true, false}) {
        SCOPED_TRACE(ntsc);
        // Made for one picture and one page height; both have to match the page that is drawn from
        // it.
        const PageBackground shared = stretchedBackground(picture, ntsc);
        const DrawnPage loaded = drawMenuPage(content, kPageNext, 0, 2, ntsc, settings);
        const DrawnPage fromShared =
            drawMenuPage(content, kPageNext, 0, 2, ntsc, settings, &shared);
        // EXPECT_TRUE and not EXPECT_EQ, so that a failure does not print more than a million
        // bytes.
        EXPECT_TRUE(loaded.pixels == fromShared.pixels);
        EXPECT_EQ(loaded.rects, fromShared.rects);
        // Of another TV system's height, or of another picture, it is not used.
        const PageBackground other = stretchedBackground(picture, !ntsc);
        // The shared background of the other height is passed over and the picture itself is
        // loaded, so both pages are equal.
        EXPECT_TRUE(drawMenuPage(content, 0, 0, 2, ntsc, settings, &other).pixels ==
                    drawMenuPage(content, 0, 0, 2, ntsc, settings).pixels);
    }
    // Drawing from it never reads the file again.
    const PageBackground shared = stretchedBackground(picture, true);
    // Drawn while the picture still exists, for comparison with the same page after the file is
    // gone.
    const DrawnPage before = drawMenuPage(content, 0, 6, 7, true, settings, &shared);
    std::filesystem::remove(picture);
    EXPECT_TRUE(drawMenuPage(content, 0, 6, 7, true, settings, &shared).pixels == before.pixels);
    // The settings now name another picture, which does not exist. The page has to be black; the
    // shared picture on it would mean that the path was not compared.
    MenuSettings elsewhere = settings;
    elsewhere.backgroundPath = m_folder.file("other.jpg");
    EXPECT_TRUE(
        isBlack(drawMenuPage(content, 0, 6, 7, true, elsewhere, &shared).view().rowFromTop(0)));
}

// Names the five files of a page and shows which of them RenderMenuPage writes itself.
TEST_F(PageRenderer, FileNamesOfTitleAndAlbumListPages) {
    struct Case {
        const char* name;
        MenuPageContent content;
        int albumIndex, first, current, audioFormat;
        MenuPageFiles expected;  // names without the temporary folder
    };
    MenuPageContent live = album("Album 2 - Live", 14);
    live.entries[13].title = "Last";
    MenuPageContent unsafe = album("Album 1 - a/b", 2);
    // The length is given because a string built from the pointer alone would end at the NUL. The
    // 13 bytes are eleven up to the x, the NUL and the y.
    unsafe.entries[1].title = std::string("../../etc/x\0y", 13);
    const MenuPageContent disc{
        PageKind::AlbumList, "Audio DVD", {{"Album 1 - One", ""}, {"Album 2 - Two", ""}}};
    // On title pages a name is made of album index, song index within the album, and title. The
    // bitmap gets an extra "1", so "Song number 11.bmp" belongs to song 1. Audio format 0 gives
    // wav, 1 gives ac3, and 2 and 7 give mp2. The sub-picture is named after the parent title and
    // the page number, first / 6 + 1, so first 12 gives 3. A "/" or NUL in a title becomes "_".
    // Album lists use the album name without indexes.
    const Case cases[] = {
        {"first song",
         live,
         1,
         0,
         0,
         0,
         {"1_0_Song number 11.bmp", "1_0_Song number 1.m2v", "Album 2 - Live_1_sub.vob",
          "1_0_Song number 1.wav", "1_0_Song number 1.vob"}},
        {"later song of the page",
         live,
         1,
         0,
         2,
         1,
         {"1_2_Song number 31.bmp", "1_2_Song number 3.m2v", "", "1_2_Song number 3.ac3",
          "1_2_Song number 3.vob"}},
        {"third page",
         live,
         1,
         12,
         13,
         2,
         {"1_13_Last1.bmp", "1_13_Last.m2v", "", "1_13_Last.mp2", "1_13_Last.vob"}},
        {"first of the third page",
         live,
         1,
         12,
         12,
         7,
         {"1_12_Song number 131.bmp", "1_12_Song number 13.m2v", "Album 2 - Live_3_sub.vob",
          "1_12_Song number 13.mp2", "1_12_Song number 13.vob"}},
        {"titles with / and NUL",
         unsafe,
         0,
         0,
         1,
         0,
         {"0_1_.._.._etc_x_y1.bmp", "0_1_.._.._etc_x_y.m2v", "", "0_1_.._.._etc_x_y.wav",
          "0_1_.._.._etc_x_y.vob"}},
        {"sub-picture of an unsafe album",
         unsafe,
         0,
         0,
         0,
         0,
         {"0_0_Song number 11.bmp", "0_0_Song number 1.m2v", "Album 1 - a_b_1_sub.vob",
          "0_0_Song number 1.wav", "0_0_Song number 1.vob"}},
        {"album list",
         disc,
         0,
         0,
         0,
         1,
         {"Album 1 - One1.bmp", "Album 1 - One.m2v", "Audio DVD_1_sub.vob", "Album 1 - One.ac3",
          "Album 1 - One.vob"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testing::TempFolder temp;
        const std::string t = temp.path();
        MenuPageFiles files;
        // A marker: a song that is not the first of its page must leave this field untouched,
        // since the page has a single sub-picture.
        files.subPicture = "kept";
        MenuButtonRects rects;
        // Filled with values that fit no button, so a rectangle that is not replaced can be seen.
        rects.fill(ButtonRect{1, 2, 3, 4});
        // The folder is passed without its final "/", while the expected names have it, so the
        // code has to add it.
        RenderOptions options{true, c.audioFormat, t.substr(0, t.size() - 1)};  // no "/"
        RenderMenuPage(c.content, c.albumIndex, files, 0, c.first, c.current, rects, options,
                       blackPageSettings());
        EXPECT_EQ(files.bitmap, t + c.expected.bitmap);
        EXPECT_EQ(files.stillVideo, t + c.expected.stillVideo);
        EXPECT_EQ(files.audio, t + c.expected.audio);
        EXPECT_EQ(files.vob, t + c.expected.vob);
        // An empty expected name stands for a song that is not the first of its page.
        if (c.expected.subPicture.empty()) {
            EXPECT_EQ(files.subPicture, "kept");
        } else {
            EXPECT_EQ(files.subPicture, t + c.expected.subPicture);
            EXPECT_TRUE(std::filesystem::exists(files.subPicture));
        }
        EXPECT_TRUE(std::filesystem::exists(files.bitmap));
        // Without labels slot 8 is empty, so the earlier value must have been cleared.
        EXPECT_EQ(rects[8], ButtonRect{});  // replaced
        // Nothing was written outside the temporary folder.
        for (const auto& entry : std::filesystem::directory_iterator(t))
            EXPECT_EQ(entry.path().parent_path().string() + "/", t);
        int written = 0;
        for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(t)) ++written;
        // The bitmap alone, or the bitmap and the sub-picture. The still video, the audio and the
        // vob are only named at this point.
        EXPECT_EQ(written, c.expected.subPicture.empty() ? 1 : 2);
    }
}

// A song whose source lies in the temporary folder is a copy made from a CD and is removed once
// its own page has been drawn. Files anywhere else belong to the user.
TEST_F(PageRenderer, DeletesOnlyTheRippedCopyOfTheCurrentSong) {
    const std::string t = m_folder.path();
    // The source of the first song is in the temporary folder, that of the second is not.
    MenuPageContent content{PageKind::Title,
                            "Album 1 - CD",
                            {{"Track 1", t + "Track 1.wav"}, {"Track 2", "/music/Track 2.wav"}}};
    testing::writeFile(t + "Track 1.wav", "ripped");
    // Has the file name of the second song's source but lies in another folder, so deleting by
    // name instead of by full path would remove it.
    testing::writeFile(t + "Track 2.wav", "the user's own file");
    MenuPageFiles files;
    MenuButtonRects rects;
    const RenderOptions options{false, 0, t};
    // Song 1 is current and its source is outside the folder, so nothing may be deleted.
    RenderMenuPage(content, 0, files, 0, 0, 1, rects, options, blackPageSettings());
    EXPECT_TRUE(std::filesystem::exists(t + "Track 1.wav"));  // not the current song yet
    EXPECT_TRUE(std::filesystem::exists(t + "Track 2.wav"));  // not this song's source
    // Now song 0 is current, and its copy in the temporary folder goes.
    RenderMenuPage(content, 0, files, 0, 0, 0, rects, options, blackPageSettings());
    EXPECT_FALSE(std::filesystem::exists(t + "Track 1.wav"));
    EXPECT_TRUE(std::filesystem::exists(t + "Track 2.wav"));
}

// Checks the written bitmap twice: by its exact size in bytes and by what ffprobe, an independent
// reader, says about it.
TEST_F(PageRenderer, BitmapsHaveThePageSizeAndDecodeWithFfmpeg) {
    struct Case {
        bool ntsc;
        std::uintmax_t bytes;
        const char* size;
    };
    // A header of 54 bytes and three bytes for each pixel: 720 x 480 x 3 + 54 = 1036854, and 720 x
    // 576 x 3 + 54 = 1244214.
    for (const Case& c : {Case{true, 1036854, "720,480"}, Case{false, 1244214, "720,576"}}) {
        SCOPED_TRACE(c.size);
        MenuPageFiles files;
        MenuButtonRects rects;
        MenuSettings settings = defaultMenuSettings();  // the built-in sky
        // Each TV system gets a folder of its own, as the file names are the same for both.
        const std::string folder = m_folder.file(c.size) + "/";
        std::filesystem::create_directory(folder);
        RenderMenuPage(album("Album 1 - Sizes", 2), 0, files, kPageNext, 0, 0, rects,
                       RenderOptions{c.ntsc, 0, folder}, settings);
        ASSERT_TRUE(std::filesystem::exists(files.bitmap));
        EXPECT_EQ(std::filesystem::file_size(files.bitmap), c.bytes);
        const auto probe =
            testing::runProcess({"ffprobe", "-v", "error", "-show_entries",
                                 "stream=codec_name,width,height", "-of", "csv=p=0", files.bitmap});
        EXPECT_EQ(probe.exitStatus, 0);
        // Takes the first line without its line end. ffprobe prints codec, width and height in
        // this order, so an NTSC page reads "bmp,720,480".
        EXPECT_EQ(probe.output.substr(0, probe.output.find_first_of("\r\n")),
                  std::string("bmp,") + c.size);
    }
}

}  // namespace
}  // namespace tavrel::menu
