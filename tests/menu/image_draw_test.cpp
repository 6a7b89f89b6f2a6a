// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <vector>

#include "menu/image.h"
#include "menu/image_reader.h"

namespace tavrel::menu {
namespace {

// A 24-bit surface of its own, filled with one colour.
struct Page {
    // Rows are padded to a multiple of four bytes: w = 6 needs 18 bytes and gets (18 + 3) / 4 * 4
    // = 20. The fill goes through set(), so it works the same for both row orders.
    Page(int w, int h, std::uint32_t colour, bool bottomUp = true)
        : pixels(std::size_t(w * 3 + 3) / 4 * 4 * std::size_t(h)),
          view{pixels.data(), w, h, (w * 3 + 3) / 4 * 4, bottomUp} {
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) set(x, y, colour);
    }
    // The colour carries red in its lowest byte while the surface stores blue first, so
    // colourRef(12, 34, 56) is written as the bytes 56, 34, 12. rowFromTop() hides the row order,
    // so y counts from the top either way.
    void set(int x, int y, std::uint32_t colour) {
        std::uint8_t* p = view.rowFromTop(y) + 3 * x;
        p[0] = std::uint8_t(colour >> 16);
        p[1] = std::uint8_t(colour >> 8);
        p[2] = std::uint8_t(colour);
    }
    // Reverses the byte order used by set(), so a value written there compares equal here.
    std::uint32_t at(int x, int y) const {
        const std::uint8_t* p = view.rowFromTop(y) + 3 * x;
        return colourRef(p[2], p[1], p[0]);
    }
    PixelRect all() const { return {0, 0, view.width, view.height}; }
    // Must stay declared before view: members are initialised in declaration order and view takes
    // pixels.data(). Resizing this vector, or using a copied Page, would leave view pointing at
    // another buffer.
    std::vector<std::uint8_t> pixels;
    SurfaceView view;
};

// Valid for 24-bit images alone, because the offset 3 * x assumes three bytes per pixel. Writing
// straight into the row does not tell the image that its pixels changed, which the scaled copy
// test relies on.
void setTrueColour(Image& image, int x, int y, std::uint32_t colour) {
    std::uint8_t* p = image.rowFromTop(y) + 3 * x;
    p[0] = std::uint8_t(colour >> 16);
    p[1] = std::uint8_t(colour >> 8);
    p[2] = std::uint8_t(colour);
}

constexpr std::uint32_t kRed = colourRef(255, 0, 0);
constexpr std::uint32_t kGreen = colourRef(0, 255, 0);
constexpr std::uint32_t kBlue = colourRef(0, 0, 255);
constexpr std::uint32_t kWhite = colourRef(255, 255, 255);
constexpr std::uint32_t kGrey = colourRef(100, 100, 100);

// 2 x 2 palette picture: red green / blue white.
Image paletteQuad() {
    Image image;
    image.create(2, 2, 8);
    // The palette index equals the position in this array, and the four pixels below use indices 0
    // to 3 in reading order. At 8 bits each index fills one byte, so rows can be written directly.
    const std::uint32_t colours[] = {kRed, kGreen, kBlue, kWhite};
    for (int i = 0; i < 4; ++i) {
        PaletteEntry& e = image.palette()[std::size_t(i)];
        e.red = std::uint8_t(colours[i]);
        e.green = std::uint8_t(colours[i] >> 8);
        e.blue = std::uint8_t(colours[i] >> 16);
    }
    image.rowFromTop(0)[0] = 0;
    image.rowFromTop(0)[1] = 1;
    image.rowFromTop(1)[0] = 2;
    image.rowFromTop(1)[1] = 3;
    return image;
}

TEST(DrawStretched, OnePixelPictureFillsTheWholePage) {
    // Both row orders must give the same picture, since coordinates count from the top in each.
    for (bool bottomUp : {true, false}) {
        SCOPED_TRACE(bottomUp);
        Image image;
        ASSERT_TRUE(image.create(1, 1, 24));
        setTrueColour(image, 0, 0, colourRef(12, 34, 56));
        Page page(720, 480, 0, bottomUp);
        image.drawStretched(page.view, page.view, 0, 0, 720, 480, 255, page.all());
        // The steps of 7 and 5 sample the page cheaply, ending at row 476 and column 715, so the
        // last corner needs its own check below. ASSERT stops at the first wrong pixel instead of
        // reporting thousands.
        for (int y = 0; y < 480; y += 7)
            for (int x = 0; x < 720; x += 5) ASSERT_EQ(page.at(x, y), colourRef(12, 34, 56));
        EXPECT_EQ(page.at(719, 479), colourRef(12, 34, 56));
        // A 24-bit picture keeps a scaled copy, and these report the size of that copy rather than
        // the 1 x 1 source.
        EXPECT_EQ(image.scaledWidth(), 720);
        EXPECT_EQ(image.scaledHeight(), 480);
    }
}

TEST(DrawStretched, PalettePicturesScaleByNearestPixel) {
    Image image = paletteQuad();
    Page page(6, 6, kGrey);
    image.drawStretched(page.view, page.view, 0, 0, 6, 6, 255, page.all());
    // Columns floor(u * 2 / 6); rows ceil((v + 1) * 2 / 6) - 1: 0 0 0 1 1 1 for both.
    const std::uint32_t expected[2][2] = {{kRed, kGreen}, {kBlue, kWhite}};
    for (int v = 0; v < 6; ++v)
        for (int u = 0; u < 6; ++u) {
            SCOPED_TRACE(::testing::Message() << u << "," << v);
            // Both formulas agree here because 6 is a multiple of 2. At size 3 they would part:
            // columns would use 0 0 1 but rows 0 1 1, so do not reuse this lookup for other sizes.
            EXPECT_EQ(page.at(u, v), expected[v / 3][u / 3]);
        }
    // No scaled copy for palette pictures.
    EXPECT_EQ(image.scaledWidth(), 2);
}

// All the calls share one page and the grey check comes last, so a failure does not say which call
// drew. Each call has its own single reason to draw nothing.
TEST(DrawStretched, NothingIsDrawnForEmptyDisabledOrMissedRectangles) {
    Image image = paletteQuad();
    Page page(8, 8, kGrey);
    image.drawStretched(page.view, page.view, 0, 0, 0, 4, 255, page.all());
    image.drawStretched(page.view, page.view, 0, 0, 4, -1, 255, page.all());
    // Touching edges count as a miss: this one starts at column 8 of an 8-wide page, and the next
    // covers columns -4 to -1.
    image.drawStretched(page.view, page.view, 8, 0, 4, 4, 255, page.all());
    image.drawStretched(page.view, page.view, -4, 0, 4, 4, 255, page.all());
    image.drawStretched(page.view, page.view, 0, 0, 4, 4, 255, {0, 0, 8, 0});
    image.setEnabled(false);
    image.drawStretched(page.view, page.view, 0, 0, 4, 4, 255, page.all());
    Image empty;
    empty.drawStretched(page.view, page.view, 0, 0, 4, 4, 255, page.all());
    // A surface whose rows are shorter than its width is refused, not overrun.
    image.setEnabled(true);
    // The copy shares the page's pixels, so any write through it would show in the final check,
    // while page.view keeps its real stride for at(). Eight pixels need 24 bytes and the stride
    // claims 8. The image is enabled again first, so that the stride is the reason for refusal.
    SurfaceView narrow = page.view;
    narrow.stride = 8;
    image.drawStretched(narrow, narrow, 0, 0, 4, 4, 255, page.all());
    image.drawOnBuffer(narrow, 0, 0, 4, 4, 255);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) ASSERT_EQ(page.at(x, y), kGrey);
}

TEST(DrawStretched, NegativePlaceSkipsColumnsAndClipAndOffsetMoveTheResult) {
    Image image = paletteQuad();
    {
        // At (-2, -2) scaled to 4 x 4 only the white quarter remains, at (0, 0).
        Page page(4, 4, kGrey);
        // Page pixel (0, 0) is picture position (2, 2), whose source column is floor(2 * 2 / 4) =
        // 1. Skipped columns must still count in the scaling, or red would appear here.
        image.drawStretched(page.view, page.view, -2, -2, 4, 4, 255, page.all());
        EXPECT_EQ(page.at(0, 0), kWhite);
        EXPECT_EQ(page.at(1, 1), kWhite);
        EXPECT_EQ(page.at(2, 0), kGrey);
        EXPECT_EQ(page.at(0, 2), kGrey);
    }
    {
        // Clip (0, 0, 3, 3) cuts the 4 x 4 picture; dx, dy = 1, 1 moves what is drawn.
        Page page(6, 6, kGrey);
        // The clip applies before the offset: positions 0 to 2 survive and land on pixels 1 to 3.
        // Pixel (3, 1) is therefore position (2, 0), which takes source column 1, green.
        image.drawStretched(page.view, page.view, 0, 0, 4, 4, 255, {0, 0, 3, 3}, 1, 1);
        EXPECT_EQ(page.at(0, 0), kGrey);
        EXPECT_EQ(page.at(1, 1), kRed);
        EXPECT_EQ(page.at(3, 1), kGreen);
        EXPECT_EQ(page.at(1, 3), kBlue);
        EXPECT_EQ(page.at(3, 3), kWhite);
        EXPECT_EQ(page.at(4, 4), kGrey);  // outside the clip
    }
    {
        // A picture reaching past the page's edges writes nothing outside it.
        Page page(3, 3, kGrey);
        // The clip is larger than the page on purpose, so the surface's own size has to stop the
        // drawing. Position (0, 0) is the one that still fits, at (2, 2).
        image.drawStretched(page.view, page.view, 0, 0, 4, 4, 255, {0, 0, 10, 10}, 2, 2);
        EXPECT_EQ(page.at(2, 2), kRed);
        EXPECT_EQ(page.at(1, 1), kGrey);
    }
}

TEST(DrawStretched, OpacityBlendsWithWhatTheTargetHolds) {
    Image image;
    ASSERT_TRUE(image.create(1, 1, 24));
    setTrueColour(image, 0, 0, colourRef(200, 100, 0));
    Page page(2, 1, colourRef(0, 50, 255));
    image.drawStretched(page.view, page.view, 0, 0, 2, 1, 128, page.all());
    // (c * 128 + t * 127) >> 8 per channel.
    const std::uint32_t blended = colourRef((200 * 128 + 0 * 127) >> 8, (100 * 128 + 50 * 127) >> 8,
                                            (0 * 128 + 255 * 127) >> 8);
    EXPECT_EQ(page.at(0, 0), blended);
    EXPECT_EQ(page.at(1, 0), blended);

    // Opacity 0 leaves the target; a disabled opacity copies.
    Page other(1, 1, kGrey);
    // Opacity 0 has to skip the pixel rather than blend it, since (100 * 255) >> 8 would darken
    // the grey to 99.
    image.drawStretched(other.view, other.view, 0, 0, 1, 1, 0, other.all());
    EXPECT_EQ(other.at(0, 0), kGrey);
    // With opacity switched off the argument 0 is ignored, so the same call now writes the
    // picture's colour unchanged.
    image.setOpacityEnabled(false);
    image.drawStretched(other.view, other.view, 0, 0, 1, 1, 0, other.all());
    EXPECT_EQ(other.at(0, 0), colourRef(200, 100, 0));
}

TEST(DrawStretched, OpacityPlaneAndGlobalOpacityScaleEachPixel) {
    Image image;
    ASSERT_TRUE(image.create(3, 1, 24));
    // White over black makes each resulting channel equal to (255 * a) >> 8, so the effective
    // opacity a can be read straight from the page.
    for (int x = 0; x < 3; ++x) setTrueColour(image, x, 0, kWhite);
    image.createOpacityPlane();
    image.opacityPlane()[0] = 0;
    image.opacityPlane()[1] = 128;
    image.opacityPlane()[2] = 255;
    Page page(3, 1, colourRef(0, 0, 0));
    image.drawStretched(page.view, page.view, 0, 0, 3, 1, 255, page.all());
    // a = plane * 256 / 256; 128 blends to (255 * 128) >> 8 = 127.
    EXPECT_EQ(page.at(0, 0), colourRef(0, 0, 0));
    EXPECT_EQ(page.at(1, 0), colourRef(127, 127, 127));
    // Full opacity must copy: the blend formula would give (255 * 255) >> 8 = 254, not white.
    EXPECT_EQ(page.at(2, 0), kWhite);

    // A fresh black page is needed because blending reads what is already there. The global value
    // enters the product plus one, so 127 scales the plane by 128 / 256.
    Page half(3, 1, colourRef(0, 0, 0));
    image.setGlobalOpacity(127);
    image.drawStretched(half.view, half.view, 0, 0, 3, 1, 255, half.all());
    // 255 * 128 / 256 = 127 -> (255 * 127) >> 8 = 126; 128 * 128 / 256 = 64 -> 63.
    EXPECT_EQ(half.at(2, 0), colourRef(126, 126, 126));
    EXPECT_EQ(half.at(1, 0), colourRef(63, 63, 63));
}

TEST(DrawStretched, TransparentColourIsSkippedOnlyWhenTransparencyIsOn) {
    Image image = paletteQuad();
    image.setTransparentColour(kGreen);
    Page page(2, 2, kGrey);
    image.drawStretched(page.view, page.view, 0, 0, 2, 2, 255, page.all());
    EXPECT_EQ(page.at(1, 0), kGreen);
    // A skipped pixel shows what lies beneath it, and the first page already holds green there, so
    // the second draw needs an untouched page.
    Page second(2, 2, kGrey);
    image.setTransparencyEnabled(true);
    image.drawStretched(second.view, second.view, 0, 0, 2, 2, 255, second.all());
    EXPECT_EQ(second.at(1, 0), kGrey);
    EXPECT_EQ(second.at(0, 0), kRed);
}

TEST(DrawOnBuffer, SkipsTheTransparentColourWheneverThereIsATransparentIndex) {
    Image image = paletteQuad();
    // Having an index other than the default -1 is what turns skipping on in drawOnBuffer;
    // drawStretched goes by the transparency flag instead.
    image.setTransparentIndex(1);
    image.setTransparentColour(kGreen);
    Page buffer(4, 4, kGrey);
    image.drawOnBuffer(buffer.view, 1, 1, 2, 2, 255);
    EXPECT_EQ(buffer.at(1, 1), kRed);
    EXPECT_EQ(buffer.at(2, 1), kGrey);  // transparent although the flag is off
    EXPECT_EQ(buffer.at(1, 2), kBlue);
    EXPECT_EQ(buffer.at(0, 0), kGrey);
}

TEST(DrawOnBuffer, CentresAThumbnailAndClipsAtTheBufferEdges) {
    // A 1000 x 500 picture fitted into 140 x 140 becomes 140 x 70 at (0, 35).
    Image image;
    ASSERT_TRUE(image.create(1000, 500, 24));
    for (int y = 0; y < 500; ++y)
        for (int x = 0; x < 1000; ++x) setTrueColour(image, x, y, kBlue);
    Page buffer(140, 140, kWhite);
    // The caller works out the fitted rectangle: 500 * 140 / 1000 = 70 rows, starting at (140 -
    // 70) / 2 = 35. The last blue row is thus 104, and rows 34 and 105 keep the white.
    image.drawOnBuffer(buffer.view, 0, 35, 140, 70, 255);
    EXPECT_EQ(buffer.at(0, 34), kWhite);
    EXPECT_EQ(buffer.at(0, 35), kBlue);
    EXPECT_EQ(buffer.at(139, 104), kBlue);
    EXPECT_EQ(buffer.at(139, 105), kWhite);
    // Drawing past every edge stays inside the buffer.
    image.drawOnBuffer(buffer.view, -50, -50, 400, 400, 255);
    EXPECT_EQ(buffer.at(0, 0), kBlue);
    EXPECT_EQ(buffer.at(139, 139), kBlue);
}

// The scaled copy is tied to its size, not to the pixels. Code that edits pixels after a draw will
// keep seeing the old picture until a different size is asked for.
TEST(DrawStretched, RedrawingAtTheSameSizeReusesTheScaledCopy) {
    Image image;
    ASSERT_TRUE(image.create(4, 4, 24));
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) setTrueColour(image, x, y, kRed);
    Page page(8, 8, 0);
    image.drawStretched(page.view, page.view, 0, 0, 8, 8, 255, page.all());
    // Changing the picture's pixels afterwards does not show at the cached size...
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) setTrueColour(image, x, y, kGreen);
    image.drawStretched(page.view, page.view, 0, 0, 8, 8, 255, page.all());
    EXPECT_EQ(page.at(3, 3), kRed);
    // ...and does at a new size.
    image.drawStretched(page.view, page.view, 0, 0, 6, 6, 255, page.all());
    EXPECT_EQ(page.at(3, 3), kGreen);
    EXPECT_EQ(image.scaledWidth(), 6);
}

TEST(ResampleInPlace, ShrinksTrueColourByAreaAndPalettesByNearestEntry) {
    Image image;
    ASSERT_TRUE(image.create(4, 2, 24));
    const std::uint32_t row0[] = {colourRef(10, 0, 0), colourRef(30, 0, 0), colourRef(0, 0, 100),
                                  colourRef(0, 0, 200)};
    const std::uint32_t row1[] = {colourRef(50, 0, 0), colourRef(70, 0, 0), colourRef(0, 0, 0),
                                  colourRef(0, 0, 100)};
    for (int x = 0; x < 4; ++x) {
        setTrueColour(image, x, 0, row0[x]);
        setTrueColour(image, x, 1, row1[x]);
    }
    image.createOpacityPlane(200);
    // Each new pixel averages a 2 x 2 block: red is (10 + 30 + 50 + 70) / 4 = 40 and blue is (100
    // + 200 + 0 + 100) / 4 = 100. The opacity plane shrinks along with the pixels, and two 3-byte
    // pixels pad to a stride of 8.
    image.resampleInPlace(2, 1);
    ASSERT_EQ(image.width(), 2);
    ASSERT_EQ(image.height(), 1);
    EXPECT_EQ(image.rowStride(), 8);
    EXPECT_EQ(image.colourAt(0, 0), colourRef(40, 0, 0));
    EXPECT_EQ(image.colourAt(1, 0), colourRef(0, 0, 100));
    EXPECT_EQ(image.opacityPlane().size(), 2u);
    EXPECT_EQ(image.opacityAt(1, 0), 200);

    // Palette: the interpolated colour between red and green is stored as the nearest entry.
    Image quad = paletteQuad();
    quad.resampleInPlace(4, 4);
    EXPECT_EQ(quad.bitCount(), 8);
    EXPECT_EQ(quad.colourAt(0, 0), kRed);
    EXPECT_EQ(quad.colourAt(2, 0), kGreen);
    EXPECT_EQ(quad.colourAt(2, 2), kWhite);

    // A zero size leaves the picture as it was instead of emptying it.
    quad.resampleInPlace(0, 5);  // nothing
    EXPECT_EQ(quad.width(), 4);

    // Packed rows: red then green widened to four pixels; the midway colour is as near to red
    // as to green and takes the first entry (every entry but the green one is red).
    for (const int bits : {1, 4}) {
        SCOPED_TRACE(bits);
        // Index 3 is deliberately not the first red entry. Since several entries share that
        // colour, the checks below compare colours and not indices.
        const int redIndex = bits == 1 ? 0 : 3;
        const int greenIndex = bits == 1 ? 1 : 9;
        Image packed;
        ASSERT_TRUE(packed.create(2, 1, bits));
        // Setting red alone is enough because the test counts on the other channels being zero
        // after create().
        for (PaletteEntry& entry : packed.palette()) entry.red = 255;
        packed.palette()[std::size_t(greenIndex)] = PaletteEntry{0, 255, 0, 0};
        // Pixels share bytes at 1 and 4 bits, so a plain byte write as in paletteQuad would
        // overwrite neighbours.
        putPaletteIndex(packed.rowFromTop(0), 0, bits, redIndex);
        putPaletteIndex(packed.rowFromTop(0), 1, bits, greenIndex);
        packed.resampleInPlace(4, 1);
        ASSERT_EQ(packed.bitCount(), bits);
        const std::uint32_t expected[] = {kRed, kRed, kGreen, kGreen};
        for (int x = 0; x < 4; ++x) EXPECT_EQ(packed.colourAt(x, 0), expected[x]) << x;
    }
}

}  // namespace
}  // namespace tavrel::menu
