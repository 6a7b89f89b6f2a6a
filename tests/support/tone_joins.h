// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Songs cut from one continuous recording, as a live album's are: a 48 kHz stereo sine cut into
// WAV files at points that are no frame boundary of any DVD audio format, and what the sound of
// such a title, as a decoder or player gives it, shows at its joins.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace tavrel::testing {

// Writes folder/s1.wav, s2.wav, ... holding songSamples[k] samples each of one sine of
// `frequency`; false (with a test failure) when ffmpeg fails.
bool writeCutTone(const std::string& folder, double frequency, const std::vector<int>& songSamples);

struct ToneStretch {
    double longestSilence = 0;  // seconds of the longest run of samples near zero
    // The largest difference between a cycle's length (from one rising zero crossing to the
    // next) and the tone's period, as a fraction of the period: a phase step or a click.
    double worstCycle = 0;
    double worstCycleAt = 0;  // seconds, where that cycle begins
};

// The stretch [from, to) seconds of the first channel of interleaved samples.
ToneStretch inspectTone(const std::vector<int16_t>& samples, int channels, int rate,
                        double frequency, double from, double to);

}  // namespace tavrel::testing
