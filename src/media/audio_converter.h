// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Converts one song into what the disc's audio track is made of, chosen by the output's
// extension: ".wav" (PCM 48 kHz, stereo, 16-bit, 44-byte header), ".ac3" (AC-3 elementary stream,
// 48 kHz stereo, 192 kbit/s) or ".mp2" (MPEG-1 Layer II elementary stream, 48 kHz stereo,
// 224 kbit/s), written as AudioConversion streams it (the WAV header completed at the end).
// Progress counts samples of the source. Nothing here throws.
#include <atomic>
#include <cstdint>
#include <functional>
#include <string>

namespace tavrel::media {

// Set by the cancel path, also from inside the progress callback; the conversion stops at its
// next block.
class AbortFlag {
public:
    void abort() { m_aborted.store(true); }
    void reset() { m_aborted.store(false); }
    bool aborted() const { return m_aborted.load(); }

private:
    std::atomic<bool> m_aborted{false};
};

// Samples of the source decoded so far (the probe's sampleCount is the end).
using ConvertProgress = std::function<void(int64_t sourceSamples)>;

enum class ConvertStatus { Done, Aborted, Failed };

struct ConvertResult {
    ConvertStatus status = ConvertStatus::Failed;
    int64_t framesWritten = 0;  // 48 kHz stereo frames handed to the output
    std::string error;          // why it failed
};

// A failure logs one "WARN: " line naming the source and the reason and leaves no output file;
// an aborted conversion leaves none either. A damaged source converts as far as it decodes.
ConvertResult convertAudio(const std::string& source, const std::string& output,
                           const ConvertProgress& progress = {}, const AbortFlag* abort = nullptr);

}  // namespace tavrel::media
