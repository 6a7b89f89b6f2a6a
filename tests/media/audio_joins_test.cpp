// SPDX-License-Identifier: GPL-3.0-or-later
#include "media/audio_joins.h"

#include <gtest/gtest.h>

#include <numeric>
#include <vector>

#include "support/media_fixtures.h"
#include "support/temp_folder.h"

using namespace tavrel::media;

namespace {

constexpr int kFrame = 1536;  // AC-3

// A song of `frames` stereo frames whose samples count on from `first` (both channels alike),
// so that where each sample of a join comes from shows.
MeasuredSound counted(int64_t first, int64_t frames) {
    MeasuredSound sound{kFrame, frames, {}};
    for (int64_t i = std::max<int64_t>(0, frames - 2 * kFrame); i < frames; ++i)
        sound.tail.insert(sound.tail.end(), 2, int16_t((first + i) % 30000));
    return sound;
}

// The title's songs back to back, numbered as one sound.
std::vector<MeasuredSound> title(const std::vector<int64_t>& lengths) {
    std::vector<MeasuredSound> songs;
    int64_t at = 0;
    for (int64_t n : lengths) {
        songs.push_back(counted(at, n));
        at += n;
    }
    return songs;
}

}  // namespace

TEST(AudioJoins, EachSongTakesTheFrameBeforeItAndWhatTheEarlierSongsCarry) {
    struct Case {
        std::vector<int64_t> lengths;
        std::vector<int64_t> carried;  // into each song
        std::vector<int64_t> own;      // frames each song encodes of its own (-1: all, padded)
    } cases[] = {
        // 10.5 frames, then 10.25: carries of a half and three quarters of a frame.
        {{16128, 15744, 4000}, {0, 768, 1152}, {15360, 14592, -1}},
        // A song that fills its frames exactly carries nothing; the next still takes the frame
        // before it.
        {{kFrame * 3, 2000}, {0, 0}, {kFrame * 3, -1}},
        // Too short to fill a frame with what it carries: padded, and the next starts afresh.
        {{kFrame + 100, 200, 5000}, {0, 100, 0}, {kFrame, -1, -1}},
        // A short song's carry reaches back into the song before it.
        {{kFrame * 2 + 1000, kFrame - 500, 5000}, {0, 1000, 500}, {kFrame * 2, kFrame - 1000, -1}},
    };
    for (const Case& c : cases) {
        const std::vector<MeasuredSound> songs = title(c.lengths);
        int64_t start = 0;  // of the song in the title's sound
        for (size_t s = 0; s < songs.size(); ++s) {
            SCOPED_TRACE(::testing::Message() << c.lengths[0] << " song " << s);
            const bool last = s + 1 == songs.size();
            const AudioJoin join = joinSong(std::span(songs).first(s), last ? nullptr : &songs[s]);
            EXPECT_EQ(join.ownFrames, c.own[s]);
            if (c.carried[s] == 0 && (s == 0 || c.own[s - 1] < 0)) {
                EXPECT_FALSE(join.warmUp);
                EXPECT_TRUE(join.before.empty());
            } else {
                EXPECT_TRUE(join.warmUp);
                // The last frame and carry before the song, sample for sample, silence before
                // the title.
                ASSERT_EQ(join.before.size(), size_t(kFrame + c.carried[s]) * 2);
                for (int64_t i = 0; i < kFrame + c.carried[s]; ++i) {
                    const int64_t at = start - kFrame - c.carried[s] + i;
                    ASSERT_EQ(join.before[size_t(2 * i)], at < 0 ? 0 : int16_t(at % 30000)) << i;
                }
            }
            start += c.lengths[s];
        }
    }
}

TEST(AudioJoins, LpcmNeedsNoJoins) {
    EXPECT_EQ(encoderFrameSamples(AudioOutputKind::Wav), 0);
    const MeasuredSound lpcm{0, 12345, {}};
    const AudioJoin join = joinSong(std::vector{lpcm}, &lpcm);
    EXPECT_TRUE(join.before.empty());
    EXPECT_EQ(join.ownFrames, -1);
}

TEST(AudioJoins, TheMeasureIsTheSoundTheConversionDecodes) {
    tavrel::testing::TempFolder dir;
    const std::string song = dir.file("song.wav");
    ASSERT_TRUE(tavrel::testing::makeTone(
        song, {.seconds = 0.5, .sampleRate = 48000, .codecArguments = ""}));
    std::string error;
    const std::optional<MeasuredSound> sound =
        measureSound(song, AudioOutputKind::Mp2, nullptr, &error);
    ASSERT_TRUE(sound) << error;
    EXPECT_EQ(sound->frameSamples, 1152);
    EXPECT_EQ(sound->frames, 24000);
    EXPECT_EQ(sound->tail.size(), size_t(2 * 1152 * 2));
    EXPECT_FALSE(measureSound(dir.file("none.wav"), AudioOutputKind::Mp2, nullptr, &error));
    EXPECT_NE(error, "");
    tavrel::media::AbortFlag aborted;
    aborted.abort();
    std::string abortError("left from before");
    EXPECT_FALSE(measureSound(song, AudioOutputKind::Ac3, &aborted, &abortError));
    EXPECT_EQ(abortError, "");
}
