// SPDX-License-Identifier: GPL-3.0-or-later
// A disc of 96 kHz 24-bit LPCM (a 96 kHz 24-bit FLAC built with --lpcm source) played by mpv and
// VLC: both play it at 96 kHz and hear the song's tone at its pitch and level.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "support/process.h"
#include "support/temp_folder.h"
#include "support/vlc_player.h"

namespace {

using tavrel::testing::PlayedSound;
using tavrel::testing::runProcess;

constexpr double kSeconds = 2.0;
constexpr double kFrequency = 1000;
constexpr double kLevel = 0.25 / M_SQRT2 * 32768;  // RMS of the tone, full scale 32768

class HiResLpcm : public ::testing::Test {
protected:
    void SetUp() override { setenv("TAVREL_CONFIG_DIR", m_work.file("config").c_str(), 1); }

    std::string build() {
        const std::string flac = m_work.file("deep.flac");
        const tavrel::testing::ProcessResult made =
            runProcess({"ffmpeg", "-v", "error", "-f", "lavfi", "-i",
                        "aevalsrc=0.25*sin(2*PI*1000*t):s=96000:d=2:c=stereo", "-c:a", "flac",
                        "-sample_fmt", "s32", "-bits_per_raw_sample", "24", flac});
        EXPECT_EQ(made.exitStatus, 0) << made.errors;
        const std::string disc = m_work.file("disc/");
        const tavrel::testing::ProcessResult built =
            runProcess({TAVREL_CLI_PATH, "build", "--output", disc, "--temp", m_work.file("tmp/"),
                        "--lpcm", "source", flac});
        EXPECT_EQ(built.exitStatus, 0) << built.errors;
        return disc;
    }

    // The first channel holds the tone over [from, to) seconds.
    static void expectTone(const PlayedSound& sound, double from, double to) {
        for (double at = from; at + 0.1 <= to; at += 0.1) {
            SCOPED_TRACE(at);
            EXPECT_NEAR(tavrel::testing::toneFrequency(sound, at, at + 0.1), kFrequency, 20);
            EXPECT_NEAR(tavrel::testing::toneLevel(sound, at, at + 0.1), kLevel, kLevel * 0.05);
        }
    }

    tavrel::testing::TempFolder m_work;
};

TEST_F(HiResLpcm, MpvPlaysItAt96kHz) {
    const std::string disc = build();
    const std::string wav = m_work.file("mpv.wav");
    // mpv plays the title over and over in about real time; an interrupt ends it with its file
    // complete. It plays at the stream's own rate.
    runProcess({"timeout", "-s", "INT", "5", "mpv", "--no-config", "--vo=null", "--ao=pcm",
                "--audio-format=s16", "--ao-pcm-file=" + wav, "dvd://", "--dvd-device=" + disc});
    const tavrel::testing::ProcessResult rate = runProcess(
        {"ffprobe", "-v", "error", "-show_entries", "stream=sample_rate", "-of", "csv=p=0", wav});
    EXPECT_EQ(rate.output.substr(0, 5), "96000");
    const tavrel::testing::ProcessResult pcm =
        runProcess({"ffmpeg", "-v", "error", "-i", wav, "-f", "s16le", "-ac", "2", "-"});
    PlayedSound sound;
    sound.sampleRate = 96000;
    sound.channels = 2;
    sound.samples.resize(pcm.output.size() / 2);
    for (size_t i = 0; i < sound.samples.size(); ++i)
        sound.samples[i] = static_cast<int16_t>(static_cast<uint8_t>(pcm.output[2 * i]) |
                                                static_cast<uint8_t>(pcm.output[2 * i + 1]) << 8);
    ASSERT_GE(sound.samples.size() / 2, size_t(kSeconds * 96000));
    expectTone(sound, 0.1, kSeconds - 0.1);
}

TEST_F(HiResLpcm, VlcPlaysItAt96kHz) {
    const std::string disc = build();
    const PlayedSound sound = tavrel::testing::playTitleSound(disc, 1, kSeconds + 0.5);
    ASSERT_EQ(sound.error, "");
    EXPECT_EQ(sound.sampleRate, 96000);
    ASSERT_GE(sound.samples.size() / std::max(sound.channels, 1),
              size_t(kSeconds * sound.sampleRate * 0.9));
    // VLC's very first moments aside.
    expectTone(sound, 0.3, kSeconds - 0.2);
}

}  // namespace
