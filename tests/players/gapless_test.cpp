// SPDX-License-Identifier: GPL-3.0-or-later
// A continuous recording cut into songs (a tone cut where no audio frame ends) plays as one in
// mpv, which decodes a title's sound as one stream: no silence and no step in the tone at the
// joins, in every audio format. VLC starts its decoder again at every song and leaves out the
// last frame there (see the README's known gaps); what it plays must still be the whole title
// at its level without a silence.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "support/process.h"
#include "support/temp_folder.h"
#include "support/tone_disc.h"
#include "support/tone_joins.h"
#include "support/vlc_player.h"

namespace {

using tavrel::testing::inspectTone;
using tavrel::testing::runProcess;

constexpr double kFrequency = 440;
// Samples per song, none a whole number of AC-3 (1536), MP2 (1152) or LPCM (80) frames.
const std::vector<int> kCut = {48181, 47873, 30011};

double titleSeconds() { return (kCut[0] + kCut[1] + kCut[2]) / 48000.0; }

class Gapless : public ::testing::TestWithParam<const char*> {
protected:
    void SetUp() override { setenv("TAVREL_CONFIG_DIR", m_work.file("config").c_str(), 1); }

    std::string build() {
        EXPECT_TRUE(tavrel::testing::writeCutTone(m_work.file("live"), kFrequency, kCut));
        const std::string disc = m_work.file("disc/");
        const tavrel::testing::ProcessResult built =
            runProcess({TAVREL_CLI_PATH, "build", "--output", disc, "--temp", m_work.file("tmp/"),
                        "--tv", "pal", "--audio", GetParam(), m_work.file("live")});
        EXPECT_EQ(built.exitStatus, 0) << built.errors;
        return disc;
    }

    // 48 kHz stereo, as FFmpeg reads the file.
    static std::vector<int16_t> samplesOf(const std::string& wav) {
        const tavrel::testing::ProcessResult pcm = runProcess(
            {"ffmpeg", "-v", "error", "-i", wav, "-f", "s16le", "-ac", "2", "-ar", "48000", "-"});
        std::vector<int16_t> samples(pcm.output.size() / 2);
        for (size_t i = 0; i < samples.size(); ++i)
            samples[i] = static_cast<int16_t>(static_cast<uint8_t>(pcm.output[2 * i]) |
                                              static_cast<uint8_t>(pcm.output[2 * i + 1]) << 8);
        return samples;
    }

    tavrel::testing::TempFolder m_work;
};

TEST_P(Gapless, MpvPlaysTheSongsAsOneRecording) {
    const std::string disc = build();
    const std::string wav = m_work.file("mpv.wav");
    // mpv plays the title over and over (it loops to itself) in about real time; an interrupt
    // ends it with its file complete.
    runProcess({"timeout", "-s", "INT", "8", "mpv", "--no-config", "--vo=null", "--ao=pcm",
                "--audio-format=s16", "--audio-samplerate=48000", "--ao-pcm-file=" + wav,
                "dvd://", "--dvd-device=" + disc});
    const std::vector<int16_t> sound = samplesOf(wav);
    ASSERT_GE(sound.size() / 2, size_t(titleSeconds() * 48000));
    // The first round but its very start (the encoder's first samples) and its padded end.
    const auto title = inspectTone(sound, 2, 48000, kFrequency, 0.02, titleSeconds() - 0.06);
    EXPECT_LT(title.longestSilence, 0.005);
    const auto inside = inspectTone(sound, 2, 48000, kFrequency, 0.1, 0.9);
    EXPECT_LE(title.worstCycle, std::max(2 * inside.worstCycle, 0.01))
        << "a cycle at " << title.worstCycleAt << " s";
}

TEST_P(Gapless, VlcPlaysEverySongWithoutASilence) {
    const std::string disc = build();
    const tavrel::testing::PlayedSound sound =
        tavrel::testing::playTitleSound(disc, 1, titleSeconds() + 0.5);
    ASSERT_EQ(sound.error, "");
    ASSERT_EQ(sound.sampleRate, 48000);
    // The first round, over both joins of its songs, but VLC's very first moments and the end
    // (VLC's round is shorter by the frames it leaves out; the title's last song is padded).
    const double end = titleSeconds() - 0.2;
    const auto heard =
        inspectTone(sound.samples, sound.channels, sound.sampleRate, kFrequency, 0.05, end);
    EXPECT_LT(heard.longestSilence, 0.005);
    for (double at = 0.05; at + 0.05 < end; at += 0.05) {
        SCOPED_TRACE(at);
        // FFmpeg's sine at its default amplitude: RMS 2048.
        EXPECT_NEAR(tavrel::testing::toneLevel(sound, at, at + 0.05), 2048, 300);
    }
}

INSTANTIATE_TEST_SUITE_P(Formats, Gapless, ::testing::Values("ac3", "mp2", "lpcm"),
                         [](const auto& info) { return std::string(info.param); });

}  // namespace
