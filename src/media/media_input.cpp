// SPDX-License-Identifier: GPL-3.0-or-later
#include "media/media_input.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/avutil.h>
#include <libavutil/mem.h>
}

#include <algorithm>
#include <cstring>
#include <mutex>

#include "base/log.h"
#include "media/audio_formats.h"

namespace tavrel::media::detail {
namespace {

// Opens a media file or a block of memory through FFmpeg, restricted to the containers
// acceptedContainers names, and settles on one audio stream. openFile and openMemory differ only
// in where the bytes come from; both run initFfmpeg first, let FFmpeg read the header, pass the
// context to m_format and end in finishOpen, which sets m_stream. openDecoder depends on that
// choice, so it needs an input that opened successfully. For memory, FFmpeg calls readMemory and
// seekMemory, which share the position in MemorySource.
constexpr int kIoBufferSize = 64 * 1024;
constexpr size_t kMaxAllocation = 128 * 1024 * 1024;
constexpr int kMinRate = 1000;
constexpr int kMaxRate = 768000;
constexpr int kMaxChannels = 64;

// Hands out what is left, up to size: at position 90 of 100 bytes a request for 64 KiB gets 10,
// and the next call gets AVERROR_EOF, since FFmpeg does not take a return of 0 as the end.
int readMemory(void* opaque, uint8_t* buffer, int size) {
    auto* source = static_cast<MemorySource*>(opaque);
    const int64_t left = int64_t(source->bytes.size()) - source->position;
    if (left <= 0) return AVERROR_EOF;
    const int n = int(std::min<int64_t>(left, size));
    std::memcpy(buffer, source->bytes.data() + source->position, size_t(n));
    source->position += n;
    return n;
}

int64_t seekMemory(void* opaque, int64_t offset, int whence) {
    auto* source = static_cast<MemorySource*>(opaque);
    const int64_t size = int64_t(source->bytes.size());
    int64_t target;
    // AVSEEK_FORCE is only a hint that may be added to whence, so it is masked off before the
    // comparison. AVSEEK_SIZE asks for the length and must not move the position.
    switch (whence & ~AVSEEK_FORCE) {
        case AVSEEK_SIZE:
            return size;
        case SEEK_SET:
            target = offset;
            break;
        case SEEK_CUR:
            target = source->position + offset;
            break;
        case SEEK_END:
            target = size + offset;
            break;
        default:
            return -1;
    }
    // The end itself is a valid target, where the next read reports the end of the file. A refused
    // seek leaves the position as it was.
    if (target < 0 || target > size) return -1;
    source->position = target;
    return target;
}

// Outside files never reach the rest of FFmpeg's demuxers; a format outside the list fails as
// EINVAL ("Format not on whitelist").
std::string openError(int code) {
    // Other codes, such as a missing file, keep FFmpeg's own text.
    if (code == AVERROR_INVALIDDATA || code == AVERROR(EINVAL))
        return "not a supported audio or video file";
    return ffmpegError(code);
}

}  // namespace

// The FFmpeg functions take the address of a pointer and set it to null; here that is just the
// deleter's own copy.
void FormatCloser::operator()(AVFormatContext* context) const { avformat_close_input(&context); }
void CodecCloser::operator()(AVCodecContext* context) const { avcodec_free_context(&context); }
void PacketFreer::operator()(AVPacket* packet) const { av_packet_free(&packet); }
void FrameFreer::operator()(AVFrame* frame) const { av_frame_free(&frame); }

PacketPtr makePacket() { return PacketPtr(av_packet_alloc()); }
FramePtr makeFrame() { return FramePtr(av_frame_alloc()); }

// Both settings hold for FFmpeg in the whole process, cover decoding included. They are made once,
// so a log threshold changed after the first call no longer reaches FFmpeg.
void initFfmpeg() {
    static std::once_flag once;
    std::call_once(once, [] {
        // Outside files can declare absurd table sizes; no single allocation of ours needs more.
        av_max_alloc(kMaxAllocation);
        av_log_set_level(base::logThreshold() >= base::LogLevel::Debug ? AV_LOG_WARNING
                                                                       : AV_LOG_QUIET);
    });
}

bool plausibleAudioShape(int sampleRate, int channels) {
    return sampleRate >= kMinRate && sampleRate <= kMaxRate && channels > 0 &&
           channels <= kMaxChannels;
}

std::string ffmpegError(int code) {
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    return text;
}

// error must not be null here or in the other methods, as they write to it unchecked.
std::unique_ptr<MediaInput> MediaInput::openFile(const std::string& path, std::string* error) {
    initFfmpeg();
    std::unique_ptr<MediaInput> input(new MediaInput);
    AVFormatContext* context = avformat_alloc_context();
    if (!context) {
        *error = "out of memory";
        return nullptr;
    }
    // The context frees its whitelists itself, so it needs copies made by FFmpeg's allocator, not
    // the static text.
    context->format_whitelist = av_strdup(acceptedContainers());
    context->protocol_whitelist = av_strdup("file");
    // "file:" keeps a name with a colon from being taken for another protocol.
    const std::string url = "file:" + path;
    const int rc = avformat_open_input(&context, url.c_str(), nullptr, nullptr);
    if (rc < 0) {
        *error = openError(rc);
        return nullptr;
    }
    // The context is handed over only after success: avformat_open_input frees it on failure, and
    // an earlier owner would free it again.
    input->m_format.reset(context);
    if (!input->finishOpen(error)) return nullptr;
    return input;
}

// The bytes are not copied and must outlive the input. MemorySource sits on the heap because
// FFmpeg keeps its address for the callbacks.
std::unique_ptr<MediaInput> MediaInput::openMemory(std::span<const uint8_t> bytes,
                                                   std::string* error) {
    initFfmpeg();
    std::unique_ptr<MediaInput> input(new MediaInput);
    input->m_memory = std::make_unique<MemorySource>();
    input->m_memory->bytes = bytes;
    auto* buffer = static_cast<uint8_t*>(av_malloc(kIoBufferSize));
    if (buffer) {
        input->m_io = avio_alloc_context(buffer, kIoBufferSize, 0, input->m_memory.get(),
                                         readMemory, nullptr, seekMemory);
        // The buffer passes to the I/O context only if that was created; otherwise it is still
        // ours to free.
        if (!input->m_io) av_free(buffer);
    }
    AVFormatContext* context = input->m_io ? avformat_alloc_context() : nullptr;
    if (!context) {
        *error = "out of memory";
        return nullptr;
    }
    context->pb = input->m_io;
    // Closing the format context then leaves pb alone, and the destructor frees it.
    context->flags |= AVFMT_FLAG_CUSTOM_IO;
    context->format_whitelist = av_strdup(acceptedContainers());
    const int rc = avformat_open_input(&context, nullptr, nullptr, nullptr);
    if (rc < 0) {
        *error = openError(rc);
        return nullptr;
    }
    input->m_format.reset(context);
    if (!input->finishOpen(error)) return nullptr;
    return input;
}

MediaInput::~MediaInput() {
    // The format context goes first because it still refers to m_io. The buffer is freed through
    // m_io, as FFmpeg may have replaced the one allocated in openMemory, and avio_context_free
    // does not release it.
    m_format.reset();
    if (m_io) {
        av_freep(&m_io->buffer);
        avio_context_free(&m_io);
    }
}

bool MediaInput::finishOpen(std::string* error) {
    AVFormatContext* context = m_format.get();
    // Reads ahead to fill in parameters the header lacks; without it a good stream could fail the
    // shape test below.
    const int rc = avformat_find_stream_info(context, nullptr);
    if (rc < 0) {
        *error = "cannot read the streams: " + ffmpegError(rc);
        return false;
    }
    for (unsigned i = 0; i < context->nb_streams; ++i) {
        const AVCodecParameters* parameters = context->streams[i]->codecpar;
        if (parameters->codec_type != AVMEDIA_TYPE_AUDIO) continue;
        if (!plausibleAudioShape(parameters->sample_rate, parameters->ch_layout.nb_channels))
            continue;
        // A stream without a decoder is passed over, so a later audio stream can still be chosen.
        if (!avcodec_find_decoder(parameters->codec_id)) continue;
        m_stream = int(i);
        break;
    }
    if (m_stream < 0) {
        *error = "no playable audio stream";
        return false;
    }
    // Lets the demuxer drop the packets of the other streams, video for example, instead of
    // returning them.
    for (unsigned i = 0; i < context->nb_streams; ++i)
        if (int(i) != m_stream) context->streams[i]->discard = AVDISCARD_ALL;
    return true;
}

CodecPtr MediaInput::openDecoder(std::string* error) const {
    const AVCodecParameters* parameters = m_format->streams[m_stream]->codecpar;
    const AVCodec* codec = avcodec_find_decoder(parameters->codec_id);
    CodecPtr decoder(codec ? avcodec_alloc_context3(codec) : nullptr);
    if (!decoder) {
        *error = "no decoder for the audio stream";
        return nullptr;
    }
    int rc = avcodec_parameters_to_context(decoder.get(), parameters);
    if (rc >= 0) {
        // The stream's parameters do not carry the time base, and the decoder needs it to
        // interpret packet times. Like the thread count, it must be set before avcodec_open2.
        decoder->pkt_timebase = m_format->streams[m_stream]->time_base;
        decoder->thread_count = 1;
        rc = avcodec_open2(decoder.get(), codec, nullptr);
    }
    if (rc < 0) {
        *error = "cannot open the audio decoder: " + ffmpegError(rc);
        return nullptr;
    }
    return decoder;
}

}  // namespace tavrel::media::detail
