// SPDX-License-Identifier: GPL-3.0-or-later
#include "menu/resampler.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace tavrel::menu {
namespace {

std::uint32_t grey(int value) { return std::uint32_t(value) * 0x010101u; }

TEST(Resampler, HalvingUsesATentOfFiveTaps) {
    // scale 0.5: width 2, window 5, weights 0.5 * (1 - 0.5 |c - j|).
    const std::vector<Contribution> table = buildContributions(720, 1440);
    ASSERT_EQ(table.size(), 720u);
    // Position 0 (centre 0): taps 0, 1, 2 with 0.5, 0.25, 0 before normalising.
    EXPECT_EQ(table[0].left, 0);
    ASSERT_EQ(table[0].weights.size(), 3u);
    EXPECT_FLOAT_EQ(table[0].weights[0], 2.0f / 3.0f);
    EXPECT_FLOAT_EQ(table[0].weights[1], 1.0f / 3.0f);
    EXPECT_FLOAT_EQ(table[0].weights[2], 0.0f);
    // Inside: centre 2i, taps 2i-2 .. 2i+2 = 0, 1/4, 1/2, 1/4, 0.
    for (int i : {1, 100, 718}) {
        SCOPED_TRACE(i);
        EXPECT_EQ(table[std::size_t(i)].left, 2 * i - 2);
        ASSERT_EQ(table[std::size_t(i)].weights.size(), 5u);
        const float expected[] = {0.0f, 0.25f, 0.5f, 0.25f, 0.0f};
        for (int k = 0; k < 5; ++k) EXPECT_EQ(table[std::size_t(i)].weights[k], expected[k]);
    }
    // Last position: centre 1438, right edge clamped to 1439.
    EXPECT_EQ(table[719].left, 1436);
    EXPECT_EQ(table[719].weights.size(), 4u);
}

TEST(Resampler, EnlargingInterpolatesNeighboursAndRoundsTiesToEven) {
    // 2 -> 4: scale 2, width 1; centres 0, 0.5, 1, 1.5. The second output is exactly halfway
    // between 2 and 3 and must round to the even 2.
    const std::uint32_t source[] = {grey(2), grey(3)};
    std::uint32_t out[4];
    resampleBilinear(source, 2, 1, out, 4, 1);
    EXPECT_EQ(out[0], grey(2));
    EXPECT_EQ(out[1], grey(2));
    EXPECT_EQ(out[2], grey(3));
    EXPECT_EQ(out[3], grey(3));

    const std::uint32_t odd[] = {grey(5), grey(6)};
    resampleBilinear(odd, 2, 1, out, 4, 1);
    EXPECT_EQ(out[1], grey(6));  // 5.5 rounds to 6
}

TEST(Resampler, HandCheckedReductionOfFourToTwo) {
    // Output 0: 2/3 * 0 + 1/3 * 30 = 10; output 1: 30/4 + 60/2 + 90/4 = 60.
    const std::uint32_t source[] = {0x000000, 0x1e1e1e, 0x3c3c3c, 0x5a5a5a};
    std::uint32_t out[2];
    resampleBilinear(source, 4, 1, out, 2, 1);
    EXPECT_EQ(out[0], grey(10));
    EXPECT_EQ(out[1], grey(60));
    // The same along the other axis.
    resampleBilinear(source, 1, 4, out, 1, 2);
    EXPECT_EQ(out[0], grey(10));
    EXPECT_EQ(out[1], grey(60));
}

TEST(Resampler, OnePixelFillsAWholePage) {
    const std::uint32_t source[] = {0x00123456};
    std::vector<std::uint32_t> page(720 * 480, 0xffffffff);
    resampleBilinear(source, 1, 1, page.data(), 720, 480);
    for (std::uint32_t pixel : page) ASSERT_EQ(pixel, 0x00123456u);
}

TEST(Resampler, HalvingAPageAveragesTwoByTwoNeighbourhoodsWithTheTent) {
    // Channels chosen so every tent sum is exact: blue from the column, green from the row.
    const int sw = 1440, sh = 960;
    std::vector<std::uint32_t> source(std::size_t(sw) * sh);
    for (int y = 0; y < sh; ++y)
        for (int x = 0; x < sw; ++x)
            source[std::size_t(y) * sw + x] =
                std::uint32_t((x % 2) * 100) | std::uint32_t((y % 4) * 40) << 8 | 0x7f0000;
    std::vector<std::uint32_t> out(720 * 480);
    resampleBilinear(source.data(), sw, sh, out.data(), 720, 480);
    // Inside, column 2i is even (0), its neighbours odd (100): (100 + 2*0 + 100) / 4 = 50.
    // Row 2j has y % 4 = 0 or 2: taps (y-1, y, y+1) % 4 give (3, 0, 1) or (1, 2, 3):
    // (120 + 0 + 40) / 4 = 40 and (40 + 160 + 120) / 4 = 80.
    for (int j : {1, 2, 3, 200, 478})
        for (int i : {1, 2, 300, 718}) {
            SCOPED_TRACE(::testing::Message() << i << "," << j);
            const std::uint32_t pixel = out[std::size_t(j) * 720 + i];
            EXPECT_EQ(pixel & 0xff, 50u);
            EXPECT_EQ(pixel >> 8 & 0xff, (j % 2) ? 80u : 40u);
            EXPECT_EQ(pixel >> 16, 0x7fu);
        }
    // The first column only has taps 0 and 1 (2/3 and 1/3): 100 / 3 = 33.3 -> 33.
    EXPECT_EQ(out[720 * 5] & 0xff, 33u);
}

TEST(Resampler, TwentyFourBitRowsGiveTheSameResultAsWords) {
    const int sw = 37, sh = 23;
    std::vector<std::uint32_t> words(std::size_t(sw) * sh);
    std::vector<std::uint8_t> bottomUp(std::size_t(sw) * 3 * sh);
    for (int y = 0; y < sh; ++y)
        for (int x = 0; x < sw; ++x) {
            const std::uint32_t pixel = std::uint32_t((x * 7 + y * 13) & 0xff) |
                                        std::uint32_t((x * y) & 0xff) << 8 |
                                        std::uint32_t((255 - x * 5) & 0xff) << 16;
            words[std::size_t(y) * sw + x] = pixel;
            std::uint8_t* p = bottomUp.data() + (std::size_t(sh - 1 - y) * sw + x) * 3;
            p[0] = std::uint8_t(pixel);
            p[1] = std::uint8_t(pixel >> 8);
            p[2] = std::uint8_t(pixel >> 16);
        }
    for (auto [dw, dh] : {std::pair{11, 7}, std::pair{80, 50}, std::pair{37, 5}}) {
        SCOPED_TRACE(::testing::Message() << dw << "x" << dh);
        std::vector<std::uint32_t> a(std::size_t(dw) * dh), b(a.size());
        resampleBilinear(words.data(), sw, sh, a.data(), dw, dh);
        resampleBilinear24(bottomUp.data() + std::size_t(sh - 1) * sw * 3, -std::ptrdiff_t(sw) * 3,
                           sw, sh, b.data(), dw, dh);
        EXPECT_EQ(a, b);
    }
}

// The two passes written out plainly: every vertical sum in tap order, then every horizontal
// one, in single precision.
std::vector<std::uint32_t> plainTwoPass(const std::vector<std::uint32_t>& source, int sw, int sh,
                                        int dw, int dh) {
    const std::vector<Contribution> columns = buildContributions(dw, sw);
    const std::vector<Contribution> rows = buildContributions(dh, sh);
    std::vector<std::uint32_t> out;
    std::vector<float> line(std::size_t(sw) * 3);
    for (int y = 0; y < dh; ++y) {
        const Contribution& vertical = rows[std::size_t(y)];
        for (int x = 0; x < sw; ++x)
            for (int c = 0; c < 3; ++c) {
                float sum = 0.0f;
                for (std::size_t k = 0; k < vertical.weights.size(); ++k) {
                    const std::uint32_t pixel =
                        source[(std::size_t(vertical.left) + k) * std::size_t(sw) + std::size_t(x)];
                    sum += vertical.weights[k] * float(pixel >> (8 * c) & 0xff);
                }
                line[std::size_t(x) * 3 + std::size_t(c)] = sum;
            }
        for (const Contribution& horizontal : columns) {
            std::uint32_t pixel = 0;
            for (int c = 0; c < 3; ++c) {
                float sum = 0.0f;
                for (std::size_t k = 0; k < horizontal.weights.size(); ++k)
                    sum += horizontal.weights[k] *
                           line[(std::size_t(horizontal.left) + k) * 3 + std::size_t(c)];
                pixel |= std::uint32_t(std::clamp(std::lrint(sum), 0L, 255L)) << (8 * c);
            }
            out.push_back(pixel);
        }
    }
    return out;
}

TEST(Resampler, MatchesThePlainTwoPassForShortAndTallWindows) {
    // 4096 x 512 to 3 x 2 needs up to 512 source rows of 16 Ki values per output row: too many
    // to hold as floats, so those rows are summed straight from the bytes.
    const int sw = 4096;
    for (const int sh : {40, 512}) {
        SCOPED_TRACE(sh);
        std::vector<std::uint32_t> source(std::size_t(sw) * std::size_t(sh));
        for (std::size_t i = 0; i < source.size(); ++i)
            source[i] = std::uint32_t((i * 2654435761u) >> 8) & 0xffffffu;
        std::vector<std::uint32_t> out(6);
        resampleBilinear(source.data(), sw, sh, out.data(), 3, 2);
        EXPECT_EQ(out, plainTwoPass(source, sw, sh, 3, 2));
    }
}

TEST(Resampler, AreaAverageAndFourPointReductions) {
    // 4 x 2 -> 2 x 1 by area: each output averages a 2 x 2 block.
    const std::uint32_t source[] = {grey(10), grey(20), grey(100), grey(200),
                                    grey(30), grey(40), grey(0),   grey(100)};
    std::uint32_t out[2];
    resampleAreaAverage(source, 4, 2, out, 2, 1);
    EXPECT_EQ(out[0], grey(25));
    EXPECT_EQ(out[1], grey(100));
    // 3 -> 2: output 0 covers pixel 0 and half of pixel 1: (1000 * 30 + 500 * 60) / 1500 = 40.
    const std::uint32_t three[] = {grey(30), grey(60), grey(90)};
    resampleAreaAverage(three, 3, 1, out, 2, 1);
    EXPECT_EQ(out[0], grey(40));
    EXPECT_EQ(out[1], grey(80));
    // 2 -> 4 by four points: positions 0, 0.5, 1, 1.5 (neighbour clamped), truncated.
    const std::uint32_t two[] = {grey(0), grey(101)};
    std::uint32_t four[4];
    resampleFourPoint(two, 2, 1, four, 4, 1);
    EXPECT_EQ(four[0], grey(0));
    EXPECT_EQ(four[1], grey(50));
    EXPECT_EQ(four[2], grey(101));
    EXPECT_EQ(four[3], grey(101));
}

}  // namespace
}  // namespace tavrel::menu
