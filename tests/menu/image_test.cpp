// SPDX-License-Identifier: GPL-3.0-or-later
#include "menu/image.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

#include "image_test_util.h"
#include "support/media_fixtures.h"
#include "support/temp_folder.h"

namespace tavrel::menu {
namespace {

using testing::Bytes;
using testing::TempFolder;

// Starts at the highest byte and shifts down to the lowest: 36 D2 0F 00 in hex gives 1036854. The
// cast to an unsigned byte stops values from 0x80 up from sign-extending. Nothing checks the
// range, so at + 4 must not exceed the size.
std::uint32_t le32At(const std::string& bytes, std::size_t at) {
    std::uint32_t value = 0;
    for (int i = 3; i >= 0; --i) value = value << 8 | std::uint8_t(bytes[at + std::size_t(i)]);
    return value;
}

// The shift binds tighter than the bitwise or, so the second byte becomes the high half: 18 00 in
// hex gives 24. The caller must ensure that both bytes exist.
std::uint16_t le16At(const std::string& bytes, std::size_t at) {
    return std::uint16_t(std::uint8_t(bytes[at]) | std::uint8_t(bytes[at + 1]) << 8);
}

TEST(ImageObject, CreateRaisesBitCountsAndRoundsRowsToFourBytes) {
    // Depths go to 1, 4, 8 or 24, and 32 comes down to 24. The stride is the row's bits rounded up
    // to 32: 9 pixels at 4 bits are 36 bits, which take 64 bits or 8 bytes. Palettes hold 2 to the
    // power of the final depth, and 24 bits has none.
    const struct {
        int width, requestedBits, bits, stride, paletteEntries;
    } cases[] = {
        {3, 1, 1, 4, 2},   {33, 1, 1, 8, 2},       {5, 2, 4, 4, 16},
        {9, 3, 4, 8, 16},  {3, 5, 8, 4, 256},      {5, 8, 8, 8, 256},
        {1, 16, 24, 4, 0}, {720, 24, 24, 2160, 0}, {3, 32, 24, 12, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.width << " px at " << c.requestedBits << " bits");
        Image image;
        ASSERT_TRUE(image.create(c.width, 7, c.requestedBits));
        EXPECT_EQ(image.bitCount(), c.bits);
        EXPECT_EQ(image.rowStride(), c.stride);
        EXPECT_EQ(image.palette().size(), std::size_t(c.paletteEntries));
        const BitmapInfoHeader& header = image.header();
        EXPECT_EQ(header.size, 40u);
        EXPECT_EQ(header.width, c.width);
        EXPECT_EQ(header.height, 7);
        EXPECT_EQ(header.planes, 1);
        EXPECT_EQ(header.compression, 0u);
        // The size counts the padding too: 33 pixels at 1 bit give 8 * 7 = 56 bytes.
        EXPECT_EQ(header.imageSize, std::uint32_t(c.stride * 7));
        EXPECT_EQ(header.xPixelsPerMetre, 2835);
        EXPECT_EQ(header.yPixelsPerMetre, 2835);
        // Before any draw the scaled size equals the picture's own size.
        EXPECT_EQ(image.scaledWidth(), c.width);
        EXPECT_EQ(image.scaledHeight(), 7);
    }
}

TEST(ImageObject, DefaultsMatchAFreshPicture) {
    Image image;
    EXPECT_TRUE(image.isEmpty());
    // -1 stands for no transparent index, because 0 is a valid palette entry. drawOnBuffer depends
    // on this difference.
    EXPECT_EQ(image.transparentIndex(), -1);
    EXPECT_EQ(image.transparentColour(), 0u);
    EXPECT_EQ(image.globalOpacity(), 255);
    EXPECT_FALSE(image.usePaletteReservedAsOpacity());
    EXPECT_TRUE(image.opacityEnabled());
    EXPECT_FALSE(image.transparencyEnabled());
    EXPECT_TRUE(image.enabled());
    EXPECT_FALSE(image.hasOpacityPlane());
}

TEST(ImageObject, RefusesAbsurdSizes) {
    Image image;
    EXPECT_FALSE(image.create(0, 10, 24));
    EXPECT_FALSE(image.create(10, -1, 24));
    // At three bytes per pixel this would take 30,000,000,000 bytes, far more than the header's
    // 32-bit image size can hold.
    EXPECT_FALSE(image.create(100000, 100000, 24));
    EXPECT_TRUE(image.isEmpty());
    EXPECT_FALSE(image.lastError().empty());
}

// A 2 x 1 24-bit BMP: blue then red.
std::string tinyBmp() {
    Bytes b;
    // The two headers take 14 + 40 = 54 bytes, where the pixels begin, and one row of 6 bytes
    // padded to 8 brings the file to 62. Change the pixels and these lengths must follow.
    b.u8s({'B', 'M'}).le32(62).le32(0).le32(54);
    b.le32(40).le32(2).le32(1).le16(1).le16(24).le32(0).le32(8).le32(2835).le32(2835).le32(0).le32(
        0);
    b.u8s({255, 0, 0, 0, 0, 255, 0, 0});
    // Building from a pair of iterators keeps the zero bytes, which a C string constructor would
    // take as the end.
    return std::string(b.data.begin(), b.data.end());
}

TEST(LoadImageByExtension, ComparesTheExtensionInLowerCase) {
    TempFolder folder;
    for (const char* name : {"Photo.JPEG", "photo.jpg", "PIC.Jpg"}) {
        SCOPED_TRACE(name);
        // The picture is made under a plain name and then renamed, so the mixed case is met by the
        // loader alone.
        ASSERT_TRUE(testing::makePicture(folder.file("made.jpg"), 16, 8));
        std::filesystem::rename(folder.file("made.jpg"), folder.file(name));
        Image image;
        ASSERT_TRUE(image.loadImageByExtension(folder.file(name))) << image.lastError();
        EXPECT_EQ(image.width(), 16);
        EXPECT_EQ(image.height(), 8);
        EXPECT_EQ(image.bitCount(), 24);
    }
    testing::writeFile(folder.file("UPPER.BMP"), tinyBmp());
    Image bmp;
    EXPECT_TRUE(bmp.loadImageByExtension(folder.file("UPPER.BMP"))) << bmp.lastError();
}

TEST(LoadImageByExtension, UnknownOrMissingExtensionFailsWithoutOpeningTheFile) {
    TempFolder folder;
    // Valid BMP bytes under names whose extension is not on the list.
    for (const char* name : {"picture", "picture.png", "picture.bmp.txt", "dir.bmp/picture"}) {
        SCOPED_TRACE(name);
        std::filesystem::create_directories(std::filesystem::path(folder.file(name)).parent_path());
        testing::writeFile(folder.file(name), tinyBmp());
        Image image;
        // Filling the image first makes the isEmpty() check meaningful: a failed load must also
        // drop the earlier picture.
        image.create(4, 4, 24);
        EXPECT_FALSE(image.loadImageByExtension(folder.file(name)));
        EXPECT_TRUE(image.isEmpty());
        EXPECT_NE(image.lastError().find("Unknown picture type"), std::string::npos);
    }
    // Nothing is opened: a missing file gives the same answer, not a system error.
    Image missing;
    EXPECT_FALSE(missing.loadImageByExtension(folder.file("nothing.png")));
    EXPECT_NE(missing.lastError().find("Unknown picture type"), std::string::npos);
}

TEST(LoadImageByExtension, MissingFileAndFailedDecodeLeaveTheImageEmpty) {
    TempFolder folder;
    Image image;
    ASSERT_TRUE(image.create(8, 8, 24));
    EXPECT_FALSE(image.loadImageByExtension(folder.file("absent.bmp")));
    EXPECT_TRUE(image.isEmpty());
    EXPECT_NE(image.lastError().find("absent.bmp"), std::string::npos);

    // The extension alone picks the reader, so these bytes reach the BMP one and its own message
    // comes back.
    testing::writeFile(folder.file("fake.bmp"), "GIF89a not a bitmap at all");
    // The failed load above emptied the image, so it has to be filled again for the next check to
    // prove anything.
    ASSERT_TRUE(image.create(8, 8, 24));
    EXPECT_FALSE(image.loadImageByExtension(folder.file("fake.bmp")));
    EXPECT_TRUE(image.isEmpty());
    EXPECT_EQ(image.lastError(), "Not a BMP");
}

TEST(SaveBmp24, PageFilesHaveTheExactSizeAndHeader) {
    TempFolder folder;
    for (int height : {480, 576}) {
        SCOPED_TRACE(height);
        Image page;
        ASSERT_TRUE(page.create(720, height, 24));
        // Bottom-left pixel first in the file, top-right last.
        page.rowFromTop(height - 1)[0] = 0x11;
        page.rowFromTop(height - 1)[1] = 0x22;
        page.rowFromTop(height - 1)[2] = 0x33;
        page.rowFromTop(0)[719 * 3 + 2] = 0x77;
        const std::string path = folder.file(std::to_string(height) + ".bmp");
        ASSERT_TRUE(page.saveBmp24(path));
        const std::string bytes = testing::readFile(path);
        // Rows of 720 * 3 = 2160 bytes need no padding, so the sizes are 54 + 2160 * 480 = 1036854
        // and 54 + 2160 * 576 = 1244214.
        const std::uint32_t expectedSize = height == 480 ? 1036854u : 1244214u;
        // ASSERT is needed here, since the reads below index the string without range checks.
        ASSERT_EQ(bytes.size(), expectedSize);
        EXPECT_EQ(bytes.substr(0, 2), "BM");
        EXPECT_EQ(le32At(bytes, 2), expectedSize);
        EXPECT_EQ(le32At(bytes, 6), 0u);
        EXPECT_EQ(le32At(bytes, 10), 54u);
        EXPECT_EQ(le32At(bytes, 14), 40u);
        EXPECT_EQ(le32At(bytes, 18), 720u);
        EXPECT_EQ(le32At(bytes, 22), std::uint32_t(height));
        EXPECT_EQ(le16At(bytes, 26), 1);
        EXPECT_EQ(le16At(bytes, 28), 24);
        EXPECT_EQ(le32At(bytes, 30), 0u);
        EXPECT_EQ(le32At(bytes, 34), 2160u * std::uint32_t(height));
        EXPECT_EQ(le32At(bytes, 38), 2835u);
        EXPECT_EQ(le32At(bytes, 42), 2835u);
        EXPECT_EQ(le32At(bytes, 46), 0u);
        EXPECT_EQ(le32At(bytes, 50), 0u);
        EXPECT_EQ(bytes.substr(54, 3), "\x11\x22\x33");
        // The last byte of the file is the red of the top-right pixel, which holds just because
        // these rows have no padding.
        EXPECT_EQ(std::uint8_t(bytes.back()), 0x77);
    }
}

TEST(SaveBmp24, AnIndependentReaderSeesTheSamePixels) {
    TempFolder folder;
    Image image;
    ASSERT_TRUE(image.create(5, 3, 24));  // rows of 15 bytes padded to 16
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 5; ++x) {
            std::uint8_t* p = image.rowFromTop(y) + 3 * x;
            // Blue identifies the column and green the row, and the largest value is 206, so
            // nothing wraps. A flipped, shifted or channel-swapped file would therefore show up as
            // a mismatch.
            p[0] = std::uint8_t(10 * x);
            p[1] = std::uint8_t(50 * y);
            p[2] = std::uint8_t(200 + x + y);
        }
    ASSERT_TRUE(image.saveBmp24(folder.file("small.bmp")));
    // Decoding with another program catches mistakes that the image's own reader and writer might
    // share.
    const testing::Decoded decoded = testing::decodeWithFfmpeg(folder.file("small.bmp"), 5, 3);
    ASSERT_EQ(decoded.width, 5);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 5; ++x) EXPECT_EQ(decoded.colourAt(x, y), image.colourAt(x, y));
}

TEST(SaveBmp24, FailsWhenTheFileCannotBeCreated) {
    TempFolder folder;
    Image image;
    ASSERT_TRUE(image.create(2, 2, 24));
    EXPECT_FALSE(image.saveBmp24(folder.file("no/such/folder/page.bmp")));
    // The folder exists here, so the refusal comes from the image having no pixels.
    EXPECT_FALSE(Image().saveBmp24(folder.file("empty.bmp")));
    // The reason names the file, so the renderer's warning says what went wrong where.
    std::string error;
    EXPECT_FALSE(image.saveBmp24(folder.file("no/such/folder/page.bmp"), &error));
    // The text after the colon is the system's message for a missing path, compared word for word.
    EXPECT_EQ(error, folder.file("no/such/folder/page.bmp") + ": No such file or directory");
}

TEST(CreateFromBitmap, CopiesTopDownAndBottomUpSurfacesAlike) {
    // 3 x 2 surface, stride 12: top row red-green-blue, bottom row white-black-grey.
    const std::uint8_t top[] = {0, 0, 255, 0, 255, 0, 255, 0, 0, 9, 9, 9};
    const std::uint8_t bottom[] = {255, 255, 255, 0, 0, 0, 128, 128, 128, 9, 9, 9};
    std::uint8_t topDown[24], bottomUp[24];
    std::memcpy(topDown, top, 12);
    std::memcpy(topDown + 12, bottom, 12);
    // The same picture with its rows swapped in memory, so the flag in the view is what makes both
    // versions read alike.
    std::memcpy(bottomUp, bottom, 12);
    std::memcpy(bottomUp + 12, top, 12);
    for (bool isBottomUp : {false, true}) {
        SCOPED_TRACE(isBottomUp);
        SurfaceView view{isBottomUp ? bottomUp : topDown, 3, 2, 12, isBottomUp};
        Image image;
        ASSERT_TRUE(image.createFromBitmap(view));
        EXPECT_EQ(image.bitCount(), 24);
        EXPECT_EQ(image.colourAt(0, 0), colourRef(255, 0, 0));
        EXPECT_EQ(image.colourAt(2, 0), colourRef(0, 0, 255));
        EXPECT_EQ(image.colourAt(0, 1), colourRef(255, 255, 255));
        EXPECT_EQ(image.colourAt(2, 1), colourRef(128, 128, 128));
    }
    Image broken;
    EXPECT_FALSE(broken.createFromBitmap(SurfaceView{}));
    // The message is compared exactly, so rewording it in the image code means changing it here
    // too.
    EXPECT_EQ(broken.lastError(), "GetDIBits failed");
}

}  // namespace
}  // namespace tavrel::menu
