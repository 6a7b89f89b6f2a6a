// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A song's audio converted while the multiplexer reads it: a byte source over the conversion of
// one song that converts block by block as reads reach further and keeps only the bytes the
// multiplexer may still read (mux::kMaxReadBehind behind the furthest read), so memory stays
// small whatever the song's length. A conversion that fails or is aborted throws
// ConversionStopped out of the read that needed its bytes; the multiplexer then unwinds and
// removes its half-written VOB.
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "media/audio_conversion.h"
#include "media/audio_converter.h"
#include "mux/byte_source.h"
#include "pipeline/build_types.h"

namespace tavrel::pipeline {

class ConversionStopped : public std::runtime_error {
public:
    ConversionStopped(bool aborted, const std::string& reason)
        : std::runtime_error(reason), m_aborted(aborted) {}
    bool aborted() const { return m_aborted; }

private:
    bool m_aborted;
};

class ConvertedAudioSource : public mux::ByteSource {
public:
    // Samples of the source converted so far.
    using Progress = std::function<void(int64_t sourceSamples)>;

    // nullptr, with the reason in error, when the song cannot be opened for conversion. The
    // abort flag must outlive the source.
    static std::unique_ptr<ConvertedAudioSource> open(const SongSource& song,
                                                      media::AudioOutputKind kind,
                                                      const media::AudioJoin& join,
                                                      const base::LpcmShape& lpcm,
                                                      const media::AbortFlag& abort,
                                                      Progress progress, std::string& error);

    // Converts the whole song first: the multiplexer's audio readers never ask.
    uint64_t size() const override;
    uint64_t sizeUpTo(uint64_t limit) override;
    size_t readAt(uint64_t offset, uint8_t* out, size_t count) override;
    const std::string& name() const override { return m_name; }

private:
    ConvertedAudioSource(std::string name, const media::AbortFlag& abort, Progress progress);
    // Converts until `end` bytes exist or the conversion is complete.
    void produceUntil(uint64_t end);
    void append(const uint8_t* bytes, size_t count);
    uint64_t produced() const { return m_produced; }

    std::string m_name;
    const media::AbortFlag& m_abort;
    Progress m_progress;
    std::unique_ptr<media::AudioConversion> m_conversion;
    // Output bytes [m_start, produced()) in pieces of kPieceBytes, so that what lies behind the
    // reads is let go without moving the rest.
    std::deque<std::vector<uint8_t>> m_pieces;
    uint64_t m_start = 0;
    uint64_t m_produced = 0;
    uint64_t m_furthestRead = 0;
    bool m_complete = false;
};

}  // namespace tavrel::pipeline
