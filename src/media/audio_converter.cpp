#include "media/audio_converter.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/channel_layout.h>
}

#include <cstdio>
#include <filesystem>
#include <memory>
#include <vector>

#include "base/file.h"
#include "base/log.h"
#include "media/audio_decoder.h"
#include "media/media_input.h"
#include "media/wav_writer.h"

namespace tavrel::media {
namespace {

constexpr size_t kBlockFrames = 8192;

// Where converted 48 kHz stereo blocks go.
class Sink {
public:
    virtual ~Sink() = default;
    virtual bool write(const int16_t* frames, size_t count) = 0;
    virtual bool finish() = 0;
    const std::string& error() const { return m_error; }

protected:
    std::string m_error;
};

class WavSink : public Sink {
public:
    bool open(const std::string& path) {
        return m_writer.createWavFile(path, kOutputRate, &m_error);
    }
    bool write(const int16_t* frames, size_t count) override {
        if (m_writer.writeWavSamples(frames, count * kOutputChannels)) return true;
        m_error = m_writer.lastError();
        return false;
    }
    bool finish() override { return m_writer.finishWavFile(&m_error); }

private:
    WavWriter m_writer;
};

// An elementary stream is the encoder's packets back to back.
class EncoderSink : public Sink {
public:
    bool open(const std::string& path, AVCodecID codecId, const char* encoderName,
              int64_t bitRate) {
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
        m_encoder->time_base = AVRational{1, kOutputRate};
        int rc = avcodec_open2(m_encoder.get(), codec, nullptr);
        if (rc < 0) {
            m_error = "cannot open the encoder: " + detail::ffmpegError(rc);
            return false;
        }
        m_frameSize = m_encoder->frame_size > 0 ? size_t(m_encoder->frame_size) : 1152;
        m_frame->nb_samples = int(m_frameSize);
        m_frame->format = m_encoder->sample_fmt;
        av_channel_layout_copy(&m_frame->ch_layout, &m_encoder->ch_layout);
        m_frame->sample_rate = kOutputRate;
        if (av_frame_get_buffer(m_frame.get(), 0) < 0) {
            m_error = "out of memory";
            return false;
        }
        m_file = base::File::create(path);
        if (!m_file) {
            m_error = m_file.error();
            return false;
        }
        return true;
    }

    bool write(const int16_t* frames, size_t count) override {
        while (count > 0) {
            const size_t n = std::min(count, m_frameSize - m_held.size() / kOutputChannels);
            m_held.insert(m_held.end(), frames, frames + n * kOutputChannels);
            frames += n * kOutputChannels;
            count -= n;
            if (m_held.size() == m_frameSize * kOutputChannels && !encodeHeld()) return false;
        }
        return true;
    }

    bool finish() override {
        bool ok = true;
        if (!m_held.empty()) {
            // The encoders take whole frames only: the last one is filled up with silence.
            m_held.resize(m_frameSize * kOutputChannels, 0);
            ok = encodeHeld();
        }
        if (ok) ok = send(nullptr);
        if (!m_file.close() && ok) {
            m_error = m_file.error();
            ok = false;
        }
        return ok;
    }

private:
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
            case AV_SAMPLE_FMT_S16P:
                for (int c = 0; c < 2; ++c) {
                    auto* out = reinterpret_cast<int16_t*>(m_frame->extended_data[c]);
                    for (size_t i = 0; i < n; ++i) out[i] = in[2 * i + c];
                }
                break;
            case AV_SAMPLE_FMT_FLTP:
                for (int c = 0; c < 2; ++c) {
                    auto* out = reinterpret_cast<float*>(m_frame->extended_data[c]);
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
        m_frame->pts = m_pts;
        m_pts += int64_t(n);
        return send(m_frame.get());
    }

    bool send(const AVFrame* frame) {
        int rc = avcodec_send_frame(m_encoder.get(), frame);
        if (rc < 0) {
            m_error = "the encoder failed: " + detail::ffmpegError(rc);
            return false;
        }
        for (;;) {
            rc = avcodec_receive_packet(m_encoder.get(), m_packet.get());
            if (rc == AVERROR(EAGAIN) || rc == AVERROR_EOF) return true;
            if (rc < 0) {
                m_error = "the encoder failed: " + detail::ffmpegError(rc);
                return false;
            }
            const bool written = m_file.write(m_packet->data, size_t(m_packet->size));
            av_packet_unref(m_packet.get());
            if (!written) {
                m_error = m_file.error();
                return false;
            }
        }
    }

    detail::CodecPtr m_encoder;
    detail::PacketPtr m_packet;
    detail::FramePtr m_frame;
    base::File m_file;
    size_t m_frameSize = 0;
    std::vector<int16_t> m_held;  // interleaved, less than one encoder frame
    int64_t m_pts = 0;
};

std::unique_ptr<Sink> openSink(const std::string& output, std::string* error) {
    const std::string extension = output.size() >= 4 ? output.substr(output.size() - 4) : "";
    if (extension == ".wav") {
        auto sink = std::make_unique<WavSink>();
        if (sink->open(output)) return sink;
        *error = sink->error();
        return nullptr;
    }
    if (extension == ".ac3" || extension == ".mp2") {
        auto sink = std::make_unique<EncoderSink>();
        const bool ac3 = extension == ".ac3";
        if (sink->open(output, ac3 ? AV_CODEC_ID_AC3 : AV_CODEC_ID_MP2, ac3 ? "ac3" : "mp2",
                       ac3 ? 192000 : 224000))
            return sink;
        // Nothing was created: the file is the last thing the sink opens.
        *error = sink->error();
        return nullptr;
    }
    *error = "unknown output kind " + output + " (use .wav, .ac3 or .mp2)";
    return nullptr;
}

}  // namespace

ConvertResult convertAudio(const std::string& source, const std::string& output,
                           const ConvertProgress& progress, const AbortFlag* abort) {
    ConvertResult result;
    std::string error;
    std::unique_ptr<AudioDecoder> decoder = AudioDecoder::open(source, &error);
    std::unique_ptr<Sink> sink;
    std::error_code ignored;
    if (decoder && std::filesystem::equivalent(source, output, ignored)) {
        // Opening the output would truncate the very file being read.
        error = "the output is the source file itself";
        decoder.reset();
    }
    if (decoder) sink = openSink(output, &error);
    if (!sink) {
        result.error = error;
        base::logMessage(base::LogLevel::Warning, "WARN: cannot convert %s: %s\n", source.c_str(),
                         error.c_str());
        return result;
    }
    std::vector<int16_t> block(kBlockFrames * kOutputChannels);
    bool ok = true;
    bool aborted = false;
    for (;;) {
        if (abort && abort->aborted()) {
            aborted = true;
            break;
        }
        const size_t n = decoder->read(block.data(), kBlockFrames);
        if (n == 0) break;
        if (!sink->write(block.data(), n)) {
            ok = false;
            break;
        }
        result.framesWritten += int64_t(n);
        if (progress) progress(decoder->sourcePosition());
    }
    if (!sink->finish()) ok = false;
    if (ok && !aborted && result.framesWritten == 0) {
        ok = false;
        error = "no audio could be decoded";
    }
    if (!ok || aborted) std::remove(output.c_str());
    if (aborted) {
        result.status = ConvertStatus::Aborted;
        return result;
    }
    if (!ok) {
        result.error = error.empty() ? sink->error() : error;
        base::logMessage(base::LogLevel::Warning, "WARN: cannot convert %s: %s\n", source.c_str(),
                         result.error.c_str());
        return result;
    }
    result.status = ConvertStatus::Done;
    return result;
}

}  // namespace tavrel::media
