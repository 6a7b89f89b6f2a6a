// SPDX-License-Identifier: GPL-3.0-or-later
#include "media/audio_decoder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

#include "media/audio_conversion.h"
#include "support/media_fixtures.h"
#include "support/temp_folder.h"

using namespace tavrel::media;
using namespace tavrel::testing;

namespace {

// Level in dB of `frequency` in the first channel (Hann window, 48 kHz), against full scale.
double levelAt(const std::vector<int16_t>& stereo, double frequency) {
    const size_t n = stereo.size() / 2;
    double re = 0, im = 0, gain = 0;
    for (size_t i = 0; i < n; ++i) {
        const double w = 0.5 - 0.5 * std::cos(2 * std::numbers::pi * double(i) / double(n - 1));
        const double phase = 2 * std::numbers::pi * frequency * double(i) / kOutputRate;
        re += w * stereo[2 * i] * std::cos(phase);
        im += w * stereo[2 * i] * std::sin(phase);
        gain += w;
    }
    return 20 * std::log10(2 * std::hypot(re, im) / gain / 32768.0 + 1e-12);
}

std::vector<int16_t> decodeAll(AudioDecoder& decoder) {
    std::vector<int16_t> samples;
    std::vector<int16_t> block(4096 * 2);
    while (size_t n = decoder.read(block.data(), 4096))
        samples.insert(samples.end(), block.begin(), block.begin() + ptrdiff_t(n * 2));
    return samples;
}

// A 19,997 Hz tone at 44.1 kHz has its image at 44,100 - 19,997 Hz, which 48 kHz sampling
// folds to 23,897 Hz: what a resampler lets through there is its imaging.
constexpr double kTone = 19997, kImage = 48000 - (44100 - kTone);

TEST(AudioDecoder, ResamplesTransparentlyForWavAndStandardlyBeforeAnEncoder) {
    TempFolder dir;
    ASSERT_TRUE(makeTone(dir.file("high.wav"), {.seconds = 2.0, .frequency = kTone, .codecArguments = ""}));
    auto transparent = AudioDecoder::open(dir.file("high.wav"));
    auto standard = AudioDecoder::open(dir.file("high.wav"), nullptr, Resampling::Standard);
    ASSERT_TRUE(transparent && standard);
    const std::vector<int16_t> clean = decodeAll(*transparent);
    const std::vector<int16_t> plain = decodeAll(*standard);
    const double tone = levelAt(clean, kTone);
    EXPECT_GT(tone, -30.0);
    EXPECT_NEAR(levelAt(plain, kTone), tone, 1.0);
    EXPECT_LT(levelAt(clean, kImage) - tone, -90.0);
    EXPECT_GT(levelAt(plain, kImage) - tone, -60.0);  // the image the encoders' band cuts off

    // The conversion into LPCM, which no encoder follows, keeps the transparent one.
    std::vector<int16_t> converted;
    auto conversion = AudioConversion::open(
        dir.file("high.wav"), AudioOutputKind::Wav, [&](const uint8_t* bytes, size_t count) {
            const size_t skip = converted.empty() && count >= 44 ? 44 : 0;  // the header
            for (size_t i = skip; i + 1 < count; i += 2)
                converted.push_back(int16_t(bytes[i] | bytes[i + 1] << 8));
            return true;
        });
    ASSERT_TRUE(conversion);
    while (conversion->step()) {
    }
    ASSERT_FALSE(conversion->failed()) << conversion->error();
    EXPECT_TRUE(converted == clean);
}

}  // namespace

namespace {

class AudioDecoderRange : public ::testing::TestWithParam<const char*> {};

// At the output's own rate nothing is resampled, so a range is exactly those samples of the
// whole file (FLAC decodes to interleaved samples, MP3 to planar ones).
TEST_P(AudioDecoderRange, DeliversExactlyTheSamplesOfTheRange) {
    TempFolder dir;
    const std::string path = dir.file(std::string("tone.") + GetParam());
    ASSERT_TRUE(makeTone(
        path, {.seconds = 1.0, .sampleRate = kOutputRate, .frequency = 997, .codecArguments = ""}));
    auto whole = AudioDecoder::open(path);
    ASSERT_TRUE(whole);
    const std::vector<int16_t> all = decodeAll(*whole);
    ASSERT_GT(all.size(), 2u * 40000);
    const std::pair<int64_t, int64_t> ranges[] = {{0, 640}, {12345, 31111}, {40000, 1 << 30}};
    for (const auto& [first, end] : ranges) {
        SCOPED_TRACE(first);
        auto part = AudioDecoder::open(path);
        ASSERT_TRUE(part);
        part->limitToSourceRange(first, end);
        const size_t stop = std::min(all.size(), size_t(end) * 2);
        EXPECT_EQ(decodeAll(*part),
                  std::vector<int16_t>(all.begin() + first * 2, all.begin() + ptrdiff_t(stop)));
    }
}

INSTANTIATE_TEST_SUITE_P(Formats, AudioDecoderRange, ::testing::Values("flac", "mp3"));

}  // namespace
