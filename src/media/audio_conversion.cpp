// SPDX-License-Identifier: GPL-3.0-or-later
#include "media/audio_conversion.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
}

#include <algorithm>
#include <bit>
#include <cstring>

#include "base/byte_order.h"
#include "base/wav_header.h"
#include "media/audio_decoder.h"
#include "media/media_input.h"

namespace tavrel::media {
namespace {

// Turns one song into output bytes, a block at a time. Each step() clears m_output, pulls up to
// 8192 stereo frames from the decoder, packs them as little-endian PCM or passes them to the
// Encoder, and hands the gathered bytes to the consumer. The Encoder collects samples into frames
// of the codec's size and appends the packets to the same buffer. m_frames counts the song's own
// frames across steps and decides the end of a join, the WAV size limit and whether there was any
// audio. Once finished or failed, further steps do nothing.
constexpr size_t kBlockFrames = 8192;
constexpr size_t kBytesPerFrame = kOutputChannels * sizeof(int16_t);
// 24-bit samples are held as int32_t but written as 3 bytes, so a stereo frame takes 6.
constexpr size_t kWideBytesPerFrame = kOutputChannels * 3;

}  // namespace

base::LpcmShape lpcmShapeAllowedBy(const std::string& source) {
    base::LpcmShape shape;
    const std::unique_ptr<detail::MediaInput> input = detail::MediaInput::openFile(source, nullptr);
    if (!input) return shape;
    const AVCodecParameters* par = input->format()->streams[input->streamIndex()]->codecpar;
    // Lossy codecs have no bit depth of their own: what they decode to is no more than 16 bits
    // of the recording.
    const int bits =
        std::max(par->bits_per_raw_sample, av_get_exact_bits_per_sample(par->codec_id));
    // Rate and bits are judged apart: a 44.1 kHz source with 24 bits gets 24 bits at the default
    // rate, an 88.2 kHz one with 16 bits gets 96000 at the default depth.
    if (par->sample_rate >= 88200) shape.rate = 96000;
    if (bits > 16) shape.bits = 24;
    return shape;
}

Resampling resamplingFor(AudioOutputKind kind) {
    return kind == AudioOutputKind::Wav ? Resampling::Transparent : Resampling::Standard;
}

// Compares the last four characters exactly, so "A.WAV" gives nothing. A shorter name yields an
// empty extension, which matches none.
std::optional<AudioOutputKind> audioOutputKindOf(const std::string& outputName) {
    const std::string extension =
        outputName.size() >= 4 ? outputName.substr(outputName.size() - 4) : "";
    if (extension == ".wav") return AudioOutputKind::Wav;
    if (extension == ".ac3") return AudioOutputKind::Ac3;
    if (extension == ".mp2") return AudioOutputKind::Mp2;
    return std::nullopt;
}

// An elementary stream is the encoder's packets back to back.
class AudioConversion::Encoder {
public:
    // Has to succeed before encode() or finish(), which rely on the frame size and the frame
    // buffer set up here.
    bool open(AVCodecID codecId, const char* encoderName, int64_t bitRate) {
        // The name picks one particular encoder; the codec id is the fallback when the library has
        // none of that name.
        const AVCodec* codec = avcodec_find_encoder_by_name(encoderName);
        if (!codec) codec = avcodec_find_encoder(codecId);
        m_encoder.reset(codec ? avcodec_alloc_context3(codec) : nullptr);
        m_packet = detail::makePacket();
        m_frame = detail::makeFrame();
        if (!m_encoder || !m_packet || !m_frame) {
            m_error = "no encoder for the output";
            return false;
        }
        m_encoder->sample_rate = kOutputRate;
        m_encoder->bit_rate = bitRate;
        m_encoder->ch_layout = AV_CHANNEL_LAYOUT_STEREO;
        m_encoder->sample_fmt = pickFormat(codec);
        // One tick per sample, so the pts that encodeHeld() counts in samples needs no conversion.
        m_encoder->time_base = AVRational{1, kOutputRate};
        int rc = avcodec_open2(m_encoder.get(), codec, nullptr);
        if (rc < 0) {
            m_error = "cannot open the encoder: " + detail::ffmpegError(rc);
            return false;
        }
        // Frame size and padding are read after avcodec_open2 because the encoder sets them while
        // opening. One that states no frame size is fed 1152 samples at a time.
        m_frameSize = m_encoder->frame_size > 0 ? size_t(m_encoder->frame_size) : 1152;
        m_delay = std::max(m_encoder->initial_padding, 0);
        m_frame->nb_samples = int(m_frameSize);
        m_frame->format = m_encoder->sample_fmt;
        av_channel_layout_copy(&m_frame->ch_layout, &m_encoder->ch_layout);
        m_frame->sample_rate = kOutputRate;
        if (av_frame_get_buffer(m_frame.get(), 0) < 0) {
            m_error = "out of memory";
            return false;
        }
        return true;
    }

    // Appends the packets of count interleaved stereo frames to output.
    bool encode(const int16_t* frames, size_t count, std::vector<uint8_t>& output) {
        m_output = &output;
        while (count > 0) {
            // Takes only what still fits into the current encoder frame. With a frame of 1536 and
            // 1000 held, a count of 2000 is taken as 536, which completes a frame, then 1464,
            // which stays held.
            const size_t n = std::min(count, m_frameSize - m_held.size() / kOutputChannels);
            m_held.insert(m_held.end(), frames, frames + n * kOutputChannels);
            frames += n * kOutputChannels;
            count -= n;
            // Sending as soon as the frame is full leaves room for the next turn; otherwise n
            // would be 0 and the loop would not end.
            if (m_held.size() == m_frameSize * kOutputChannels && !encodeHeld()) return false;
        }
        return true;
    }

    // The next frame only brings the encoder up to speed: its packet is dropped and its samples
    // are not counted as sound.
    void warmUp() {
        // The drop counts packets coming out, so this belongs ahead of the first encode().
        // m_uncounted takes the same frame out of the sum in finish().
        m_dropped = 1;
        m_uncounted = int64_t(m_frameSize);
    }

    // Appends the packets of what is held and what the encoder still keeps. The encoders take
    // whole frames only: the last one is filled up with silence, with `untilHeard` far enough
    // for a decoder to give every sample fed (decoders lag by the encoder's delay).
    bool finish(std::vector<uint8_t>& output, bool untilHeard) {
        m_output = &output;
        const int64_t frame = int64_t(m_frameSize);
        // m_pts covers the frames already sent, m_held the rest; the warm-up frame is taken off.
        const int64_t fed = m_pts + int64_t(m_held.size() / kOutputChannels) - m_uncounted;
        // Fills up to the next frame boundary: with a frame of 1536 and 4000 fed, 4000 % 1536 is
        // 928, so 608 silent samples follow. An exact multiple needs none.
        int64_t silence = (frame - fed % frame) % frame;
        // Rounds the samples fed plus the delay up to whole frames. With 4500 fed, a delay of 256
        // and a frame of 1536 that is 4 frames or 6144 samples, so 1644 of silence: more than one
        // frame, which is why the loop below feeds it in portions.
        if (untilHeard) silence = (fed + m_delay + frame - 1) / frame * frame - fed;
        const std::vector<int16_t> zeros(m_frameSize * kOutputChannels, 0);
        for (; silence > 0; silence -= std::min(silence, frame))
            if (!encode(zeros.data(), size_t(std::min(silence, frame)), output)) return false;
        // A null frame tells the encoder to drain, and send() collects what comes out. m_held is
        // empty by now because the silence ended on a frame boundary. No frame can be sent
        // afterwards.
        return send(nullptr);
    }

    const std::string& error() const { return m_error; }

private:
    // Tries the 16-bit formats first, as they take the input without scaling. When none of the
    // preferred ones is offered, the codec's first format is returned, which encodeHeld() then
    // refuses with an error.
    static AVSampleFormat pickFormat(const AVCodec* codec) {
        static const AVSampleFormat kPreferred[] = {AV_SAMPLE_FMT_S16,  AV_SAMPLE_FMT_S16P,
                                                    AV_SAMPLE_FMT_FLTP, AV_SAMPLE_FMT_FLT,
                                                    AV_SAMPLE_FMT_S32P, AV_SAMPLE_FMT_S32};
        if (!codec->sample_fmts) return AV_SAMPLE_FMT_S16;
        for (AVSampleFormat wanted : kPreferred)
            for (const AVSampleFormat* f = codec->sample_fmts; *f != AV_SAMPLE_FMT_NONE; ++f)
                if (*f == wanted) return wanted;
        return codec->sample_fmts[0];
    }

    // Converts one full frame into the encoder's sample layout and sends it. The caller must have
    // filled m_held, since the length read comes from m_frameSize and not from the vector.
    bool encodeHeld() {
        // The encoder may still hold a reference to the previous frame's buffer.
        if (av_frame_make_writable(m_frame.get()) < 0) {
            m_error = "out of memory";
            return false;
        }
        const int16_t* in = m_held.data();
        const size_t n = m_frameSize;
        switch (m_frame->format) {
            case AV_SAMPLE_FMT_S16:
                std::copy(in, in + n * 2, reinterpret_cast<int16_t*>(m_frame->data[0]));
                break;
            // Planar formats keep each channel in a buffer of its own: channel c is every second
            // input sample, starting at index c.
            case AV_SAMPLE_FMT_S16P:
                for (int c = 0; c < 2; ++c) {
                    auto* out = reinterpret_cast<int16_t*>(m_frame->extended_data[c]);
                    for (size_t i = 0; i < n; ++i) out[i] = in[2 * i + c];
                }
                break;
            case AV_SAMPLE_FMT_FLTP:
                for (int c = 0; c < 2; ++c) {
                    auto* out = reinterpret_cast<float*>(m_frame->extended_data[c]);
                    // Scales to the range from -1.0 to just under 1.0: -32768 becomes -1.0 and
                    // 16384 becomes 0.5.
                    for (size_t i = 0; i < n; ++i) out[i] = float(in[2 * i + c]) * (1.0f / 32768);
                }
                break;
            case AV_SAMPLE_FMT_FLT: {
                auto* out = reinterpret_cast<float*>(m_frame->data[0]);
                for (size_t i = 0; i < 2 * n; ++i) out[i] = float(in[i]) * (1.0f / 32768);
                break;
            }
            case AV_SAMPLE_FMT_S32P:
                for (int c = 0; c < 2; ++c) {
                    auto* out = reinterpret_cast<int32_t*>(m_frame->extended_data[c]);
                    // Moves the 16 bits into the upper half: 32767 becomes 2147418112, and -32768
                    // becomes -2147483648, exactly the lower end of int32_t.
                    for (size_t i = 0; i < n; ++i) out[i] = int32_t(in[2 * i + c]) * 65536;
                }
                break;
            case AV_SAMPLE_FMT_S32: {
                auto* out = reinterpret_cast<int32_t*>(m_frame->data[0]);
                for (size_t i = 0; i < 2 * n; ++i) out[i] = int32_t(in[i]) * 65536;
                break;
            }
            default:
                m_error = "the encoder wants an unsupported sample format";
                return false;
        }
        m_held.clear();
        // Warm-up and closing silence advance the pts too, so it runs without gaps and stays a
        // multiple of the frame size.
        m_frame->pts = m_pts;
        m_pts += int64_t(n);
        return send(m_frame.get());
    }

    // Passes on one frame, or null for the end, then takes every packet that is ready. Emptying
    // the encoder each time leaves it able to accept the next frame.
    bool send(const AVFrame* frame) {
        int rc = avcodec_send_frame(m_encoder.get(), frame);
        if (rc < 0) {
            m_error = "the encoder failed: " + detail::ffmpegError(rc);
            return false;
        }
        for (;;) {
            rc = avcodec_receive_packet(m_encoder.get(), m_packet.get());
            // EAGAIN means the encoder wants more input, EOF that draining is complete; both are a
            // normal end.
            if (rc == AVERROR(EAGAIN) || rc == AVERROR_EOF) return true;
            if (rc < 0) {
                m_error = "the encoder failed: " + detail::ffmpegError(rc);
                return false;
            }
            if (m_dropped > 0)
                --m_dropped;
            else
                m_output->insert(m_output->end(), m_packet->data, m_packet->data + m_packet->size);
            av_packet_unref(m_packet.get());
        }
    }

    detail::CodecPtr m_encoder;
    detail::PacketPtr m_packet;
    detail::FramePtr m_frame;
    // Samples per channel in one encoder frame; 0 until open() has succeeded.
    size_t m_frameSize = 0;
    std::vector<int16_t> m_held;  // interleaved, less than one encoder frame
    int64_t m_pts = 0;
    int64_t m_delay = 0;      // samples a decoder's output lags behind the input
    int m_dropped = 0;        // packets still to drop
    int64_t m_uncounted = 0;  // samples fed that are no sound of the song
    // Not owned: encode() and finish() point it at the caller's vector, and send() appends there.
    std::vector<uint8_t>* m_output = nullptr;
    std::string m_error;
};

// Only one of the two block buffers gets room, chosen by the same 24-bit test that readBlock()
// uses.
AudioConversion::AudioConversion(AudioOutputKind kind, std::unique_ptr<AudioDecoder> decoder,
                                 std::unique_ptr<Encoder> encoder, Consumer consumer,
                                 AudioJoin join, base::LpcmShape lpcm)
    : m_kind(kind),
      m_lpcm(lpcm),
      m_decoder(std::move(decoder)),
      m_encoder(std::move(encoder)),
      m_consumer(std::move(consumer)),
      m_join(std::move(join)),
      m_block(lpcm.bits == 24 ? 0 : kBlockFrames * kOutputChannels),
      m_wideBlock(lpcm.bits == 24 ? kBlockFrames * kOutputChannels : 0) {}

// Defined where Encoder is a complete type, which the unique_ptr needs in order to delete it.
AudioConversion::~AudioConversion() = default;

std::unique_ptr<AudioConversion> AudioConversion::open(const std::string& source,
                                                       AudioOutputKind kind, Consumer consumer,
                                                       std::string* error, AudioJoin join,
                                                       base::LpcmShape lpcm,
                                                       const std::optional<CdFrameRange>& range) {
    // Without this reset a 24-bit shape would make the decoder fill m_wideBlock, while step()
    // gives the encoder the samples in m_block.
    if (kind != AudioOutputKind::Wav) lpcm = {};
    std::string reason;
    std::unique_ptr<AudioDecoder> decoder = AudioDecoder::open(
        source, &reason, resamplingFor(kind), DecodedShape{lpcm.rate, lpcm.bits == 24});
    // Has to precede the first read, since samples already converted are not taken back.
    if (decoder && range) decoder->limitToCdFrames(*range);
    std::unique_ptr<Encoder> encoder;
    if (decoder && kind != AudioOutputKind::Wav) {
        encoder = std::make_unique<Encoder>();
        const bool ac3 = kind == AudioOutputKind::Ac3;
        if (!encoder->open(ac3 ? AV_CODEC_ID_AC3 : AV_CODEC_ID_MP2, ac3 ? "ac3" : "mp2",
                           ac3 ? 192000 : 224000)) {
            // Dropping the decoder as well lets the one check below report either failure.
            reason = encoder->error();
            decoder.reset();
        }
    }
    if (!decoder) {
        if (error) *error = reason;
        return nullptr;
    }
    return std::unique_ptr<AudioConversion>(
        new AudioConversion(kind, std::move(decoder), std::move(encoder), std::move(consumer),
                            kind == AudioOutputKind::Wav ? AudioJoin{} : std::move(join), lpcm));
}

// The order is header or join, one block of sound, then the consumer. The end shows only in a step
// that reads nothing, so a song of 5000 frames takes two steps.
bool AudioConversion::step() {
    if (m_finished || m_failed) return false;
    m_output.clear();
    if (!m_started && m_kind == AudioOutputKind::Wav) {
        // Both sizes 0, the RIFF one too: readers of a stream take that as "up to the end".
        auto header = base::wavHeader(m_lpcm.rate, 0, m_lpcm.bits);
        std::fill_n(header.begin() + 4, 4, 0);
        m_output.assign(header.begin(), header.end());
    }
    // The join's samples go in ahead of the first block and are not counted in m_frames. warmUp()
    // comes before them so that the packet dropped is the first one out.
    if (!m_started && m_encoder) {
        if (m_join.warmUp) m_encoder->warmUp();
        if (!m_encoder->encode(m_join.before.data(), m_join.before.size() / kOutputChannels,
                               m_output))
            return fail(m_encoder->error());
    }
    m_started = true;
    size_t wanted = kBlockFrames;
    // With ownFrames at 10000 the steps want 8192, then 1808, then 0, which ends the song without
    // asking the decoder again.
    if (m_join.ownFrames >= 0)
        wanted = size_t(std::min(m_join.ownFrames - m_frames, int64_t(kBlockFrames)));
    const size_t n = wanted > 0 ? readBlock(wanted) : 0;
    if (n > 0) {
        if (m_encoder) {
            if (!m_encoder->encode(m_block.data(), n, m_output)) return fail(m_encoder->error());
        } else {
            const bool wide = m_lpcm.bits == 24;
            // Tested on the total including this block and before it is appended, because a WAV
            // header stores its sizes in 32 bits.
            if (uint64_t(m_frames + int64_t(n)) * (wide ? kWideBytesPerFrame : kBytesPerFrame) >
                base::kMaxWavDataSize)
                return fail("the WAV file would exceed 4 GiB");
            if (wide)
                appendWidePcm(m_wideBlock.data(), n);
            else
                appendPcm(m_block.data(), n);
        }
        m_frames += int64_t(n);
    } else {
        // Returns ahead of the consumer call, so a source without audio does not even hand on the
        // WAV header gathered above.
        if (m_frames == 0) return fail("no audio could be decoded");
        // Only a song that takes all its frames gets silence for the encoder's delay; with
        // ownFrames set the last frame is merely filled up.
        if (m_encoder && !m_encoder->finish(m_output, m_join.ownFrames < 0))
            return fail(m_encoder->error());
        m_finished = true;
    }
    // A step may give no bytes, for instance when the samples fill only part of an encoder frame;
    // the consumer is then not called.
    if (!m_output.empty() && !m_consumer(m_output.data(), m_output.size()))
        return fail("the output took no more bytes");
    return !m_finished;
}

int64_t AudioConversion::sourcePosition() const { return m_decoder->sourcePosition(); }

// Returns false so that step() can record the reason and leave in one statement.
bool AudioConversion::fail(std::string reason) {
    m_failed = true;
    m_error = std::move(reason);
    return false;
}

// The overload has to match the width the decoder was opened with; the other one returns 0, which
// step() would take for the end of the song.
size_t AudioConversion::readBlock(size_t wanted) {
    if (m_lpcm.bits == 24) return m_decoder->read(m_wideBlock.data(), wanted);
    return m_decoder->read(m_block.data(), wanted);
}

void AudioConversion::appendWidePcm(const int32_t* frames, size_t count) {
    const size_t used = m_output.size();
    m_output.resize(used + count * kWideBytesPerFrame);
    uint8_t* out = m_output.data() + used;
    for (size_t i = 0; i < count * kOutputChannels; ++i, out += 3) {
        // Rounded to 24 bits; a 24-bit source has nothing below them.
        const int64_t rounded = std::min<int64_t>((int64_t(frames[i]) + 128) >> 8, 0x7FFFFF);
        // The cap above is for inputs near the top: 0x7FFFFFFF would round to 0x800000, which
        // reads as the most negative 24-bit value. The cast wraps negative numbers, so the low
        // three bytes are their two's complement: -1 gives FF FF FF.
        const auto sample = uint32_t(rounded);
        out[0] = uint8_t(sample);
        out[1] = uint8_t(sample >> 8);
        out[2] = uint8_t(sample >> 16);
    }
}

void AudioConversion::appendPcm(const int16_t* frames, size_t count) {
    const size_t used = m_output.size();
    m_output.resize(used + count * kBytesPerFrame);
    uint8_t* out = m_output.data() + used;
    // On a little-endian machine the samples already lie in the WAV's byte order and are copied as
    // they are.
    if constexpr (std::endian::native == std::endian::little) {
        std::memcpy(out, frames, count * kBytesPerFrame);
    } else {
        for (size_t i = 0; i < count * kOutputChannels; ++i)
            base::writeLe16(out + 2 * i, uint16_t(frames[i]));
    }
}

}  // namespace tavrel::media
