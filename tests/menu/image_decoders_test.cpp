// SPDX-License-Identifier: GPL-3.0-or-later
// Each decoder on hand-built files of its variants, on files made by ffmpeg (compared with
// ffmpeg's own decoding) and on broken files.
#include <gif_lib.h>
// clang-format off
#include <cstdio>
#include <jpeglib.h>
// clang-format on
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "image_test_util.h"
#include "menu/image.h"
#include "support/media_fixtures.h"
#include "support/temp_folder.h"

namespace tavrel::menu {
namespace {

using testing::Bytes;
using testing::TempFolder;

constexpr std::uint32_t kRed = colourRef(255, 0, 0);
constexpr std::uint32_t kGreen = colourRef(0, 255, 0);
constexpr std::uint32_t kBlue = colourRef(0, 0, 255);
constexpr std::uint32_t kWhite = colourRef(255, 255, 255);
constexpr std::uint32_t kBlack = colourRef(0, 0, 0);
constexpr std::uint32_t kGrey = colourRef(128, 128, 128);

// Expected 3 x 2 picture, rows from the top.
using Expected = std::vector<std::vector<std::uint32_t>>;
// The six colours all differ, so a flipped picture, a mirrored row or red and blue swapped shows
// up in some pixel. In palette files they are indices 0 to 5 in this order.
const Expected kSix = {{kRed, kGreen, kBlue}, {kWhite, kBlack, kGrey}};

// The size is asserted first because the loops index expected by the image's own size. A failed
// assertion leaves only this helper; the calling test goes on. There must be at least one expected
// row.
void expectPixels(const Image& image, const Expected& expected) {
    ASSERT_EQ(image.height(), int(expected.size()));
    ASSERT_EQ(image.width(), int(expected[0].size()));
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            EXPECT_EQ(image.colourAt(x, y), expected[std::size_t(y)][std::size_t(x)])
                << "at " << x << "," << y;
}

// tolerance bounds every channel difference; meanTolerance (when given) the mean difference
// instead, for lossy formats whose decoders may round and upsample differently at edges.
void expectSameAsFfmpeg(const Image& image, const std::string& path, int tolerance,
                        double meanTolerance = -1) {
    // The width check also stops the helper before the loops read pixels that ffmpeg did not
    // deliver.
    const testing::Decoded decoded = testing::decodeWithFfmpeg(path, image.width(), image.height());
    ASSERT_EQ(decoded.width, image.width()) << "ffmpeg could not decode " << path;
    int worst = 0;
    double total = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const std::uint32_t a = image.colourAt(x, y), b = decoded.colourAt(x, y);
            // Red, green and blue sit at bits 0, 8 and 16. The top byte is left out of the
            // comparison.
            for (int shift : {0, 8, 16}) {
                const int difference = std::abs(int(a >> shift & 0xff) - int(b >> shift & 0xff));
                worst = std::max(worst, difference);
                total += difference;
            }
        }
    // A negative meanTolerance selects the check on the worst channel. Starting the product with
    // 3.0 keeps it in double, so a large picture can't overflow an int.
    if (meanTolerance >= 0)
        EXPECT_LE(total / (3.0 * image.width() * image.height()), meanTolerance) << path;
    else
        EXPECT_LE(worst, tolerance) << path;
}

bool load(Image& image, ImageType type, const std::vector<std::uint8_t>& bytes) {
    return image.loadFromMemory(type, bytes);
}

// Where char is signed, a byte such as 0xFF is held as -1; the conversion to uint8_t brings it
// back to 255, so binary files survive the way through a string.
std::vector<std::uint8_t> fileBytes(const std::string& path) {
    const std::string text = testing::readFile(path);
    return std::vector<std::uint8_t>(text.begin(), text.end());
}

// Passes when loading fails, the image stays empty and the message contains expectedError. An
// empty expectedError asks only that there be some message.
void expectFailure(ImageType type, const std::vector<std::uint8_t>& bytes,
                   const std::string& expectedError) {
    Image image;
    EXPECT_FALSE(load(image, type, bytes));
    EXPECT_TRUE(image.isEmpty());
    EXPECT_FALSE(image.lastError().empty());
    if (!expectedError.empty()) {
        EXPECT_NE(image.lastError().find(expectedError), std::string::npos) << image.lastError();
    }
}

// Takes its own copy, so one good file can serve for several broken ones. The minimum keeps it
// from growing a file that is already shorter than size.
std::vector<std::uint8_t> cut(std::vector<std::uint8_t> bytes, std::size_t size) {
    bytes.resize(std::min(size, bytes.size()));
    return bytes;
}

// ---- BMP ----

// File header + 40-byte info header + palette (BGRX) + pixels.
std::vector<std::uint8_t> bmp(int width, int height, int bits, std::uint32_t compression,
                              const std::vector<std::uint8_t>& palette,
                              const std::vector<std::uint8_t>& pixels,
                              std::uint32_t coloursUsed = 0,
                              const std::vector<std::uint32_t>& masks = {}) {
    Bytes b;
    // 54 is the 14-byte file header plus the 40-byte info header; masks and then palette come
    // before the pixels. Six palette entries put the pixels at 54 + 24 = 78.
    const std::uint32_t offset = 54 + std::uint32_t(masks.size() * 4 + palette.size());
    b.u8s({'B', 'M'}).le32(offset + std::uint32_t(pixels.size())).le32(0).le32(offset);
    // A negative height goes through as two's complement, -2 as 0xFFFFFFFE, and marks a file whose
    // top row comes first. The caller has to order the rows to match.
    b.le32(40).le32(std::uint32_t(width)).le32(std::uint32_t(height)).le16(1).le16(bits);
    b.le32(compression).le32(std::uint32_t(pixels.size())).le32(2835).le32(2835);
    b.le32(coloursUsed).le32(0);
    for (std::uint32_t m : masks) b.le32(m);
    b.append(palette).append(pixels);
    return b.data;
}

// Palette red, green, blue, white, black, grey as BGRX.
const std::vector<std::uint8_t> kPalette = {0,   0,   255, 0, 0, 255, 0, 0, 255, 0,   0,   0,
                                            255, 255, 255, 0, 0, 0,   0, 0, 128, 128, 128, 0};

// Pads the six entries with black to 16 * 4 = 64 bytes. The 4-bit files leave coloursUsed at 0,
// which stands for a full palette, so a shorter one would make the decoder take pixels for
// colours.
std::vector<std::uint8_t> palette16() {
    std::vector<std::uint8_t> p = kPalette;
    p.resize(64, 0);
    return p;
}

TEST(BmpDecoder, DecodesEveryVariant) {
    struct Case {
        const char* name;
        std::vector<std::uint8_t> file;
        int bits;
        Expected expected;
    };
    // Bits are read from the high end, bottom row first: 0xc0 starts 1 1 0, white white black, and
    // 0x40 starts 0 1 0, black white black.
    const Expected twoColours = {{kBlack, kWhite, kBlack}, {kWhite, kWhite, kBlack}};
    auto p16 = palette16();
    std::vector<std::uint8_t> p256 = kPalette;
    p256.resize(1024, 0);
    Bytes core;  // 12-byte header, 8 bits, 3-byte palette entries
    {
        // The pixels start after 14 bytes of file header, 12 of info header and 256 * 3 = 768 of
        // palette. This old header has no colour count, so the palette must be complete.
        core.u8s({'B', 'M'}).le32(0).le32(0).le32(14 + 12 + 768);
        core.le32(12).le16(3).le16(2).le16(1).le16(8);
        for (int i = 0; i < 256; ++i) {
            // Entries past the sixth repeat entry 0, red, so a wrong index stands out as red.
            const int j = i < 6 ? i : 0;
            core.u8(kPalette[std::size_t(j * 4)])
                .u8(kPalette[std::size_t(j * 4 + 1)])
                .u8(kPalette[std::size_t(j * 4 + 2)]);
        }
        // Bottom row first, each row of three indices padded with a zero to 4 bytes.
        core.u8s({3, 4, 5, 0, 0, 1, 2, 0});
    }
    // Uncompressed rows are padded to 4 bytes: three 24-bit pixels take 9 bytes and 3 of padding.
    // Narrow channels are scaled by 255 over their maximum and rounded down: 5-bit 16 gives 16 *
    // 255 / 31 = 131, 6-bit 32 gives 32 * 255 / 63 = 129. In the delta case 0 2 2 1 moves two
    // pixels right and one row up, and the run 1 2 then draws one blue pixel; the pixels skipped
    // keep index 0, red.
    std::vector<Case> cases = {
        {"24-bit bottom-up",
         bmp(3, 2, 24, 0, {}, {255, 255, 255, 0, 0,   0, 128, 128, 128, 0, 0, 0,
                               0,   0,   255, 0, 255, 0, 255, 0,   0,   0, 0, 0}),
         24, kSix},
        {"24-bit top-down",
         bmp(3, -2, 24, 0, {}, {0,   0,   255, 0, 255, 0, 255, 0,   0,   0, 0, 0,
                                255, 255, 255, 0, 0,   0, 128, 128, 128, 0, 0, 0}),
         24, kSix},
        {"8-bit", bmp(3, 2, 8, 0, kPalette, {3, 4, 5, 0, 0, 1, 2, 0}, 6), 8, kSix},
        {"8-bit full palette", bmp(3, 2, 8, 0, p256, {3, 4, 5, 0, 0, 1, 2, 0}), 8, kSix},
        {"4-bit", bmp(3, 2, 4, 0, p16, {0x34, 0x50, 0, 0, 0x01, 0x20, 0, 0}), 4, kSix},
        {"1-bit", bmp(3, 2, 1, 0, {0, 0, 0, 0, 255, 255, 255, 0}, {0xc0, 0, 0, 0, 0x40, 0, 0, 0}),
         1, twoColours},
        {"2-bit",
         bmp(3, 2, 2, 0, {255, 255, 255, 0, 0, 0, 0, 0, 0, 0, 255, 0, 0, 255, 0, 0},
             {0x04, 0, 0, 0, 0xac, 0, 0, 0}),
         4,
         {{kRed, kRed, kGreen}, {kWhite, kWhite, kBlack}}},
        {"16-bit 5-5-5",
         bmp(3, 2, 16, 0, {},
             {0xff, 0x7f, 0, 0, 0x10, 0x42, 0, 0, 0x00, 0x7c, 0xe0, 0x03, 0x1f, 0, 0, 0}),
         24,
         {{kRed, kGreen, kBlue}, {kWhite, kBlack, colourRef(131, 131, 131)}}},
        {"16-bit 5-6-5 masks",
         bmp(3, 2, 16, 3, {},
             {0xff, 0xff, 0, 0, 0x10, 0x84, 0, 0, 0x00, 0xf8, 0xe0, 0x07, 0x1f, 0, 0, 0}, 0,
             {0xf800, 0x07e0, 0x001f}),
         24,
         {{kRed, kGreen, kBlue}, {kWhite, kBlack, colourRef(131, 129, 131)}}},
        {"32-bit", bmp(3, 2, 32, 0, {}, {255, 255, 255, 0, 0, 0,   0, 0, 128, 128, 128, 0,
                                         0,   0,   255, 0, 0, 255, 0, 0, 255, 0,   0,   0}),
         24, kSix},
        {"32-bit masks",
         bmp(3, 2, 32, 3, {}, {0, 255, 255, 255, 0, 0, 0,   0, 0, 128, 128, 128,
                               0, 0,   0,   255, 0, 0, 255, 0, 0, 255, 0,   0},
             0, {0xff000000, 0x00ff0000, 0x0000ff00}),
         24, kSix},
        {"12-byte header", core.data, 8, kSix},
        // Bottom row: absolute 3 4 5 (padded to a word), end of line; top row: runs of one
        // 0, one 1, one 2, end of bitmap.
        {"RLE8",
         bmp(3, 2, 8, 1, kPalette, {0, 3, 3, 4, 5, 0, 0, 0, 1, 0, 1, 1, 1, 2, 0, 1}, 6),
         8,
         {{kRed, kGreen, kBlue}, {kWhite, kBlack, kGrey}}},
        // Bottom row: run of 2 alternating 3, 4 then run of 1 x 5, EOL; top row: absolute 3
        // nibbles 0 1 2, EOB.
        {"RLE4", bmp(3, 2, 4, 2, p16, {2, 0x34, 1, 0x55, 0, 0, 0, 3, 0x01, 0x20, 0, 1}), 4, kSix},
        {"RLE8 delta",
         bmp(3, 2, 8, 1, kPalette, {0, 2, 2, 1, 1, 2, 0, 1}, 6),
         8,
         {{kRed, kRed, kBlue}, {kRed, kRed, kRed}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Image image;
        ASSERT_TRUE(load(image, ImageType::Bmp, c.file)) << image.lastError();
        // The depth kept can differ from the file's: 2-bit files become 4-bit, and 16- and 32-bit
        // ones become 24-bit.
        EXPECT_EQ(image.bitCount(), c.bits);
        expectPixels(image, c.expected);
    }
}

TEST(BmpDecoder, MatchesFfmpegOnItsOwnBitmaps) {
    TempFolder folder;
    // At 37 pixels wide the rows of these formats need padding, except the 4-byte bgra: 24-bit
    // rows take 111 bytes and are stored as 112, 8-bit rows 37 as 40.
    for (const char* format : {"bgr24", "pal8", "rgb555le", "bgra", "monob"}) {
        SCOPED_TRACE(format);
        const std::string path = folder.file(std::string(format) + ".bmp");
        ASSERT_TRUE(testing::runFfmpegTool({"-f", "lavfi", "-i", "testsrc2=size=37x19:rate=1",
                                            "-frames:v", "1", "-pix_fmt", format, path}));
        Image image;
        ASSERT_TRUE(load(image, ImageType::Bmp, fileBytes(path))) << image.lastError();
        // Decoders may widen 5 bits to 8 differently: 16 is 128 by shifting but 131 by scaling.
        // The other formats lose nothing and must match exactly.
        expectSameAsFfmpeg(image, path, std::string(format) == "rgb555le" ? 8 : 0);
    }
}

TEST(BmpDecoder, RefusesBrokenFiles) {
    // 54 bytes of headers, 24 of palette and 8 of pixels, 86 in all. The cuts below are chosen
    // from this: 30 ends inside the info header, 60 inside the palette, 84 inside the last row.
    const auto good = bmp(3, 2, 8, 0, kPalette, {3, 4, 5, 0, 0, 1, 2, 0}, 6);
    struct Case {
        const char* name;
        std::vector<std::uint8_t> file;
        const char* error;
    };
    auto wrongMagic = good;
    wrongMagic[0] = 'X';
    // Most files break one thing, so that the message can be tied to it. 100000 x 100000 is
    // refused for its size although only 3 bytes follow, while 2000 x 2000 is an acceptable size
    // and fails only for lack of data. 300 colours are more than an 8-bit index can reach. The
    // unended RLE data stops in the middle of a pair.
    const std::vector<Case> cases = {
        {"wrong magic", wrongMagic, "Not a BMP"},
        {"empty", {}, "Not a BMP"},
        {"truncated header", cut(good, 30), "Error reading BMP info"},
        {"truncated palette", cut(good, 60), "Error reading BMP palette"},
        {"truncated pixels", cut(good, good.size() - 2), "Error reading BMP pixels"},
        {"absurd size", bmp(100000, 100000, 24, 0, {}, {1, 2, 3}), "too large"},
        {"data beyond the file", bmp(2000, 2000, 24, 0, {}, std::vector<std::uint8_t>(100)),
         "Error reading BMP pixels"},
        {"palette out of range", bmp(3, 2, 8, 0, kPalette, {0, 0, 0, 0, 0, 0, 0, 0}, 300),
         "palette out of range"},
        {"bad bit count", bmp(3, 2, 7, 0, {}, std::vector<std::uint8_t>(64)), "bit count"},
        {"JPEG inside", bmp(3, 2, 24, 4, {}, std::vector<std::uint8_t>(64)), "compression"},
        {"RLE without end", bmp(3, 2, 8, 1, kPalette, {3, 1, 0, 0, 3}, 6), "Error reading BMP"},
        {"zero width", bmp(0, 2, 24, 0, {}, {}), "size"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        expectFailure(ImageType::Bmp, c.file, c.error);
    }
}

// ---- ICO ----

std::vector<std::uint8_t> icon(int bits, const std::vector<std::uint8_t>& pixels,
                               const std::vector<std::uint8_t>& mask) {
    Bytes dib;
    // The height is 4 for a picture of 2 rows, because an icon's bitmap counts the colour rows and
    // the mask rows together. Both parts need rows padded to 4 bytes: 8 bytes of mask for 2 rows.
    dib.le32(40).le32(2).le32(4).le16(1).le16(bits).le32(0).le32(0).le32(0).le32(0).le32(0).le32(0);
    dib.append(pixels).append(mask);
    Bytes file;
    file.le16(0).le16(1).le16(1);
    // The directory entry gives the size of the bitmap and its offset, 22, which is the 6-byte
    // file header plus this one 16-byte entry. The size is taken from the finished bitmap, so a
    // missing mask leaves the entry consistent.
    file.u8(2).u8(2).u8(0).u8(0).le16(1).le16(bits).le32(std::uint32_t(dib.size())).le32(22);
    file.append(dib.data);
    return file.data;
}

TEST(IcoDecoder, BuildsTheOpacityPlaneFromMaskOrAlpha) {
    // 2 x 2, 24-bit, bottom row first: blue green / red white; mask 1 = transparent.
    const std::vector<std::uint8_t> pixels = {255, 0, 0,   0,   255, 0,   0, 0,
                                              0,   0, 255, 255, 255, 255, 0, 0};
    // The mask is bottom row first as well: 0x40 sets pixel 1 of the lower row, 0x80 pixel 0 of
    // the upper one. Those two get opacity 0 and the others 255.
    const std::vector<std::uint8_t> mask = {0x40, 0, 0, 0, 0x80, 0, 0, 0};
    Image image;
    ASSERT_TRUE(load(image, ImageType::Ico, icon(24, pixels, mask))) << image.lastError();
    expectPixels(image, {{kRed, kWhite}, {kBlue, kGreen}});
    ASSERT_TRUE(image.hasOpacityPlane());
    EXPECT_EQ(image.opacityAt(0, 0), 0);
    EXPECT_EQ(image.opacityAt(1, 0), 255);
    EXPECT_EQ(image.opacityAt(0, 1), 255);
    EXPECT_EQ(image.opacityAt(1, 1), 0);

    // 32-bit with alpha: the alpha bytes win over the mask.
    const std::vector<std::uint8_t> argb = {255, 0, 0,   10, 0, 255, 0, 20,
                                            0,   0, 255, 30, 1, 1,   1, 40};
    Image alpha;
    // A mask of all ones would make the whole icon transparent, so the stored values 10 to 40 can
    // come only from the alpha bytes. The bottom row is stored first, hence 10 and 20 at y = 1.
    ASSERT_TRUE(load(alpha, ImageType::Ico, icon(32, argb, std::vector<std::uint8_t>(8, 0xff))));
    EXPECT_EQ(alpha.opacityAt(0, 1), 10);
    EXPECT_EQ(alpha.opacityAt(1, 1), 20);
    EXPECT_EQ(alpha.opacityAt(0, 0), 30);
    EXPECT_EQ(alpha.opacityAt(1, 0), 40);
}

TEST(IcoDecoder, RefusesBrokenFiles) {
    const auto good = icon(24, std::vector<std::uint8_t>(16), std::vector<std::uint8_t>(8));
    auto wrongType = good;
    // Byte 2 is the low byte of the type field, which is 1 for an icon.
    wrongType[2] = 3;
    auto farOffset = good;
    // Byte 18 is the low byte of the image offset. It goes from 22 to 255, past the end of the
    // 86-byte file.
    farOffset[18] = 0xff;
    expectFailure(ImageType::Ico, wrongType, "Not an ICO");
    expectFailure(ImageType::Ico, cut(good, 10), "ICO");
    expectFailure(ImageType::Ico, farOffset, "Error reading ICO image");
    // Cutting 4 bytes makes the entry claim more than the file holds, so reading the image fails.
    // The icon without a mask has a matching size and gets as far as the mask.
    expectFailure(ImageType::Ico, cut(good, good.size() - 4), "Error reading ICO image");
    expectFailure(ImageType::Ico, icon(24, std::vector<std::uint8_t>(16), {}), "mask");
}

// ---- GIF ----

std::vector<std::uint8_t> gifWithTransparency(bool interlace) {
    TempFolder folder;
    const std::string path = folder.file("t.gif");
    int error = 0;
    GifFileType* gif = EGifOpenFileName(path.c_str(), false, &error);
    EXPECT_NE(gif, nullptr);
    // Selects GIF89a, the version that has the graphics control extension written below.
    EGifSetGifVersion(gif, true);
    GifColorType colours[4] = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 255, 255}};
    ColorMapObject* map = GifMakeMapObject(4, colours);
    EGifPutScreenDesc(gif, 3, 4, 2, 0, map);
    GraphicsControlBlock control{};
    control.TransparentColor = 2;
    GifByteType extension[4];
    const size_t length = EGifGCBToExtension(&control, extension);
    // The extension applies to the image that follows it, so it has to be written before the image
    // descriptor.
    EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, int(length), extension);
    EGifPutImageDesc(gif, 0, 0, 3, 4, interlace, nullptr);
    // Rows from the top: 0 1 2 / 3 3 3 / 2 2 2 / 0 0 1; interlaced files store 0, 2, 1, 3.
    GifPixelType rows[4][3] = {{0, 1, 2}, {3, 3, 3}, {2, 2, 2}, {0, 0, 1}};
    // Interlacing stores every 8th row from 0, every 8th from 4, every 4th from 2, then the odd
    // rows. With four rows that leaves 0, then 2, then 1 and 3.
    const int order[4] = {0, 2, 1, 3};
    for (int i = 0; i < 4; ++i) EGifPutLine(gif, rows[interlace ? order[i] : i], 3);
    // Closing writes the end of the file and frees gif, so it has to come before the file is read
    // back.
    EGifCloseFile(gif, &error);
    // giflib keeps its own copy of the colour map, so this one still has to be freed here.
    GifFreeMapObject(map);
    return fileBytes(path);
}

TEST(GifDecoder, KeepsThePaletteAndTheTransparentIndex) {
    // Both storage orders must give the same picture; a decoder that ignored interlacing would
    // swap rows 1 and 2.
    for (bool interlace : {false, true}) {
        SCOPED_TRACE(interlace);
        Image image;
        ASSERT_TRUE(load(image, ImageType::Gif, gifWithTransparency(interlace)))
            << image.lastError();
        EXPECT_EQ(image.bitCount(), 8);
        expectPixels(image, {{kRed, kGreen, kBlue},
                             {kWhite, kWhite, kWhite},
                             {kBlue, kBlue, kBlue},
                             {kRed, kRed, kGreen}});
        // Transparent pixels still read as their palette colour: row 2 is blue above, and
        // transparency is reported only through the index and its colour.
        EXPECT_EQ(image.transparentIndex(), 2);
        EXPECT_EQ(image.transparentColour(), kBlue);
    }
}

TEST(GifDecoder, MatchesFfmpegAndRefusesBrokenFiles) {
    TempFolder folder;
    const std::string path = folder.file("made.gif");
    ASSERT_TRUE(testing::makePicture(path, 40, 30));
    const auto bytes = fileBytes(path);
    Image image;
    ASSERT_TRUE(load(image, ImageType::Gif, bytes)) << image.lastError();
    // A file that names no transparent colour gives -1, since 0 is a valid index.
    EXPECT_EQ(image.transparentIndex(), -1);
    expectSameAsFfmpeg(image, path, 0);

    expectFailure(ImageType::Gif, cut(bytes, bytes.size() / 2), "GIF");
    // 13 bytes are the 6-byte signature and the 7-byte screen descriptor, so the file ends just
    // before its palette.
    expectFailure(ImageType::Gif, cut(bytes, 13), "GIF");
    auto wrong = bytes;
    wrong[0] = 'J';
    expectFailure(ImageType::Gif, wrong, "Not a GIF");
    // A screen of 65535 x 65535 is refused before anything is allocated for it.
    auto huge = gifWithTransparency(false);
    // Bytes 6 to 9 hold the screen's width and height, low byte first. The image inside still says
    // 3 x 4, so the refusal comes from the screen size.
    huge[6] = huge[7] = huge[8] = huge[9] = 0xff;
    expectFailure(ImageType::Gif, huge, "too large");
}

// ---- JPEG ----

// ffmpeg's encoder never writes a one-component JPEG; libjpeg's compressor does.
std::string greyJpeg(int width, int height) {
    jpeg_compress_struct info;
    jpeg_error_mgr errors;
    // The error handler must be in place before jpeg_create_compress(), which may already report
    // through it.
    info.err = jpeg_std_error(&errors);
    jpeg_create_compress(&info);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    // libjpeg allocates the buffer and enlarges it as needed; buffer and size are final only after
    // jpeg_finish_compress().
    jpeg_mem_dest(&info, &buffer, &size);
    info.image_width = JDIMENSION(width);
    info.image_height = JDIMENSION(height);
    info.input_components = 1;
    info.in_color_space = JCS_GRAYSCALE;
    // The defaults depend on in_color_space, so that is set first. The quality has to follow, as
    // the defaults would overwrite it.
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, 95, TRUE);
    jpeg_start_compress(&info, TRUE);
    std::vector<JSAMPLE> row(static_cast<std::size_t>(width));
    while (info.next_scanline < info.image_height) {
        // A slope of 4 per column and 2 per row; in the 64 x 48 picture it passes 255 and starts
        // again from 0, so there are sharp edges too.
        for (int x = 0; x < width; ++x)
            row[std::size_t(x)] = JSAMPLE((x * 4 + info.next_scanline * 2) & 0xff);
        JSAMPROW pointer = row.data();
        jpeg_write_scanlines(&info, &pointer, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    // Copies the data out before the buffer is released. jpeg_destroy_compress() doesn't free it;
    // that is left to the caller.
    std::string bytes(reinterpret_cast<char*>(buffer), size);
    std::free(buffer);
    return bytes;
}

TEST(JpegDecoder, DecodesColourAndGreyAndRefusesBrokenFiles) {
    TempFolder folder;
    const std::string colour = folder.file("c.jpg");
    const std::string grey = folder.file("g.jpg");
    // Smooth colours: decoders may upsample chroma differently at sharp edges.
    ASSERT_TRUE(testing::runFfmpegTool({"-f", "lavfi", "-i", "gradients=size=64x48:seed=1",
                                        "-frames:v", "1", "-q:v", "2", colour}));
    testing::writeFile(grey, greyJpeg(64, 48));
    Image image;
    ASSERT_TRUE(load(image, ImageType::Jpeg, fileBytes(colour))) << image.lastError();
    EXPECT_EQ(image.bitCount(), 24);
    // Decoders may differ in the last bits of the inverse transform.
    expectSameAsFfmpeg(image, colour, 4);

    Image greyImage;
    ASSERT_TRUE(load(greyImage, ImageType::Jpeg, fileBytes(grey))) << greyImage.lastError();
    // A one-component file stays at 8 bits with a palette in which entry n is the grey n, as entry
    // 200 shows.
    EXPECT_EQ(greyImage.bitCount(), 8);
    EXPECT_EQ(greyImage.palette()[200].red, 200);
    EXPECT_EQ(greyImage.palette()[200].blue, 200);
    expectSameAsFfmpeg(greyImage, grey, 4);

    const auto bytes = fileBytes(colour);
    // 40 bytes are more than the 2-byte end marker, so picture data is lost as well. libjpeg can
    // fill in such a gap by itself, and the decoder must still report failure.
    expectFailure(ImageType::Jpeg, cut(bytes, bytes.size() - 40), "truncated JPEG");
    expectFailure(ImageType::Jpeg, cut(bytes, bytes.size() / 2), "JPEG");
    expectFailure(ImageType::Jpeg, cut(bytes, 100), "JPEG");
    expectFailure(ImageType::Jpeg, {'G', 'I', 'F', '8'}, "Not a JPEG");
    auto garbled = bytes;
    // The first 20 bytes stay, so the data still starts as a JPEG and the failure has to come from
    // what follows. The junk is the same in each run: byte 20 becomes 140.
    for (std::size_t i = 20; i < 400 && i < garbled.size(); ++i) garbled[i] = std::uint8_t(i * 7);
    expectFailure(ImageType::Jpeg, garbled, "JPEG");
}

// Thumbnails take libjpeg's reduced decoding, never below the size they ask for, and the
// reduced picture is the photograph ffmpeg shrinks by area averaging.
TEST(JpegDecoder, ReducesNoFurtherThanTheLargerSideAsked) {
    TempFolder folder;
    const std::string path = folder.file("photo.jpg");
    ASSERT_TRUE(testing::runFfmpegTool({"-f", "lavfi", "-i", "gradients=size=1600x1200:seed=3",
                                        "-frames:v", "1", "-q:v", "2", path}));
    const auto bytes = fileBytes(path);
    struct Case {
        int largerSideAtLeast, width, height;
    };
    // The sizes used are full, 1/2, 1/4 and 1/8, and the smallest whose larger side reaches the
    // request is taken. 200 is met exactly by 1600 / 8, while 201 needs 400. 0 asks for no
    // reduction, and 5000 doesn't enlarge the picture.
    for (const Case& c :
         {Case{0, 1600, 1200}, Case{140, 200, 150}, Case{200, 200, 150}, Case{201, 400, 300},
          Case{800, 800, 600}, Case{801, 1600, 1200}, Case{5000, 1600, 1200}}) {
        SCOPED_TRACE(c.largerSideAtLeast);
        Image image;
        ASSERT_TRUE(image.loadFromMemory(ImageType::Jpeg, bytes, c.largerSideAtLeast));
        EXPECT_EQ(image.width(), c.width);
        EXPECT_EQ(image.height(), c.height);
    }
    Image reduced;
    // Goes through the file name here, so the wanted size is also shown to reach the decoder from
    // loadImageByExtension(). 140 gives 200 x 150, the size ffmpeg is told to scale to.
    ASSERT_TRUE(reduced.loadImageByExtension(path, 140));
    const testing::ProcessResult shrunk = testing::runProcess(
        {"ffmpeg", "-nostdin", "-v", "error", "-i", path, "-vf", "scale=200:150:flags=area", "-f",
         "rawvideo", "-pix_fmt", "bgr24", "-"});
    // The raw output has no header, so its length is the only sign that ffmpeg succeeded; the
    // loops below depend on it.
    ASSERT_EQ(shrunk.output.size(), std::size_t(200 * 150 * 3));
    const testing::Decoded decoded{200, 150, shrunk.output};
    double total = 0;
    for (int y = 0; y < 150; ++y)
        for (int x = 0; x < 200; ++x)
            for (int shift : {0, 8, 16})
                total += std::abs(int(reduced.colourAt(x, y) >> shift & 0xff) -
                                  int(decoded.colourAt(x, y) >> shift & 0xff));
    // The two reductions filter differently, so the mean over the 200 * 150 * 3 channel values is
    // bounded and not the worst one.
    EXPECT_LE(total / (3.0 * 200 * 150), 2.0);
}

// ---- TGA ----

std::vector<std::uint8_t> tga(int type, int mapType, int mapFirst, int mapLength, int mapDepth,
                              int width, int height, int depth, int descriptor,
                              const std::vector<std::uint8_t>& body) {
    Bytes b;
    // The header is 18 bytes and the first one, 0, says that no identification text follows. So
    // body starts straight after it, with the palette if there is one.
    b.u8(0).u8(mapType).u8(type).le16(mapFirst).le16(mapLength).u8(mapDepth);
    b.le16(0).le16(0).le16(width).le16(height).u8(depth).u8(descriptor);
    b.append(body);
    return b.data;
}

TEST(TgaDecoder, DecodesEveryVariant) {
    // True colour, bottom-left origin: bottom row first.
    const std::vector<std::uint8_t> bgrBottomUp = {255, 255, 255, 0, 0,   0, 128, 128, 128,
                                                   0,   0,   255, 0, 255, 0, 255, 0,   0};
    // The palette as blue, green, red, 3 bytes per entry. The six indices appended below complete
    // the body of the colour-mapped case.
    std::vector<std::uint8_t> mapped = {0,   0,   255, 0, 255, 0, 255, 0,   0,
                                        255, 255, 255, 0, 0,   0, 128, 128, 128};
    for (std::uint8_t i : {0, 1, 2, 3, 4, 5}) mapped.push_back(i);  // top row first
    struct Case {
        const char* name;
        std::vector<std::uint8_t> file;
        int bits;
        Expected expected;
    };
    // Descriptor bit 0x20 puts the first row at the top and 0x10 runs rows from right to left, so
    // the same picture needs its pixels in a different order. In run-length data a set top bit
    // means a run, and the low 7 bits hold the count less one: 0x02 is 3 raw pixels, 0x80 a run of
    // 1, 0x82 a run of 3.
    const std::vector<Case> cases = {
        {"24-bit", tga(2, 0, 0, 0, 0, 3, 2, 24, 0, bgrBottomUp), 24, kSix},
        {"24-bit top-left",
         tga(2, 0, 0, 0, 0, 3, 2, 24, 0x20,
             {0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 0, 0, 0, 128, 128, 128}),
         24, kSix},
        {"24-bit right-to-left",
         tga(2, 0, 0, 0, 0, 3, 2, 24, 0x30,
             {255, 0, 0, 0, 255, 0, 0, 0, 255, 128, 128, 128, 0, 0, 0, 255, 255, 255}),
         24, kSix},
        // Run of 2 white... no: bottom row white, black, grey as raw packet of 3; top row as a
        // run of 1 red then raw of 2.
        {"run-length 24-bit",
         tga(10, 0, 0, 0, 0, 3, 2, 24, 0, {0x02, 255, 255, 255,  0, 0,   0, 128, 128, 128, 0x80,
                                           0,    0,   255, 0x01, 0, 255, 0, 255, 0,   0}),
         24, kSix},
        {"16-bit",
         tga(2, 0, 0, 0, 0, 3, 1, 16, 0, {0x00, 0xfc, 0xe0, 0x83, 0x1f, 0x80}),
         24,
         {{kRed, kGreen, kBlue}}},
        {"colour-mapped", tga(1, 1, 0, 6, 24, 3, 2, 8, 0x20, mapped), 8, kSix},
        {"greyscale", tga(3, 0, 0, 0, 0, 2, 1, 8, 0, {0, 128}), 8, {{kBlack, kGrey}}},
        {"run-length greyscale",
         tga(11, 0, 0, 0, 0, 3, 1, 8, 0, {0x82, 255}),
         8,
         {{kWhite, kWhite, kWhite}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Image image;
        ASSERT_TRUE(load(image, ImageType::Tga, c.file)) << image.lastError();
        EXPECT_EQ(image.bitCount(), c.bits);
        expectPixels(image, c.expected);
        // The 16-bit file has the top bit set in its pixels, but its descriptor declares no alpha
        // bits, so no opacity plane may appear.
        EXPECT_FALSE(image.hasOpacityPlane());
    }
}

TEST(TgaDecoder, AlphaChannelBecomesTheOpacityPlane) {
    Image image;
    // Descriptor 0x28 is top row first plus 8 alpha bits. The first pixel has alpha 0 and must
    // still keep its red.
    ASSERT_TRUE(load(image, ImageType::Tga,
                     tga(2, 0, 0, 0, 0, 2, 1, 32, 0x28, {0, 0, 255, 0, 0, 255, 0, 200})))
        << image.lastError();
    ASSERT_TRUE(image.hasOpacityPlane());
    EXPECT_EQ(image.colourAt(0, 0), kRed);
    EXPECT_EQ(image.opacityAt(0, 0), 0);
    EXPECT_EQ(image.opacityAt(1, 0), 200);
}

TEST(TgaDecoder, MatchesFfmpegAndRefusesBrokenFiles) {
    TempFolder folder;
    const std::string path = folder.file("made.tga");
    ASSERT_TRUE(testing::makePicture(path, 33, 17));  // ffmpeg writes run-length by default
    const auto bytes = fileBytes(path);
    Image image;
    ASSERT_TRUE(load(image, ImageType::Tga, bytes)) << image.lastError();
    expectSameAsFfmpeg(image, path, 0);

    // 18 bytes of header and 18 of pixels. Cutting to 30 leaves 12 of the pixel bytes, and cutting
    // to 10 ends inside the header.
    const auto raw = tga(2, 0, 0, 0, 0, 3, 2, 24, 0, std::vector<std::uint8_t>(18, 7));
    expectFailure(ImageType::Tga, cut(raw, 30), "Error reading TGA pixels");
    expectFailure(ImageType::Tga, cut(bytes, bytes.size() / 2), "Error reading TGA pixels");
    expectFailure(ImageType::Tga, cut(raw, 10), "Error reading TGA header");
    expectFailure(ImageType::Tga, tga(5, 0, 0, 0, 0, 3, 2, 24, 0, {}), "Not a TGA");
    // The palette would hold entries 200 to 299, beyond the 255 that an 8-bit index can reach.
    expectFailure(ImageType::Tga, tga(1, 1, 200, 100, 24, 3, 2, 8, 0, {}), "palette out of range");
    expectFailure(ImageType::Tga, tga(2, 0, 0, 0, 0, 65535, 65535, 24, 0, {1, 2, 3}), "too large");
    expectFailure(ImageType::Tga, tga(2, 0, 0, 0, 0, 3, 2, 24, 0, {}), "Error reading TGA pixels");
}

// ---- PCX ----

std::vector<std::uint8_t> pcx(int bits, int planes, int width, int height, int bytesPerLine,
                              const std::vector<std::uint8_t>& headerPalette,
                              const std::vector<std::uint8_t>& data) {
    Bytes b;
    // The header stores the last column and row, not the size, hence the - 1. A width of 0 can't
    // be expressed this way.
    b.u8(0x0a).u8(5).u8(1).u8(bits).le16(0).le16(0).le16(width - 1).le16(height - 1);
    b.le16(72).le16(72);
    std::vector<std::uint8_t> palette = headerPalette;
    palette.resize(48, 0);
    // The palette is filled up to 16 * 3 bytes and the 58 zeros bring the header to its fixed 128
    // bytes, where the data has to start.
    b.append(palette).u8(0).u8(planes).le16(bytesPerLine).le16(1).zeros(58);
    b.append(data);
    return b.data;
}

TEST(PcxDecoder, FourPlanePicturesGetAnOpacityPlane) {
    // 2 x 1, planes R, G, B, A of 2 bytes each, one raw byte per value (below 0xc0) or a run.
    Image image;
    // 0xc1 0xff is a run of one, because 0xff on its own would be taken for a run count. Unpacked,
    // the planes are ff 00, 00 00, 00 ff and 00 80, which gives red with opacity 0 and blue with
    // 0x80. The run 0xc2 0x00 covers the end of the green plane and the start of the blue one, so
    // runs must be followed across planes.
    ASSERT_TRUE(
        load(image, ImageType::Pcx,
             pcx(8, 4, 2, 1, 2, {}, {0xc1, 0xff, 0x00, 0x00, 0xc2, 0x00, 0xc1, 0xff, 0x00, 0x80})))
        << image.lastError();
    EXPECT_EQ(image.bitCount(), 24);
    expectPixels(image, {{kRed, kBlue}});
    ASSERT_TRUE(image.hasOpacityPlane());
    EXPECT_EQ(image.opacityAt(0, 0), 0);
    EXPECT_EQ(image.opacityAt(1, 0), 0x80);
}

TEST(PcxDecoder, SixteenColourPlanesUseTheHeaderPalette) {
    // 2 x 1, four 1-bit planes: pixel 0 index 1 (plane 0 set), pixel 1 index 2 (plane 1 set).
    Image image;
    // PCX palettes are stored red first, unlike those of BMP, so entry 1 is red and entry 2 green.
    // There are four planes here as well, but of 1 bit each: they form an index, and the fourth is
    // not opacity.
    ASSERT_TRUE(
        load(image, ImageType::Pcx,
             pcx(1, 4, 2, 1, 2, {0, 0, 0, 255, 0, 0, 0, 255, 0}, {0x80, 0, 0x40, 0, 0, 0, 0, 0})))
        << image.lastError();
    EXPECT_EQ(image.bitCount(), 4);
    expectPixels(image, {{kRed, kGreen}});
    EXPECT_FALSE(image.hasOpacityPlane());
}

TEST(PcxDecoder, MatchesFfmpegAndRefusesBrokenFiles) {
    TempFolder folder;
    // The odd width of 35 leaves unused bits or bytes at the end of lines, which the decoder must
    // skip.
    for (const char* format : {"rgb24", "pal8", "gray", "monob"}) {
        SCOPED_TRACE(format);
        const std::string path = folder.file(std::string(format) + ".pcx");
        ASSERT_TRUE(testing::runFfmpegTool({"-f", "lavfi", "-i", "testsrc2=size=35x21:rate=1",
                                            "-frames:v", "1", "-pix_fmt", format, path}));
        Image image;
        ASSERT_TRUE(load(image, ImageType::Pcx, fileBytes(path))) << image.lastError();
        expectSameAsFfmpeg(image, path, 0);
    }
    // The data bytes are below 0xc0 and so stand for themselves: 6 bytes for 3 planes of 2.
    // Without the last one the picture is incomplete, and 100 bytes end inside the 128-byte
    // header.
    const auto good = pcx(8, 3, 2, 1, 2, {}, {1, 2, 3, 4, 5, 6});
    auto wrong = good;
    wrong[0] = 0x0b;
    expectFailure(ImageType::Pcx, wrong, "Not a PCX");
    expectFailure(ImageType::Pcx, cut(good, 100), "Error reading PCX header");
    expectFailure(ImageType::Pcx, cut(good, good.size() - 1), "Error reading PCX data");
    expectFailure(ImageType::Pcx, pcx(8, 2, 2, 1, 2, {}, {1, 2, 3, 4}), "Unsupported");
    // Lines of 1 byte can't hold 2 pixels of 8 bits, so the header contradicts itself.
    expectFailure(ImageType::Pcx, pcx(8, 3, 2, 1, 1, {}, {1, 2, 3, 4, 5, 6}), "Corrupted");
    expectFailure(ImageType::Pcx, pcx(8, 3, 60000, 60000, 60000, {}, {0xff, 0}), "too large");
    // A one-pixel-wide picture whose lines claim 64 KiB each, with enough runs to fill them.
    std::vector<std::uint8_t> runs(11u * 1024 * 1024);
    for (std::size_t i = 0; i < runs.size(); i += 2) runs[i] = 0xff;
    expectFailure(ImageType::Pcx, pcx(8, 4, 1, 1282, 65535, {}, runs), "too large");
}

// ---- WMF ----

// A placeable metafile of width x height units at `inch` units per inch: a red rectangle over
// its left half, nothing on the right.
std::vector<std::uint8_t> wmf(int width, int height, int inch) {
    Bytes b;
    b.le32(0x9ac6cdd7).le16(0).le16(0).le16(0).le16(width).le16(height).le16(inch).le32(0);
    std::uint16_t checksum = 0;
    // The checksum is the exclusive or of the ten 16-bit words before it, so it can be worked out
    // only once they are in place.
    for (int i = 0; i < 10; ++i)
        checksum ^= std::uint16_t(b.data[std::size_t(2 * i)] | b.data[std::size_t(2 * i + 1)] << 8);
    b.le16(checksum);
    const std::size_t header = b.size();
    // The file size in words is written as 0 and patched at the end, when the records are known.
    // It lies 6 bytes into this header.
    b.le16(1).le16(9).le16(0x0300).le32(0).le16(1).le32(7).le16(0);
    b.le32(5).le16(0x020b).le16(0).le16(0);                 // window origin
    // A record starts with its length in words, counting the length itself and the function
    // number: 3 words and 2 parameters make 5. Parameters are stored last one first, so the height
    // precedes the width.
    b.le32(5).le16(0x020c).le16(height).le16(width);        // window extent
    b.le32(7).le16(0x02fc).le16(0).le32(0x0000ff).le16(0);  // red brush
    b.le32(4).le16(0x012d).le16(0);
    // The corners are stored as bottom, right, top, left.
    b.le32(7).le16(0x041b).le16(height).le16(width / 2).le16(0).le16(0);
    b.le32(3).le16(0);
    b.patch32(header + 6, std::uint32_t((b.size() - header) / 2));
    return b.data;
}

TEST(WmfDecoder, PlaysOnMagentaAtScreenResolution) {
    Image image;
    // 200 units at 96 per inch make 200 pixels at the screen's 96 dots per inch, so units and
    // pixels agree in this case.
    ASSERT_TRUE(load(image, ImageType::Wmf, wmf(200, 100, 96))) << image.lastError();
    EXPECT_EQ(image.width(), 200);
    EXPECT_EQ(image.height(), 100);
    EXPECT_EQ(image.bitCount(), 24);
    EXPECT_EQ(image.colourAt(20, 50), kRed);
    // Nothing is drawn on the right half, so it keeps the magenta background, which is also
    // reported as the transparent colour.
    EXPECT_EQ(image.colourAt(180, 50), kMagenta);
    EXPECT_EQ(image.colourAt(199, 0), kMagenta);
    EXPECT_EQ(image.transparentColour(), kMagenta);

    // 1440 units per inch: 2880 x 720 units are 2 x 0.5 inches, 192 x 48 pixels.
    Image twips;
    ASSERT_TRUE(load(twips, ImageType::Wmf, wmf(2880, 720, 1440))) << twips.lastError();
    EXPECT_EQ(twips.width(), 192);
    EXPECT_EQ(twips.height(), 48);
}

TEST(WmfDecoder, DrawsTextWithTheInstalledFonts) {
    // A metafile with a font and a line of text: libwmf needs a font file for every face.
    Bytes b;
    b.le32(0x9ac6cdd7).le16(0).le16(0).le16(0).le16(400).le16(100).le16(96).le32(0);
    std::uint16_t checksum = 0;
    for (int i = 0; i < 10; ++i)
        checksum ^= std::uint16_t(b.data[std::size_t(2 * i)] | b.data[std::size_t(2 * i + 1)] << 8);
    b.le16(checksum);
    const std::size_t header = b.size();
    b.le16(1).le16(9).le16(0x0300).le32(0).le16(1).le32(30).le16(0);
    b.le32(5).le16(0x020b).le16(0).le16(0);
    b.le32(5).le16(0x020c).le16(100).le16(400);
    // CREATEFONTINDIRECT: height -60, weight 700, face "Arial".
    b.le32(3 + 9 + 16).le16(0x02fb).le16(std::uint16_t(-60)).le16(0).le16(0).le16(0).le16(700);
    b.u8s({0, 0, 0, 0, 0, 0, 0, 0});
    // The name has a fixed length of 32 bytes, and the zeros after it end the string.
    std::vector<std::uint8_t> face(32, 0);
    std::copy_n("Arial", 5, face.begin());
    b.append(face);
    b.le32(4).le16(0x012d).le16(0);
    b.le32(5).le16(0x0209).le32(0x000000);  // text colour black
    // The text comes before its y and x. It takes whole words, so four letters fill two; an odd
    // length would need a padding byte.
    b.le32(6 + 2).le16(0x0521).le16(4).u8s({'T', 'E', 'X', 'T'}).le16(20).le16(20);
    b.le32(3).le16(0);
    b.patch32(header + 6, std::uint32_t((b.size() - header) / 2));
    Image image;
    ASSERT_TRUE(load(image, ImageType::Wmf, b.data)) << image.lastError();
    // The shapes depend on the font that is installed, so the test counts pixels of pure black and
    // does not compare them one by one.
    int dark = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) dark += image.colourAt(x, y) == kBlack;
    EXPECT_GT(dark, 200);
    EXPECT_EQ(image.colourAt(399, 99), kMagenta);
}

TEST(WmfDecoder, LargeMetafilesAreReducedToFourThousandPixels) {
    // 8000 x 3000 pixels at 96 units per inch: 4000 x 3000 * 4000 / 8000 = 1500.
    Image image;
    ASSERT_TRUE(load(image, ImageType::Wmf, wmf(8000, 3000, 96))) << image.lastError();
    EXPECT_EQ(image.width(), 4000);
    EXPECT_EQ(image.height(), 1500);
    // The rectangle reaches to half of the reduced width, 2000, so x = 1000 and x = 3000 show that
    // the drawing shrinks together with the canvas.
    EXPECT_EQ(image.colourAt(1000, 700), kRed);
    EXPECT_EQ(image.colourAt(3000, 700), kMagenta);
}

TEST(WmfDecoder, RefusesEnhancedAndBrokenMetafiles) {
    Bytes emf;
    // The " EMF" signature lies at byte 40, after 4 + 4 + 32 bytes, and the zeros fill the header
    // to the 108 bytes it states.
    emf.le32(1).le32(108).zeros(32).u8s({' ', 'E', 'M', 'F'}).zeros(64);
    expectFailure(ImageType::Wmf, emf.data, "Enhanced metafiles");
    const auto good = wmf(200, 100, 96);
    // 8 bytes are the 6-byte end record and the last word of the rectangle, so the records stop
    // before the size given in the header.
    expectFailure(ImageType::Wmf, cut(good, good.size() - 8), "corrupted WMF");
    expectFailure(ImageType::Wmf, cut(good, 30), "WMF");
    auto noInch = good;
    // Bytes 14 and 15 are the units per inch, by which the picture's size is divided.
    noInch[14] = noInch[15] = 0;
    expectFailure(ImageType::Wmf, noInch, "corrupted WMF");
    auto badHeader = good;
    // The first header takes 22 bytes, so byte 24 is the second word of the next one, where 9 is
    // expected.
    badHeader[24] = 7;  // header size in words
    expectFailure(ImageType::Wmf, badHeader, "Not a WMF");
}

TEST(LoadFromMemory, WbmpHasNoDecoder) {
    // The bytes form a complete 1 x 1 picture, so the refusal is due to the type and not to
    // damaged data.
    expectFailure(ImageType::Wbmp, {0, 0, 1, 1, 0}, "Unsupported operation for this format");
}

}  // namespace
}  // namespace tavrel::menu
