// SPDX-License-Identifier: GPL-3.0-or-later
#include "media/probe.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/intreadwrite.h>
}

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <optional>

#include "base/file.h"
#include "media/media_input.h"
#include "media/mpeg_audio_scan.h"

namespace tavrel::media {
namespace {

using InputOpener = std::function<std::unique_ptr<detail::MediaInput>()>;

struct Source {
    InputOpener open;
    detail::ReadAt read;
    int64_t size = 0;
};

// Uncompressed audio whose length the demuxer worked out from the data chunk's size (and only
// when that chunk lies within the file) is exact; every other kind of duration is an estimate.
std::optional<int64_t> exactContainerLength(const detail::MediaInput& input) {
    const AVFormatContext* format = input.format();
    const AVStream* stream = format->streams[input.streamIndex()];
    if (av_get_exact_bits_per_sample(stream->codecpar->codec_id) <= 0) return std::nullopt;
    if (format->duration_estimation_method != AVFMT_DURATION_FROM_STREAM) return std::nullopt;
    if (stream->duration == AV_NOPTS_VALUE || stream->duration <= 0) return std::nullopt;
    return av_rescale_q(stream->duration, stream->time_base,
                        AVRational{1, stream->codecpar->sample_rate});
}

// Sums the packets' durations without decoding, less the samples the decoder would drop at the
// start and end (encoder delay and padding). Only where each packet's duration converts back to
// whole samples without doubt; nullopt sends the caller to decoding.
std::optional<int64_t> countPacketSamples(detail::MediaInput& input) {
    AVFormatContext* format = input.format();
    const AVStream* stream = format->streams[input.streamIndex()];
    const int rate = stream->codecpar->sample_rate;
    const int frameSize = stream->codecpar->frame_size;
    const AVRational tb = stream->time_base;
    if (tb.num <= 0 || tb.den <= 0) return std::nullopt;
    // One tick of the time base, in samples.
    const double tick = double(tb.num) * rate / tb.den;
    const bool wholeTicks = (int64_t(tb.num) * rate) % tb.den == 0;
    const bool fineTicks = tick <= 0.5;
    // A parser rounds each frame's duration down by less than a tick; with whole frames per
    // packet that error disappears when rounding to frames.
    const bool frameTicks = frameSize > 0 && tick <= 1.0;
    if (!wholeTicks && !fineTicks && !frameTicks) return std::nullopt;

    // No audio packet lasts this long; such a duration comes from a damaged timestamp (an Ogg
    // page's granule position, say), and only decoding tells the true length.
    const double longestPacket = 60.0 * rate;
    auto packet = detail::makePacket();
    if (!packet) return std::nullopt;
    int64_t total = 0;
    int64_t dropped = 0;
    while (av_read_frame(format, packet.get()) >= 0) {
        if (packet->stream_index == input.streamIndex()) {
            if (packet->duration <= 0) {
                av_packet_unref(packet.get());
                return std::nullopt;
            }
            const double exact = double(packet->duration) * tb.num * rate / tb.den;
            if (exact > longestPacket) {
                av_packet_unref(packet.get());
                return std::nullopt;
            }
            int64_t samples;
            if (wholeTicks || fineTicks)
                samples = std::llround(exact);
            else
                samples = std::llround(exact / frameSize) * frameSize;
            total += samples;
            size_t size = 0;
            const uint8_t* skip =
                av_packet_get_side_data(packet.get(), AV_PKT_DATA_SKIP_SAMPLES, &size);
            if (skip && size >= 8) dropped += int64_t(AV_RL32(skip)) + int64_t(AV_RL32(skip + 4));
        }
        av_packet_unref(packet.get());
    }
    return total > dropped ? total - dropped : 0;
}

int64_t countDecodedSamples(detail::MediaInput& input) {
    std::string error;
    detail::CodecPtr decoder = input.openDecoder(&error);
    auto packet = detail::makePacket();
    auto frame = detail::makeFrame();
    if (!decoder || !packet || !frame) return 0;
    AVFormatContext* format = input.format();
    int64_t total = 0;
    bool draining = false;
    int failuresInRow = 0;
    for (;;) {
        const int rc = avcodec_receive_frame(decoder.get(), frame.get());
        if (rc >= 0) {
            total += frame->nb_samples;
            av_frame_unref(frame.get());
            failuresInRow = 0;
            continue;
        }
        if (rc == AVERROR_EOF) break;
        if (rc != AVERROR(EAGAIN)) {
            if (++failuresInRow > detail::kMaxDecodeFailuresInRow) break;
            continue;
        }
        if (draining) break;
        if (av_read_frame(format, packet.get()) < 0) {
            draining = true;
            avcodec_send_packet(decoder.get(), nullptr);
            continue;
        }
        if (packet->stream_index == input.streamIndex())
            avcodec_send_packet(decoder.get(), packet.get());
        av_packet_unref(packet.get());
    }
    return total;
}

// Containers keep tags for the whole file (ID3, MP4, ASF) or on the stream (Ogg's Vorbis
// comments); FFmpeg's key names are the same for all.
std::string tagOf(const detail::MediaInput& input, const char* key) {
    const AVFormatContext* format = input.format();
    for (const AVDictionary* metadata :
         {format->metadata, format->streams[input.streamIndex()]->metadata}) {
        const AVDictionaryEntry* entry = av_dict_get(metadata, key, nullptr, 0);
        if (entry && entry->value && *entry->value) return entry->value;
    }
    return {};
}

ProbeResult probeWith(const Source& source) {
    const InputOpener& open = source.open;
    std::unique_ptr<detail::MediaInput> input = open();
    if (!input) return {};
    const int rate = input->format()->streams[input->streamIndex()]->codecpar->sample_rate;
    const SongTags tags{tagOf(*input, "title"), tagOf(*input, "album")};
    if (std::strcmp(input->format()->iformat->name, "mp3") == 0) {
        // Walking the frame headers is exact and needs no demuxing of every frame.
        const auto scanned = detail::scanMpegAudio(source.read, source.size);
        if (scanned && scanned->sampleRate == rate) return {scanned->samples, rate, tags};
    }
    std::optional<int64_t> count = exactContainerLength(*input);
    if (!count) count = countPacketSamples(*input);
    if (!count) {
        // The packets were not usable as they came; read the file again and decode it.
        input = open();
        if (!input) return {};
        count = countDecodedSamples(*input);
    }
    if (*count <= 0) return {};
    return {*count, rate, tags};
}

}  // namespace

ProbeResult probe(const std::string& path) {
    base::File file = base::File::openForReading(path);
    const std::optional<uint64_t> size = file ? file.regularFileSize() : std::nullopt;
    if (!size) return {};
    Source source;
    source.size = int64_t(*size);
    source.open = [&path] {
        std::string error;
        return detail::MediaInput::openFile(path, &error);
    };
    source.read = [&file](int64_t offset, uint8_t* buffer, size_t size) -> size_t {
        if (offset < 0) return 0;
        return file.readAt(uint64_t(offset), buffer, size).value_or(0);
    };
    return probeWith(source);
}

std::optional<double> playLength(const std::string& path) {
    const ProbeResult result = probe(path);
    if (!result.playable()) return std::nullopt;
    return result.seconds();
}

ProbeResult probeMemory(std::span<const uint8_t> bytes) {
    Source source;
    source.size = int64_t(bytes.size());
    source.open = [bytes] {
        std::string error;
        return detail::MediaInput::openMemory(bytes, &error);
    };
    source.read = [bytes](int64_t offset, uint8_t* buffer, size_t size) -> size_t {
        if (offset < 0 || offset >= int64_t(bytes.size())) return 0;
        const size_t n = std::min(size, bytes.size() - size_t(offset));
        std::memcpy(buffer, bytes.data() + offset, n);
        return n;
    };
    return probeWith(source);
}

}  // namespace tavrel::media
