// SPDX-License-Identifier: GPL-3.0-or-later
#include "media/audio_decoder.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
#include <libavutil/samplefmt.h>
#include <libswresample/swresample.h>
}

#include <algorithm>
#include <cstring>
#include <vector>

#include "media/media_input.h"

namespace tavrel::media {
namespace {

// Decodes one audio stream and resamples it to stereo at the wanted rate and width, driven by the
// reader. readFrames() empties the pending buffer and, when that runs dry, calls Impl::step(),
// which moves on by one decoder call or one packet. Decoded frames go through takeFrame(), which
// cuts them to the range and renews the resampler when the source's shape changes, and convert(),
// which appends to pending. At the end the resampler is drained before finished is set. Range
// limits belong before the first read.
struct ResamplerFreer {
    void operator()(SwrContext* context) const { swr_free(&context); }
};
using ResamplerPtr = std::unique_ptr<SwrContext, ResamplerFreer>;

// A layout can own memory, but this struct has no destructor and copies it plainly. Whoever
// replaces or drops a shape has to uninit the layout, as takeFrame() and ~AudioDecoder() do.
struct SourceShape {
    int format = -1;
    int rate = 0;
    AVChannelLayout layout{};

    // The comparison gives 0 only for equal layouts, so a difference and an error both count as a
    // change of shape.
    bool operator==(const SourceShape& other) const {
        return format == other.format && rate == other.rate &&
               av_channel_layout_compare(&layout, &other.layout) == 0;
    }
};

ResamplerPtr makeResampler(const SourceShape& in, Resampling resampling, DecodedShape out) {
    AVChannelLayout stereo = AV_CHANNEL_LAYOUT_STEREO;
    AVChannelLayout source = in.layout;  // the call takes non-const pointers but only reads
    SwrContext* raw = nullptr;
    if (swr_alloc_set_opts2(&raw, &stereo, out.wide ? AV_SAMPLE_FMT_S32 : AV_SAMPLE_FMT_S16,
                            out.rate, &source, AVSampleFormat(in.format), in.rate, 0, nullptr) < 0)
        return nullptr;
    ResamplerPtr swr(raw);
    if (resampling == Resampling::Transparent)
        av_opt_set_int(swr.get(), "resampler", SWR_ENGINE_SOXR, 0);
    // With integers inside, soxr dithers with a seed from the clock and an address, so the same
    // song would give other samples on every build; in floating point it never dithers, and the
    // last step is plain rounding. Doubles carry 32-bit samples through unchanged.
    av_opt_set_sample_fmt(swr.get(), "internal_sample_fmt",
                          out.wide ? AV_SAMPLE_FMT_DBLP : AV_SAMPLE_FMT_FLTP, 0);
    // Has to come before swr_init, which otherwise builds a mix of its own.
    if (in.layout.nb_channels == 1) {
        // Both sides get the mono signal at full level, not the -3 dB centre mix.
        const double matrix[2] = {1.0, 1.0};
        swr_set_matrix(swr.get(), matrix, 1);
    }
    // Initialising fails when, for example, the library was built without soxr. The built-in
    // engine is then tried once, with the other options unchanged.
    if (swr_init(swr.get()) < 0) {
        av_opt_set_int(swr.get(), "resampler", SWR_ENGINE_SWR, 0);
        if (swr_init(swr.get()) < 0) return nullptr;
    }
    return swr;
}

}  // namespace

struct AudioDecoder::Impl {
    std::unique_ptr<detail::MediaInput> input;
    detail::CodecPtr decoder;
    detail::PacketPtr packet = detail::makePacket();
    detail::FramePtr frame = detail::makeFrame();
    ResamplerPtr resampler;
    Resampling resampling = Resampling::Transparent;
    DecodedShape output;
    SourceShape shape;
    std::vector<uint8_t> pending;  // converted frames not yet handed out
    size_t pendingStart = 0;       // in bytes

    // A stereo frame takes 8 bytes when wide, else 4; pending is filled and emptied in whole
    // frames.
    size_t frameBytes() const {
        return kOutputChannels * (output.wide ? sizeof(int32_t) : sizeof(int16_t));
    }
    // Counts decoded samples before the range is applied, so those skipped ahead of rangeFirst are
    // included.
    int64_t sourcePosition = 0;
    // In source samples, with the end excluded; the defaults take everything.
    int64_t rangeFirst = 0;
    int64_t rangeEnd = INT64_MAX;
    int64_t damaged = 0;
    bool demuxerDone = false;
    bool decoderDone = false;
    bool finished = false;
    int failuresInRow = 0;

    // Adds converted output of n input samples (input may be null to drain the resampler).
    void convert(const uint8_t** input, int n) {
        if (!resampler) return;
        const int capacity = swr_get_out_samples(resampler.get(), n);
        if (capacity <= 0) return;
        // Drops what was already handed out, so the buffer does not grow with the length of the
        // song.
        if (pendingStart > 0) {
            pending.erase(pending.begin(), pending.begin() + ptrdiff_t(pendingStart));
            pendingStart = 0;
        }
        const size_t used = pending.size();
        pending.resize(used + size_t(capacity) * frameBytes());
        uint8_t* out = pending.data() + used;
        // The capacity is an upper bound, so pending is cut back afterwards to what really came;
        // an error counts as nothing.
        const int got = swr_convert(resampler.get(), &out, capacity, input, n);
        pending.resize(used + size_t(std::max(got, 0)) * frameBytes());
    }

    // A resampler holds back some samples for its filter, and null input brings them out. It is
    // then dropped, so a later frame gets a fresh one.
    void drainResampler() {
        convert(nullptr, 0);
        resampler.reset();
    }

    void takeFrame() {
        SourceShape now;
        now.format = frame->format;
        now.rate = frame->sample_rate;
        // Such a frame states a channel count but no arrangement; the default one for that count
        // is used, stereo for 2.
        if (frame->ch_layout.order == AV_CHANNEL_ORDER_UNSPEC)
            av_channel_layout_default(&now.layout, frame->ch_layout.nb_channels);
        else
            av_channel_layout_copy(&now.layout, &frame->ch_layout);
        // The old resampler is drained first, so that its last samples land in pending ahead of
        // those in the new shape.
        if (!resampler || !(now == shape)) {
            if (resampler) drainResampler();
            av_channel_layout_uninit(&shape.layout);
            // shape takes over the layout held by now, so only the other branch may free it.
            shape = now;
            resampler = makeResampler(shape, resampling, output);
        } else {
            av_channel_layout_uninit(&now.layout);
        }
        const int64_t begin = sourcePosition;
        sourcePosition += frame->nb_samples;
        // Keeps the overlap of frame and range. For a frame from 4096 to 5120 and rangeFirst 5000,
        // 904 samples are skipped and 120 converted.
        const int64_t from = std::max(begin, rangeFirst);
        const int64_t to = std::min(sourcePosition, rangeEnd);
        if (from < to) {
            const int channels = frame->ch_layout.nb_channels;
            const bool planar = av_sample_fmt_is_planar(AVSampleFormat(frame->format));
            // Offset in bytes within each plane. Skipping 904 samples of 16-bit stereo is 1808
            // bytes per plane when planar, 3616 when interleaved.
            const size_t skip = size_t(from - begin) *
                                size_t(av_get_bytes_per_sample(AVSampleFormat(frame->format))) *
                                size_t(planar ? 1 : channels);
            std::vector<const uint8_t*> planes(size_t(planar ? channels : 1));
            for (size_t c = 0; c < planes.size(); ++c) planes[c] = frame->extended_data[c] + skip;
            convert(planes.data(), int(to - from));
        }
        // Ends the stream at the range's end without reading the rest of the file.
        if (sourcePosition >= rangeEnd) {
            if (resampler) drainResampler();
            finished = true;
        }
    }

    // Moves the stream on by one decoder call or one packet; sets finished at the very end.
    void step() {
        if (finished) return;
        // The decoder is asked before a packet is read; only its EAGAIN leads on to av_read_frame,
        // when it has room for input.
        const int rc = avcodec_receive_frame(decoder.get(), frame.get());
        if (rc >= 0) {
            // A frame whose shape is nonsense (a damaged header) is dropped, not resampled.
            if (frame->nb_samples > 0 &&
                detail::plausibleAudioShape(frame->sample_rate, frame->ch_layout.nb_channels))
                takeFrame();
            av_frame_unref(frame.get());
            // A decoded frame clears the count, so only an unbroken run of failures ends the
            // stream.
            failuresInRow = 0;
            return;
        }
        if (rc == AVERROR_EOF || decoderDone) {
            if (resampler) drainResampler();
            finished = true;
            return;
        }
        if (rc != AVERROR(EAGAIN)) {
            // One bad frame is skipped; a decoder that only fails ends the stream here.
            ++damaged;
            if (++failuresInRow > detail::kMaxDecodeFailuresInRow) decoderDone = true;
            return;
        }
        // Every packet and the closing null have been sent, so a decoder still asking for input
        // would do so forever. decoderDone makes the next call without a frame end the stream.
        if (demuxerDone) {
            decoderDone = true;
            return;
        }
        AVFormatContext* format = input->format();
        const int read = av_read_frame(format, packet.get());
        // Any read error counts as the end, so what was read before it is kept. The null packet
        // makes the decoder give out the frames it still holds.
        if (read < 0) {
            demuxerDone = true;
            avcodec_send_packet(decoder.get(), nullptr);
            return;
        }
        if (packet->stream_index == input->streamIndex()) {
            const int sent = avcodec_send_packet(decoder.get(), packet.get());
            if (sent < 0 && sent != AVERROR(EAGAIN)) ++damaged;
        }
        av_packet_unref(packet.get());
        return;
    }
};

AudioDecoder::AudioDecoder(std::unique_ptr<Impl> impl) : m_impl(std::move(impl)) {}

AudioDecoder::~AudioDecoder() {
    if (m_impl) av_channel_layout_uninit(&m_impl->shape.layout);
}

std::unique_ptr<AudioDecoder> AudioDecoder::open(const std::string& path, std::string* error,
                                                 Resampling resampling, DecodedShape shape) {
    std::string reason;
    auto input = detail::MediaInput::openFile(path, &reason);
    return start(std::move(input), reason, error, resampling, shape);
}

std::unique_ptr<AudioDecoder> AudioDecoder::openMemory(std::span<const uint8_t> bytes,
                                                       std::string* error) {
    std::string reason;
    auto input = detail::MediaInput::openMemory(bytes, &reason);
    return start(std::move(input), reason, error, Resampling::Transparent, DecodedShape{});
}

// Shared end of both open functions. A null input is allowed here: the reason from opening it is
// then passed on.
std::unique_ptr<AudioDecoder> AudioDecoder::start(std::unique_ptr<detail::MediaInput> input,
                                                  std::string reason, std::string* error,
                                                  Resampling resampling, DecodedShape shape) {
    auto impl = std::make_unique<Impl>();
    impl->resampling = resampling;
    impl->output = shape;
    impl->input = std::move(input);
    if (impl->input) impl->decoder = impl->input->openDecoder(&reason);
    if (!impl->decoder || !impl->packet || !impl->frame) {
        if (error) *error = reason.empty() ? "out of memory" : reason;
        return nullptr;
    }
    return std::unique_ptr<AudioDecoder>(new AudioDecoder(std::move(impl)));
}

// Gives 0 when the decoder was opened for wide samples, since readFrames() copies raw bytes and
// trusts the buffer's width.
size_t AudioDecoder::read(int16_t* buffer, size_t maxFrames) {
    if (m_impl->output.wide) return 0;
    return readFrames(reinterpret_cast<uint8_t*>(buffer), maxFrames);
}

size_t AudioDecoder::read(int32_t* buffer, size_t maxFrames) {
    if (!m_impl->output.wide) return 0;
    return readFrames(reinterpret_cast<uint8_t*>(buffer), maxFrames);
}

size_t AudioDecoder::readFrames(uint8_t* buffer, size_t maxFrames) {
    Impl& d = *m_impl;
    const size_t frameBytes = d.frameBytes();
    size_t done = 0;
    // Goes on until the buffer is full or the stream ends, so fewer frames than asked for mean the
    // end.
    while (done < maxFrames) {
        const size_t available = (d.pending.size() - d.pendingStart) / frameBytes;
        if (available == 0) {
            // The last step may still have drained the resampler into pending.
            if (d.finished) break;
            d.step();
            continue;
        }
        const size_t n = std::min(available, maxFrames - done);
        std::memcpy(buffer + done * frameBytes, d.pending.data() + d.pendingStart, n * frameBytes);
        d.pendingStart += n * frameBytes;
        done += n;
    }
    return done;
}

void AudioDecoder::limitToSourceRange(int64_t first, int64_t end) {
    m_impl->rangeFirst = first;
    m_impl->rangeEnd = end;
}

// Multiplying before dividing keeps the limits exact for rates that 75 does not divide: 3 CD
// frames at 32000 Hz are 1280 samples, where dividing first would give 1278.
void AudioDecoder::limitToCdFrames(const CdFrameRange& range) {
    const int64_t rate = sourceSampleRate();
    limitToSourceRange(range.first * rate / kCdFramesPerSecond,
                       range.end * rate / kCdFramesPerSecond);
}

int64_t AudioDecoder::sourcePosition() const { return m_impl->sourcePosition; }

// The rate the stream's parameters state, known before anything is decoded.
int AudioDecoder::sourceSampleRate() const {
    return m_impl->input->format()->streams[m_impl->input->streamIndex()]->codecpar->sample_rate;
}

// Failed decoder calls and refused packets count alike.
int64_t AudioDecoder::damagedPackets() const { return m_impl->damaged; }

}  // namespace tavrel::media
