// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// One song converted block by block into what the disc's audio track is made of, its bytes handed
// in file order to the caller's consumer: a ".wav" file's bytes (with both header sizes 0, since
// they are known only at the end), or an AC-3 (192 kbit/s) or MP2 (224 kbit/s) elementary stream,
// all stereo; AC-3 and MP2 at 48 kHz, the WAV in the disc's LPCM shape. The caller drives it and
// may stop between blocks. Nothing here throws.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/disc_format.h"
#include "media/audio_decoder.h"

namespace tavrel::media {

enum class AudioOutputKind { Wav, Ac3, Mp2 };

// By the name's extension (".wav", ".ac3", ".mp2"); nothing for any other.
std::optional<AudioOutputKind> audioOutputKindOf(const std::string& outputName);

// How a song converted to kind is brought to 48 kHz.
Resampling resamplingFor(AudioOutputKind kind);

// The most of DVD LPCM that a song's own sound fills: 96 kHz from 88.2 kHz up, else 48 kHz (so
// 44.1 kHz goes up to 48), 24 bits above 16; 48 kHz 16-bit for a file without audio.
base::LpcmShape lpcmShapeAllowedBy(const std::string& source);

// What an encoded song takes from the sound around it in its title (see audio_joins.h); the
// default is a song on its own.
struct AudioJoin {
    // Interleaved frames encoded ahead of the song's own: with `warmUp`, first one encoder frame
    // whose packet is dropped (it only brings the encoder to where it would stand in one encoding
    // of the title), then the samples the earlier songs carry into this song's first frame.
    std::vector<int16_t> before;
    bool warmUp = false;
    // The song's own frames encoded; -1 takes all, the last encoder frame filled up with silence
    // far enough to bring out what the encoder still holds.
    int64_t ownFrames = -1;
};

class AudioConversion {
public:
    // Takes the next bytes of the output (valid during the call only); false stops the
    // conversion as failed.
    using Consumer = std::function<bool(const uint8_t* bytes, size_t count)>;

    // nullptr, with the reason in error when given, when source has no playable audio or the
    // encoder cannot be opened. Nothing is handed to the consumer yet. A join applies to AC-3
    // and MP2 only, the LPCM shape to WAV only. With a range only that part of the source is
    // converted.
    static std::unique_ptr<AudioConversion> open(const std::string& source, AudioOutputKind kind,
                                                 Consumer consumer, std::string* error = nullptr,
                                                 AudioJoin join = {}, base::LpcmShape lpcm = {},
                                                 const std::optional<CdFrameRange>& range = {});
    ~AudioConversion();
    AudioConversion(const AudioConversion&) = delete;
    AudioConversion& operator=(const AudioConversion&) = delete;

    // Converts the next block and hands on the bytes it gave (a WAV's header comes with the
    // first); after the last block it flushes the encoder. True while there is more to do,
    // false once finished or failed. A source that gives no audio at all fails.
    bool step();

    bool finished() const { return m_finished; }
    bool failed() const { return m_failed; }
    const std::string& error() const { return m_error; }

    // Samples of the source consumed so far, at the source's rate (the probe's sampleCount is
    // the end).
    int64_t sourcePosition() const;
    // Stereo frames converted so far; a WAV's data holds 4 bytes per frame, 6 at 24 bits.
    int64_t framesConverted() const { return m_frames; }

private:
    class Encoder;

    AudioConversion(AudioOutputKind kind, std::unique_ptr<AudioDecoder> decoder,
                    std::unique_ptr<Encoder> encoder, Consumer consumer, AudioJoin join,
                    base::LpcmShape lpcm);
    bool fail(std::string reason);
    size_t readBlock(size_t wanted);
    void appendPcm(const int16_t* frames, size_t count);
    void appendWidePcm(const int32_t* frames, size_t count);

    AudioOutputKind m_kind;
    base::LpcmShape m_lpcm;
    std::unique_ptr<AudioDecoder> m_decoder;
    std::unique_ptr<Encoder> m_encoder;  // none for WAV
    Consumer m_consumer;
    AudioJoin m_join;
    std::vector<int16_t> m_block;      // decoded, interleaved
    std::vector<int32_t> m_wideBlock;  // the same for 24-bit LPCM
    std::vector<uint8_t> m_output;  // the bytes of this step
    int64_t m_frames = 0;
    bool m_started = false;
    bool m_finished = false;
    bool m_failed = false;
    std::string m_error;
};

}  // namespace tavrel::media
