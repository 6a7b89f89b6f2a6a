// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// One input of the multiplexer as a sequence of access units over a byte stream. Times are
// 27 MHz units from the stream's own start; offsets are bytes of the elementary stream (for WAV
// input, bytes after the 44-byte header). Parsers log "ERR:  " and throw base::FatalError on
// input they cannot multiplex, naming the file.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "mux/byte_source.h"

namespace tavrel::mux {

enum class StreamKind { MpegVideo, MpegAudio, Ac3, Lpcm };

struct AccessUnit {
    uint64_t start = 0;  // first byte, headers that belong to the unit included
    uint64_t end = 0;    // one past the last byte
    // The byte that makes a packet "start" the unit (the picture start code for video); the PTS
    // of a packet belongs to the first unit whose anchor lies in it.
    uint64_t anchor = 0;
    int64_t pts = 0;
    int64_t dts = 0;
    bool startsGop = false;  // video: a navigation pack goes before the packet holding `start`
};

// How an LPCM stream is cut: access units of 1/600 s, payloads of whole sample groups (one
// stereo frame at 16 bits; at 24 bits two frames, stored as their four upper 16-bit parts, then
// their four low bytes), and the private header's quantization, rate and channel byte.
struct LpcmLayout {
    size_t frameBytes = 320;
    size_t groupBytes = 4;
    uint8_t formatByte = 0x01;
};

class ElementaryStream {
public:
    virtual ~ElementaryStream() = default;
    virtual StreamKind kind() const = 0;
    virtual const std::string& name() const = 0;
    // The next access unit in stream order; false after the last one. The units cover the
    // stream from byte 0 without gaps: the last one ends where the stream ends.
    virtual bool nextAccessUnit(AccessUnit& unit) = 0;
    // Copies stream bytes [offset, offset + count); offsets never go back between calls.
    virtual void read(uint64_t offset, uint8_t* out, size_t count) = 0;
    // LPCM streams only.
    virtual const LpcmLayout* lpcmLayout() const { return nullptr; }
};

// Fills payloads from a byte source through a window of kMaxReadBehind bytes, forward only.
// `base` is the source offset of stream byte 0; with `swapPairs` every 16-bit sample (counted
// from stream byte 0) has its two bytes exchanged, whatever pieces the caller cuts the stream
// into. Bytes the source does not have are fatal ("file ended early").
class PayloadReader {
public:
    PayloadReader(ByteSource& source, uint64_t base, bool swapPairs);
    void read(uint64_t offset, uint8_t* out, size_t count);

private:
    void fill(uint64_t offset);

    ByteSource& m_source;
    uint64_t m_base;
    bool m_swapPairs;
    std::unique_ptr<uint8_t[]> m_window;
    uint64_t m_windowStart = 0;  // stream offset of m_window[0]; always even
    size_t m_windowLength = 0;
};

// Input recognition: a name ending in ".wav" (case-sensitive) is LPCM (stereo, 48 or 96 kHz,
// 16 or 24 bits, as its header says); otherwise the content
// decides between MPEG audio, AC-3 and MPEG video. Unrecognised content is fatal.
std::unique_ptr<ElementaryStream> openElementaryStream(std::unique_ptr<ByteSource> source);

// The recognisers behind openElementaryStream, for tests and fuzzers.
std::unique_ptr<ElementaryStream> openMpegVideo(std::unique_ptr<ByteSource> source);
std::unique_ptr<ElementaryStream> openMpegAudio(std::unique_ptr<ByteSource> source);
std::unique_ptr<ElementaryStream> openAc3(std::unique_ptr<ByteSource> source);
std::unique_ptr<ElementaryStream> openLpcm(std::unique_ptr<ByteSource> source);
bool looksLikeMpegVideo(ByteSource& source);
bool looksLikeMpegAudio(ByteSource& source);
bool looksLikeAc3(ByteSource& source);

}  // namespace tavrel::mux
