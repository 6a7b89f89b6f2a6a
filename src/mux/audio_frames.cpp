// SPDX-License-Identifier: GPL-3.0-or-later
#include "mux/audio_frames.h"

#include <algorithm>

#include "base/byte_order.h"
#include "base/log.h"
#include "mpeg/audio_header.h"

namespace tavrel::mux {
namespace {

// Recognises MPEG audio and AC-3 files and cuts them into access units of one frame each. A probe
// checks the first header and the one its length points to, and the openers then refuse formats a
// DVD does not take. The stream they return runs two readers over one source: a scanner that goes
// ahead looking for the next header, and a payload reader that copies the bytes later. Both
// formats share this path and differ in the header parser handed in. Stream offsets count from the
// first frame, source offsets from the start of the file.
constexpr int64_t kClockRate = 27000000;
constexpr int kGapsReported = 3;  // a damaged file would flood the log otherwise

// AC-3 (ATSC A/52 table 5.18): kbit/s by frmsizecod / 2; at 48 kHz a frame holds 2 words per
// kbit/s.
constexpr uint16_t kAc3Rates[19] = {32,  40,  48,  56,  64,  80,  96,  112, 128, 160,
                                    192, 224, 256, 320, 384, 448, 512, 576, 640};
// Indexed by fscod; parseAc3Header rejects the value 3 before it gets here.
constexpr uint32_t kAc3SampleRates[3] = {48000, 44100, 32000};

// Each unit is closed by finding the start of the next one, so the scanner is a frame ahead of the
// unit just returned. The scanner and the reader hold references to *m_source, so m_source has to
// stay declared before them.
class FramedAudioStream : public ElementaryStream {
public:
    FramedAudioStream(std::unique_ptr<ByteSource> source, StreamKind kind, FrameParser parser,
                      uint64_t base, const AudioFrameHeader& first)
        : m_source(std::move(source)),
          m_kind(kind),
          m_parser(parser),
          m_base(base),
          m_first(first),
          m_scanner(*m_source, base),
          m_reader(*m_source, base, false) {}

    StreamKind kind() const override { return m_kind; }
    const std::string& name() const override { return m_source->name(); }

    bool nextAccessUnit(AccessUnit& unit) override {
        if (m_ended) return false;
        // The scanner stands on the frame's header; a frame cut short ends with the stream.
        const uint64_t start = m_nextStart;
        // A last frame with fewer bytes than its header claims is clipped to what the source still
        // has.
        const uint64_t frameEnd =
            start + std::min<uint64_t>(m_nextLength, m_scanner.peek(m_nextLength));
        // The next frame follows this one, or, after bytes that are no frame, further on.
        const uint64_t next = findFrame(frameEnd);
        unit.start = unit.anchor = start;
        // Ends at the next header, not at frameEnd, so stray bytes fall into this unit and the
        // units leave no gap.
        unit.end = next;
        unit.pts = unit.dts = m_time;
        unit.startsGop = false;
        // Stray bytes take no time. The first frame's duration serves for the whole stream because
        // findFrame accepts only headers with its key.
        m_time += m_first.duration;
        m_nextStart = next;
        return true;
    }

    void read(uint64_t offset, uint8_t* out, size_t count) override {
        m_reader.read(offset, out, count);
    }

private:
    // Stream offset of the first matching frame header at or after `from`, or of the stream's
    // end (the few bytes before it that cannot be a header go with the frame before).
    uint64_t findFrame(uint64_t from) {
        // `from` is a stream offset and the scanner counts source bytes, hence m_base.
        m_scanner.skip(m_base + from - m_scanner.position());
        bool warned = false;
        while (true) {
            size_t n = m_scanner.peek(16);
            // No header fits in under 4 bytes. The unit being built still goes out; the next call
            // returns false.
            if (n < 4) {
                m_ended = true;
                return m_scanner.position() + n - m_base;
            }
            auto header = m_parser(m_scanner.data(), n);
            // The key turns away chance sync patterns and frames of another format. The length is
            // taken anew since it can differ between frames.
            if (header && header->key == m_first.key) {
                m_nextLength = header->length;
                return m_scanner.position() - m_base;
            }
            // One warning for each gap, however many bytes it spans.
            if (!warned && m_gapsReported < kGapsReported) {
                ++m_gapsReported;
                base::logMessage(base::LogLevel::Warning,
                                 "WARN: %s: no audio frame at byte %llu; searching the next\n",
                                 m_source->name().c_str(),
                                 static_cast<unsigned long long>(m_scanner.position()));
                warned = true;
            }
            m_scanner.skip(1);
        }
    }

    std::unique_ptr<ByteSource> m_source;
    StreamKind m_kind;
    FrameParser m_parser;
    uint64_t m_base;
    AudioFrameHeader m_first;
    ByteScanner m_scanner;  // on the header of the frame at m_nextStart
    PayloadReader m_reader;
    uint64_t m_nextStart = 0;
    // Initialised from m_first, which must therefore be declared earlier.
    uint64_t m_nextLength = m_first.length;
    bool m_ended = false;
    int64_t m_time = 0;
    int m_gapsReported = 0;
};

}  // namespace

std::optional<AudioFrameHeader> parseMpegAudioHeader(const uint8_t* p, size_t n) {
    if (n < 4) return std::nullopt;
    const std::optional<mpeg::MpegAudioHeader> frame =
        mpeg::parseMpegAudioHeader(base::readBe32(p));
    if (!frame) return std::nullopt;
    AudioFrameHeader h;
    h.layer = frame->layer;
    h.mpegVersion = frame->version;
    h.sampleRate = static_cast<uint32_t>(frame->sampleRate);
    h.length = static_cast<uint32_t>(frame->frameBytes);
    // 1152 samples at 48000 Hz give 648000 units (24 ms). The product exceeds 32 bits, so it is
    // formed in 64.
    h.duration = int64_t{frame->samplesPerFrame} * kClockRate / frame->sampleRate;
    // Version, layer and sample rate: the protection bit may change from frame to frame.
    h.key = (uint32_t{p[1]} & 0xFE) << 8 | (p[2] & 0x0C);
    return h;
}

std::optional<AudioFrameHeader> parseAc3Header(const uint8_t* p, size_t n) {
    if (n < 6 || p[0] != 0x0B || p[1] != 0x77) return std::nullopt;
    const unsigned fscod = p[4] >> 6, frmsizecod = p[4] & 0x3F, bsid = p[5] >> 3;
    // Code 37 is the last with a table entry (37 / 2 = 18); a larger one would index past
    // kAc3Rates.
    if (fscod == 3 || frmsizecod >= 38 || bsid > 10) return std::nullopt;
    AudioFrameHeader h;
    h.sampleRate = kAc3SampleRates[fscod];
    const uint32_t kbps = kAc3Rates[frmsizecod / 2];
    uint32_t words;
    // A frame is 1536 samples. At 448 kbit/s that is 896 words at 48 kHz, and at 44.1 kHz 975
    // words, or 976 when the code is odd.
    if (fscod == 0)
        words = 2 * kbps;
    else if (fscod == 1)
        words = kbps * 1000 * 1536 / 44100 / 16 + (frmsizecod & 1);
    else
        words = 3 * kbps;
    h.length = 2 * words;
    h.duration = int64_t{1536} * kClockRate / h.sampleRate;
    // The bit rate is left out, so a change of it within a file does not count as a gap.
    h.key = fscod;
    return h;
}

// `first` must be the header found at `base`: its length is used for the first unit without
// parsing again.
std::unique_ptr<ElementaryStream> openFramedAudio(std::unique_ptr<ByteSource> source,
                                                  StreamKind kind, FrameParser parser,
                                                  uint64_t base, const AudioFrameHeader& first) {
    return std::make_unique<FramedAudioStream>(std::move(source), kind, parser, base, first);
}

namespace {

// A header at `offset` and, unless the file ends within the frame, a matching one after it.
std::optional<AudioFrameHeader> probeFrames(ByteSource& source, uint64_t offset,
                                            FrameParser parser) {
    // A sync pattern can occur by chance in other data, so one header is not enough when more
    // bytes follow the frame.
    uint8_t bytes[16];
    size_t n = source.readAt(offset, bytes, sizeof bytes);
    auto first = parser(bytes, n);
    if (!first) return std::nullopt;
    n = source.readAt(offset + first->length, bytes, sizeof bytes);
    // Nothing at the place of a second frame: a file of a single frame, whole or cut short, is
    // accepted.
    if (n == 0) return first;
    auto second = parser(bytes, n);
    if (!second || second->key != first->key) return std::nullopt;
    return first;
}

// Bytes taken by an ID3v2 tag at the start of the file, else 0.
uint64_t id3TagSize(ByteSource& source) {
    uint8_t b[10];
    if (source.readAt(0, b, 10) < 10 || b[0] != 'I' || b[1] != 'D' || b[2] != '3') return 0;
    // Each size byte carries 7 bits, so a set top bit means this is no valid tag.
    if ((b[6] | b[7] | b[8] | b[9]) & 0x80) return 0;
    // Size bytes 0, 0, 2, 1 mean 2 * 128 + 1 = 257; with the 10-byte header the audio starts at
    // 267.
    uint64_t size = (uint64_t{b[6]} << 21) | (b[7] << 14) | (b[8] << 7) | b[9];
    // Flag bit 4 announces a 10-byte footer, which the size does not include.
    return 10 + size + ((b[5] & 0x10) ? 10 : 0);
}

}  // namespace

bool looksLikeMpegAudio(ByteSource& source) {
    return probeFrames(source, id3TagSize(source), parseMpegAudioHeader).has_value();
}

bool looksLikeAc3(ByteSource& source) { return probeFrames(source, 0, parseAc3Header).has_value(); }

std::unique_ptr<ElementaryStream> openMpegAudio(std::unique_ptr<ByteSource> source) {
    // The probe and the stream must use the same base; it keeps the tag out of the stream's
    // offsets.
    uint64_t base = id3TagSize(*source);
    auto first = probeFrames(*source, base, parseMpegAudioHeader);
    // fatal throws, so `first` holds a header from here on.
    if (!first) base::fatal("ERR:  %s: no MPEG audio frame at its start\n", source->name().c_str());
    if (first->mpegVersion != 1 || first->layer != 2 || first->sampleRate != 48000)
        base::fatal(
            "ERR:  %s: MPEG-%s Layer %d audio at %u Hz; DVD MPEG audio is MPEG-1 Layer II "
            "at 48000 Hz\n",
            source->name().c_str(),
            first->mpegVersion == 1   ? "1"
            : first->mpegVersion == 2 ? "2"
                                      : "2.5",
            first->layer, first->sampleRate);
    return openFramedAudio(std::move(source), StreamKind::MpegAudio, parseMpegAudioHeader, base,
                           *first);
}

// Unlike MPEG audio, no tag is skipped: the sync word has to be at byte 0.
std::unique_ptr<ElementaryStream> openAc3(std::unique_ptr<ByteSource> source) {
    auto first = probeFrames(*source, 0, parseAc3Header);
    if (!first) base::fatal("ERR:  %s: no AC-3 frame at its start\n", source->name().c_str());
    if (first->sampleRate != 48000)
        base::fatal("ERR:  %s: AC-3 audio at %u Hz; DVD AC-3 is 48000 Hz\n", source->name().c_str(),
                    first->sampleRate);
    return openFramedAudio(std::move(source), StreamKind::Ac3, parseAc3Header, 0, *first);
}

}  // namespace tavrel::mux
