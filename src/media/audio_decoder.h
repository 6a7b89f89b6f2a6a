// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The one audio decoder that conversion and preview playback share: the first audio stream of a
// file as stereo frames (mono duplicated, more channels mixed down), 48 kHz 16-bit unless the
// caller asks for another shape. Positions count samples per channel. Nothing here throws; damaged
// packets are skipped and a stream that can no longer be read ends there.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>

namespace tavrel::media {

namespace detail {
class MediaInput;
}

inline constexpr int kOutputRate = 48000;
inline constexpr int kOutputChannels = 2;

// How another sample rate is brought to 48 kHz. Transparent (soxr) keeps everything above 19 kHz
// and every image below 16-bit resolution, for sound that stays uncompressed; Standard
// (libswresample's own filter, as the ffmpeg command line resamples) costs half the CPU and is
// enough ahead of an AC-3 or MPEG audio encoder, whose band ends below where the two differ.
enum class Resampling { Transparent, Standard };

// The frames a decoder hands out: at `rate`, 16-bit into int16_t, or with `wide` 32-bit into
// int32_t, which keeps a 24-bit source's samples exactly (in the top 24 bits).
struct DecodedShape {
    int rate = kOutputRate;
    bool wide = false;
};

// A part of a source in CD frames of 1/75 s from its start (a CUE sheet's track), end excluded.
inline constexpr int kCdFramesPerSecond = 75;
struct CdFrameRange {
    int64_t first = 0;
    int64_t end = 0;
};

class AudioDecoder {
public:
    // nullptr, with a reason in error when given, when path has no playable audio.
    static std::unique_ptr<AudioDecoder> open(const std::string& path, std::string* error = nullptr,
                                              Resampling resampling = Resampling::Transparent,
                                              DecodedShape shape = {});
    // The same over a file's bytes, which the caller keeps alive meanwhile (the fuzz target).
    static std::unique_ptr<AudioDecoder> openMemory(std::span<const uint8_t> bytes,
                                                    std::string* error = nullptr);
    ~AudioDecoder();
    AudioDecoder(const AudioDecoder&) = delete;
    AudioDecoder& operator=(const AudioDecoder&) = delete;

    // Delivers only the source's samples first to end (at its own rate), exact to the sample:
    // what comes before is decoded and dropped, since seeking is exact in few formats. Called
    // before the first read.
    void limitToSourceRange(int64_t first, int64_t end);
    // The same in CD frames: exact at every rate that is a multiple of 75 (44.1, 48, 96 kHz),
    // else cut at the sample before.
    void limitToCdFrames(const CdFrameRange& range);

    // Fills up to maxFrames stereo frames (2 values each, interleaved left/right) and returns how
    // many it wrote; fewer only at the end of the stream, 0 once everything has been delivered.
    // A decoder opened wide reads into int32_t only, any other into int16_t only.
    size_t read(int16_t* buffer, size_t maxFrames);
    size_t read(int32_t* buffer, size_t maxFrames);

    // Samples of the source consumed so far, at the source's own rate.
    int64_t sourcePosition() const;
    int sourceSampleRate() const;
    // Packets the decoder refused (skipped); a damaged file still plays as far as it can.
    int64_t damagedPackets() const;

private:
    struct Impl;
    explicit AudioDecoder(std::unique_ptr<Impl> impl);
    static std::unique_ptr<AudioDecoder> start(std::unique_ptr<detail::MediaInput> input,
                                               std::string reason, std::string* error,
                                               Resampling resampling, DecodedShape shape);
    size_t readFrames(uint8_t* buffer, size_t maxFrames);
    std::unique_ptr<Impl> m_impl;
};

}  // namespace tavrel::media
