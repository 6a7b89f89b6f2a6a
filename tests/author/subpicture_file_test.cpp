// SPDX-License-Identifier: GPL-3.0-or-later
#include "author/subpicture_file.h"

#include <gtest/gtest.h>

#include "support/subpicture_decoder.h"
#include "support/temp_folder.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace tavrel::author {
namespace {

using Bytes = std::vector<std::uint8_t>;
using testing::DecodedPage;
using testing::decodeSubpictures;

// What the display area must show: value 2 on lines bottom .. bottom + 3 and columns
// left .. right - 1 of every present rectangle (inside the button area of the NAV packs, which
// runs from left to right and down to bottom + 3), 0 elsewhere; 255 outside lines 2 .. H - 3.
std::vector<std::uint8_t> expectedPage(const std::vector<ButtonRect>& rects, int pageHeight) {
    std::vector<std::uint8_t> page(std::size_t(kOverlayWidth) * pageHeight, 255);
    for (int y = 2; y <= pageHeight - 3; ++y)
        for (int x = 0; x < kOverlayWidth; ++x) {
            bool bar = false;
            for (const ButtonRect& r : rects)
                bar = bar || (r.left != 0 && y >= r.bottom && y <= r.bottom + 3 &&
                              x >= r.left && x <= r.right - 1);
            page[std::size_t(y) * kOverlayWidth + x] = bar ? 2 : 0;
        }
    return page;
}

int firstDifference(const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b) {
    for (std::size_t i = 0; i < a.size() && i < b.size(); ++i)
        if (a[i] != b[i]) return int(i);
    return a.size() == b.size() ? -1 : int(std::min(a.size(), b.size()));
}

// Nine rectangles as the page renderer lays them out: six entries, previous, next and menu.
std::vector<ButtonRect> rendererLikeRects(int pitch, int labelRow) {
    std::vector<ButtonRect> rects;
    for (int k = 0; k < 6; ++k)
        rects.push_back({300 - 7 * k, pitch + k * pitch, 420 + 5 * k, pitch + k * pitch + 19});
    rects.push_back({100, labelRow, 161, labelRow + 19});
    rects.push_back({350, labelRow, 383, labelRow + 19});
    rects.push_back({550, labelRow, 592, labelRow + 19});
    return rects;
}

// Bars two pixels wide every four columns on several rows: many runs, a unit over two packs.
std::vector<ButtonRect> combRects(int rows) {
    std::vector<ButtonRect> rects;
    for (int row = 0; row < rows; ++row)
        for (int x = 4; x < kOverlayWidth; x += 4) rects.push_back({x, 0, x + 2, 10 + row * 5});
    return rects;
}

TEST(SubPictureFile, FfmpegDecodesBarsUnderEveryButton) {
    struct Case {
        const char* name;
        int pageHeight;
        std::vector<ButtonRect> rects;
    };
    const Case cases[] = {
        {"NTSC page", kNtscPageHeight, rendererLikeRects(50, 380)},
        {"PAL page", kPalPageHeight, rendererLikeRects(60, 450)},
        {"no buttons", kNtscPageHeight, std::vector<ButtonRect>(9)},
        {"no buttons PAL", kPalPageHeight, std::vector<ButtonRect>(9)},
        {"bar from column 1 and bar reaching the last column",
         kPalPageHeight,
         {{1, 40, 30, 60}, {600, 100, 721, 120}}},
        {"bars at the top and past the bottom of the area",
         kNtscPageHeight,
         {{10, 0, 40, 0}, {10, 450, 40, 475}, {50, 460, 90, 479}}},
        {"wide texts start left of the page",
         kNtscPageHeight,
         {{-40, 50, 760, 69}, {-2000, 100, 3000, 119}}},
        {"several packs", kNtscPageHeight, combRects(6)},
    };
    testing::TempFolder folder;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = folder.file("page_sub.vob");
        std::filesystem::remove(path);
        ASSERT_EQ(WriteSubPictureFile(path, c.rects, c.pageHeight), 0);
        const std::string bytes = testing::readFile(path);
        ASSERT_FALSE(bytes.empty());
        EXPECT_EQ(bytes.size() % base::kSectorBytes, 0u);
        const DecodedPage page = decodeSubpictures(path, c.pageHeight);
        ASSERT_EQ(page.error, "");
        EXPECT_EQ(page.packets, 1);
        EXPECT_EQ(page.rectX, 0);
        EXPECT_EQ(page.rectY, 2);
        EXPECT_EQ(page.rectWidth, kOverlayWidth);
        EXPECT_EQ(page.rectHeight, c.pageHeight - 4);
        const int at = firstDifference(page.pixels, expectedPage(c.rects, c.pageHeight));
        EXPECT_EQ(at, -1) << "first wrong pixel at x " << at % kOverlayWidth << ", y "
                          << at / kOverlayWidth;
    }
}

TEST(SubPictureFile, WidePageAddsTheBarsSqueezedIntoTheLetterboxArea) {
    testing::TempFolder folder;
    for (const int height : {kNtscPageHeight, kPalPageHeight}) {
        SCOPED_TRACE(height);
        const std::vector<ButtonRect> rects =
            rendererLikeRects(height / 8 - 10, height - height / 8 - 30);
        const std::string path = folder.file("wide_sub_" + std::to_string(height) + ".vob");
        ASSERT_EQ(WriteSubPictureFile(path, rects, height, base::PageShape::Wide), 0);
        const DecodedPage wide = decodeSubpictures(path, height, kSubStreamId);
        ASSERT_EQ(wide.error, "");
        EXPECT_EQ(wide.packets, 1);
        EXPECT_EQ(firstDifference(wide.pixels, expectedPage(rects, height)), -1);

        // A 4:3 set shows the 16:9 picture in lines H/8 .. 7H/8 - 1, three lines for four: line
        // L shows wide line (L - H/8) * 4 / 3, and the bands above and below stay clear.
        const std::vector<std::uint8_t> full = expectedPage(rects, height);
        std::vector<std::uint8_t> expected(full.size(), 255);
        for (int y = 2; y <= height - 3; ++y) {
            const int d = y - height / 8;
            const int source = d >= 0 && d < height * 3 / 4 ? d * 4 / 3 : -1;
            for (int x = 0; x < kOverlayWidth; ++x) {
                const std::uint8_t value =
                    source < 0 ? 0 : full[std::size_t(source) * kOverlayWidth + x];
                expected[std::size_t(y) * kOverlayWidth + x] = value == 255 ? 0 : value;
            }
        }
        const DecodedPage letterbox = decodeSubpictures(path, height, kLetterboxSubStreamId);
        ASSERT_EQ(letterbox.error, "");
        EXPECT_EQ(letterbox.packets, 1);
        const int at = firstDifference(letterbox.pixels, expected);
        EXPECT_EQ(at, -1) << "first wrong pixel at x " << at % kOverlayWidth << ", y "
                          << at / kOverlayWidth;
    }
}

TEST(SubPictureFile, EmptyPageUnitHasTheExactBytes) {
    // Every line is one end-of-line code (two zero bytes). NTSC: 238 lines per field, so the
    // bottom field starts at 4 + 476 = 480 and the control sequence at 956; PAL: 286 lines per
    // field, 576 and 1148.
    struct Case {
        int pageHeight;
        std::size_t bottomField;
        std::size_t control;
        std::uint8_t areaBottom[2];  // 12-bit y end H - 3 with the low nibble of y start 2
    };
    const Case cases[] = {
        {kNtscPageHeight, 480, 956, {0x21, 0xDD}},
        {kPalPageHeight, 576, 1148, {0x22, 0x3D}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pageHeight);
        const Bytes unit = encodeSubPictureUnit(drawButtonBars({}, c.pageHeight), c.pageHeight);
        const std::size_t total = c.control + 24;
        ASSERT_EQ(unit.size(), total);
        Bytes expected(total, 0);
        expected[0] = std::uint8_t(total >> 8);
        expected[1] = std::uint8_t(total);
        expected[2] = std::uint8_t(c.control >> 8);
        expected[3] = std::uint8_t(c.control);
        const Bytes control = {0x00,
                               0x00,
                               std::uint8_t(c.control >> 8),
                               std::uint8_t(c.control),
                               0x00,  // forced start
                               0x03,
                               0x43,
                               0x21,  // colours
                               0x04,
                               0x00,
                               0x00,  // contrasts
                               0x05,
                               0x00,
                               0x02,
                               0xCF,  // x 0 .. 719
                               0x00,
                               c.areaBottom[0],
                               c.areaBottom[1],
                               0x06,
                               0x00,
                               0x04,
                               std::uint8_t(c.bottomField >> 8),
                               std::uint8_t(c.bottomField),
                               0xFF};
        std::copy(control.begin(), control.end(), expected.begin() + std::ptrdiff_t(c.control));
        EXPECT_EQ(unit, expected);
    }
}

TEST(SubPictureFile, RunLengthCodesOfOneLine) {
    // Line 2 of a PAL page is the first top-field line; its code starts at byte 4 of the unit.
    struct Case {
        const char* name;
        ButtonRect rect;  // bottom 2 puts the bar on line 2
        Bytes code;
    };
    const Case cases[] = {
        // 1 zero (0100), 3 twos (1110), end of line (16 zero bits); line 4 carries the same bar.
        {"3-pixel run", {1, 0, 4, 2}, {0x4E, 0x00, 0x00, 0x4E, 0x00, 0x00}},
        // 10 zeros (8 bits 0010 1000), 5 twos (0001 0110), end of line: 0x28 0x16 0x00 0x00.
        {"8-bit runs", {10, 0, 15, 2}, {0x28, 0x16, 0x00, 0x00}},
        // 1 zero (0100), 20 twos (12 bits 0000 0101 0010), 699 zeros at the end: end of line.
        {"12-bit run", {1, 0, 21, 2}, {0x40, 0x52, 0x00, 0x00}},
        // 100 zeros (16 bits 0000 0001 1001 0000), 30 twos (0000 0111 1010), 590 zeros.
        {"16-bit run", {100, 0, 130, 2}, {0x01, 0x90, 0x07, 0xA0, 0x00, 0x00}},
        // 600 zeros split 255 + 255 + 90, 60 twos, then 60 zeros as a normal 12-bit last run.
        {"long run split",
         {600, 0, 660, 2},
         {0x03, 0xFC, 0x03, 0xFC, 0x01, 0x68, 0x0F, 0x20, 0xF0}},
        // 1 zero, 718 twos and one zero: end of line needs 64 or more, so the twos go as
        // 255 + 255 + 208 (0x03FE, 0x03FE, 0x0342) and the last zero as 4-bit 0100.
        {"run to the last column but one",
         {1, 0, 719, 2},
         {0x40, 0x3F, 0xE0, 0x3F, 0xE0, 0x34, 0x24}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<ButtonRect> rects = {c.rect};
        const Bytes unit =
            encodeSubPictureUnit(drawButtonBars(rects, kPalPageHeight), kPalPageHeight);
        ASSERT_GT(unit.size(), 4 + c.code.size());
        EXPECT_EQ(Bytes(unit.begin() + 4, unit.begin() + 4 + std::ptrdiff_t(c.code.size())),
                  c.code);
    }
}

// Parses one 2048-byte pack by ISO/IEC 13818-1 and appends its sub-picture bytes to unit.
void checkPack(const std::uint8_t* pack, bool first, Bytes& unit) {
    const Bytes packHeader = {0x00, 0x00, 0x01, 0xBA, 0x44, 0x00, 0x04,
                              0x72, 0x4C, 0x01, 0x01, 0x89, 0xC3, 0xF8};  // SCR 3657 x 300, 25,200
    EXPECT_EQ(Bytes(pack, pack + 14), packHeader);
    const std::uint8_t* pes = pack + 14;
    EXPECT_EQ(Bytes(pes, pes + 4), (Bytes{0x00, 0x00, 0x01, 0xBD}));
    const int pesLength = pes[4] << 8 | pes[5];
    EXPECT_EQ(pes[6], 0x80);
    const int headerLength = pes[8];
    if (first) {
        EXPECT_EQ(pes[7], 0x81);
        // PTS 15,876 = 0x3E04 at 90 kHz, then the P-STD buffer of 58 units of 1024 bytes.
        EXPECT_EQ(Bytes(pes + 9, pes + 17),
                  (Bytes{0x21, 0x00, 0x01, 0x7C, 0x09, 0x10, 0x60, 0x3A}));
        ASSERT_GE(headerLength, 8);
    } else {
        EXPECT_EQ(pes[7], 0x00);
    }
    const int optional = first ? 8 : 0;
    for (int i = 9 + optional; i < 9 + headerLength; ++i)
        EXPECT_EQ(pes[i], 0xFF) << "stuffing byte " << i;
    EXPECT_LE(headerLength - optional, 7) << "more stuffing than a padding packet would need";
    EXPECT_EQ(pes[9 + headerLength], kSubStreamId);
    const int pesEnd = 14 + 6 + pesLength;
    ASSERT_LE(pesEnd, base::kSectorBytes);
    unit.insert(unit.end(), pes + 10 + headerLength, pack + pesEnd);
    if (pesEnd < base::kSectorBytes) {
        const std::uint8_t* padding = pack + pesEnd;
        ASSERT_GE(base::kSectorBytes - pesEnd, 8);
        EXPECT_EQ(Bytes(padding, padding + 4), (Bytes{0x00, 0x00, 0x01, 0xBE}));
        EXPECT_EQ((padding[4] << 8 | padding[5]), base::kSectorBytes - pesEnd - 6);
        for (const std::uint8_t* p = padding + 6; p < pack + base::kSectorBytes; ++p)
            ASSERT_EQ(*p, 0xFF);
    }
}

TEST(SubPictureFile, PacksCarryTheUnitPieceByPiece) {
    // The first pack carries up to 2048 - 14 - 9 - 8 - 1 = 2016 bytes, later ones 2024.
    struct Case {
        std::size_t unitSize;
        std::size_t packs;
    };
    const Case cases[] = {
        {2, 1},    {980, 1},  {1100, 1}, {2008, 1},        {2010, 1},        {2014, 1},
        {2016, 1}, {2018, 2}, {4040, 2}, {2016 + 2020, 2}, {2016 + 2026, 3}, {53218, 27},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.unitSize);
        Bytes unit(c.unitSize);
        for (std::size_t i = 0; i < unit.size(); ++i) unit[i] = std::uint8_t(i * 7 + 3);
        const Bytes packs = packSubPictureUnit(unit);
        ASSERT_EQ(packs.size(), c.packs * base::kSectorBytes);
        Bytes carried;
        for (std::size_t p = 0; p < c.packs; ++p)
            checkPack(packs.data() + p * base::kSectorBytes, p == 0, carried);
        EXPECT_EQ(carried, unit);
    }
}

TEST(SubPictureFile, UnitAtTheLimitGivesAnEmptyFile) {
    // Alternating one-pixel bars on every line: far more than 53,220 bytes of runs.
    std::vector<ButtonRect> rects;
    for (int bottom = 0; bottom < kNtscPageHeight; bottom += 5)
        for (int x = 2; x < kOverlayWidth; x += 2) rects.push_back({x, 0, x + 1, bottom});
    testing::TempFolder folder;
    const std::string path = folder.file("big_sub.vob");
    ASSERT_EQ(WriteSubPictureFile(path, rects, kNtscPageHeight), 0);
    EXPECT_EQ(testing::readFile(path), "");
}

TEST(SubPictureFile, FileThatCannotBeCreatedFails) {
    testing::TempFolder folder;
    EXPECT_EQ(WriteSubPictureFile(folder.file("missing/page_sub.vob"), {}, kPalPageHeight), -1);
    EXPECT_EQ(WriteSubPictureFile(folder.file("page_sub.vob"), {}, 3), -1);
}

}  // namespace
}  // namespace tavrel::author
