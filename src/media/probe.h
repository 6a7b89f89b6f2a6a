// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Measures the play length of an audio file or of the first audio stream of a video file:
// sample count at the stream's own sample rate. Both are 0 when the file has no playable audio
// (unreadable, damaged beyond its header, or silent containers). The file's title and album tags
// come along as FFmpeg's metadata has them (ID3v1 and v2, APE, Vorbis comments, MP4 atoms, ASF
// attributes), raw text from outside. Nothing here throws.
#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace tavrel::media {

// Empty where the file has no such tag.
struct SongTags {
    std::string title;
    std::string album;
};

struct ProbeResult {
    int64_t sampleCount = 0;  // per channel, at sampleRate
    int sampleRate = 0;       // Hz
    SongTags tags;

    bool playable() const { return sampleCount > 0 && sampleRate > 0; }
    double seconds() const { return playable() ? double(sampleCount) / sampleRate : 0.0; }
};

ProbeResult probe(const std::string& path);

// The play length in seconds, or nothing when the file has no playable audio: the measure the
// audio list's import takes.
std::optional<double> playLength(const std::string& path);

// The same over a file's bytes held in memory (the fuzz target uses it).
ProbeResult probeMemory(std::span<const uint8_t> bytes);

}  // namespace tavrel::media
