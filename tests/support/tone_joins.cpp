// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/tone_joins.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>

#include "support/process.h"

namespace tavrel::testing {

// Makes songs that join without a gap and measures how well a decoded title kept those joins. One
// long sine is rendered once and cut at sample positions, so the phase runs on from each song to
// the next. The inspection then looks for the two marks of a bad join: a run of near silence, and
// a cycle that is longer or shorter than the tone's period.
bool writeCutTone(const std::string& folder, double frequency,
                  const std::vector<int>& songSamples) {
    std::filesystem::create_directories(folder);
    long total = 0;
    for (int n : songSamples) total += n;
    const std::string whole = folder + "/whole.wav.tmp";
    // The extra second keeps the last cut inside the recording: songs of 48000 and 72000 samples
    // need 2.5 s and get 3.5 s.
    const std::string sine = "sine=frequency=" + std::to_string(frequency) +
                             ":sample_rate=48000:duration=" + std::to_string(total / 48000.0 + 1);
    if (runProcess({"ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i", sine, "-ac", "2", "-c:a",
                    "pcm_s16le", "-f", "wav", whole})
            .exitStatus != 0) {
        ADD_FAILURE() << "ffmpeg could not make the tone";
        return false;
    }
    long start = 0;
    for (size_t s = 0; s < songSamples.size(); ++s) {
        const long end = start + songSamples[s];
        // end_sample is the first sample left out, so the next song can start at the same number
        // with nothing lost or doubled.
        const std::string trim =
            "atrim=start_sample=" + std::to_string(start) + ":end_sample=" + std::to_string(end);
        if (runProcess({"ffmpeg", "-v", "error", "-y", "-i", whole, "-af", trim, "-c:a",
                        "pcm_s16le", folder + "/s" + std::to_string(s + 1) + ".wav"})
                .exitStatus != 0) {
            ADD_FAILURE() << "ffmpeg could not cut song " << s + 1;
            return false;
        }
        start = end;
    }
    std::filesystem::remove(whole);
    return true;
}

ToneStretch inspectTone(const std::vector<int16_t>& samples, int channels, int rate,
                        double frequency, double from, double to) {
    ToneStretch found;
    const size_t frames = channels > 0 ? samples.size() / size_t(channels) : 0;
    // Both ends are clipped to the sound, so a stretch past its end is empty and all results stay
    // 0.
    const size_t begin = std::min(frames, size_t(std::max(from, 0.0) * rate));
    const size_t end = std::min(frames, size_t(std::max(to, 0.0) * rate));
    auto at = [&](size_t i) { return double(samples[i * size_t(channels)]); };
    // Near zero: below a fiftieth of the tone's peak, which a sine passes within a sample.
    double peak = 0;
    for (size_t i = begin; i < end; ++i) peak = std::max(peak, std::abs(at(i)));
    const double quiet = peak / 50;
    size_t run = 0;
    for (size_t i = begin; i < end; ++i) {
        // One sample at or above the threshold ends the run; 480 quiet frames in a row at 48000 Hz
        // count as 0.01 s.
        run = std::abs(at(i)) < quiet ? run + 1 : 0;
        found.longestSilence = std::max(found.longestSilence, double(run) / rate);
    }
    const double period = rate / frequency;
    // Negative means no rising crossing has been seen yet, so the first one just starts a cycle.
    double previous = -1;
    for (size_t i = begin + 1; i < end; ++i) {
        if (!(at(i - 1) < 0 && at(i) >= 0)) continue;
        // A straight line between the two samples places the crossing more finely than whole
        // samples would: -100 at frame 9 and 300 at frame 10 give 9 + 100 / 400 = 9.25.
        const double crossing = double(i - 1) + -at(i - 1) / (at(i) - at(i - 1));
        if (previous >= 0) {
            // With a period of 100 frames, crossings 110 frames apart give 0.1, and so do
            // crossings 90 apart.
            const double off = std::abs((crossing - previous) / period - 1);
            if (off > found.worstCycle) {
                found.worstCycle = off;
                found.worstCycleAt = previous / rate;
            }
        }
        previous = crossing;
    }
    return found;
}

}  // namespace tavrel::testing
