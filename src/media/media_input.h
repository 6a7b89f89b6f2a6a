// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Inside media/ only: an opened container with its first decodable audio stream, over a file or
// a memory buffer. FFmpeg types appear as opaque pointers so no FFmpeg header leaks from here.
#include <cstdint>
#include <memory>
#include <span>
#include <string>

struct AVFormatContext;
struct AVCodecContext;
struct AVIOContext;
struct AVPacket;
struct AVFrame;

namespace tavrel::media::detail {

struct FormatCloser {
    void operator()(AVFormatContext* context) const;
};
struct CodecCloser {
    void operator()(AVCodecContext* context) const;
};
struct PacketFreer {
    void operator()(AVPacket* packet) const;
};
struct FrameFreer {
    void operator()(AVFrame* frame) const;
};
using CodecPtr = std::unique_ptr<AVCodecContext, CodecCloser>;
using PacketPtr = std::unique_ptr<AVPacket, PacketFreer>;
using FramePtr = std::unique_ptr<AVFrame, FrameFreer>;

PacketPtr makePacket();
FramePtr makeFrame();

// Quiets FFmpeg's own console output unless the log is at debug level. Called before any use.
void initFfmpeg();

// FFmpeg's text for an error code.
std::string ffmpegError(int code);

// A rate or channel count no recording has comes from a damaged header, not from audio.
bool plausibleAudioShape(int sampleRate, int channels);

// A decoder that fails this many times in a row without a frame has nothing more to give.
inline constexpr int kMaxDecodeFailuresInRow = 1000;

struct MemorySource {
    std::span<const uint8_t> bytes;
    int64_t position = 0;
};

class MediaInput {
public:
    // Opens path and finds its first audio stream; nullptr with error when the file cannot be
    // opened as a supported container or holds no decodable audio.
    static std::unique_ptr<MediaInput> openFile(const std::string& path, std::string* error);
    // The same over bytes the caller keeps alive while the input exists.
    static std::unique_ptr<MediaInput> openMemory(std::span<const uint8_t> bytes,
                                                  std::string* error);
    ~MediaInput();

    AVFormatContext* format() const { return m_format.get(); }
    int streamIndex() const { return m_stream; }
    // A decoder for the stream, opened; nullptr with error when it cannot be opened.
    CodecPtr openDecoder(std::string* error) const;

private:
    MediaInput() = default;
    bool finishOpen(std::string* error);

    std::unique_ptr<MemorySource> m_memory;
    AVIOContext* m_io = nullptr;
    std::unique_ptr<AVFormatContext, FormatCloser> m_format;
    int m_stream = -1;
};

}  // namespace tavrel::media::detail
