// SPDX-License-Identifier: GPL-3.0-or-later
#include "media/mpeg_audio_scan.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "base/byte_order.h"
#include "mpeg/audio_header.h"

namespace tavrel::media::detail {
namespace {

// The decoder's own delay, which FFmpeg adds to the encoder delay LAME records.
constexpr int kDecoderDelay = 528 + 1;
constexpr size_t kWindow = 1 << 20;

using Header = mpeg::MpegAudioHeader;

// A frame header, or nothing when the four bytes are not one (free format counts as not one).
std::optional<Header> parseHeader(const uint8_t* p) {
    return mpeg::parseMpegAudioHeader(base::readBe32(p));
}

// Reads the file through a sliding window so headers can be looked at by offset.
class Window {
public:
    Window(const ReadAt& read, int64_t size) : m_read(read), m_size(size) {}
    // Pointer to n bytes at offset, or null past the end.
    const uint8_t* at(int64_t offset, size_t n) {
        if (offset < 0 || offset + int64_t(n) > m_size) return nullptr;
        if (offset < m_start || offset + int64_t(n) > m_start + int64_t(m_used)) {
            if (m_bytes.size() < std::max(kWindow, n)) m_bytes.resize(std::max(kWindow, n));
            m_used = m_read(offset, m_bytes.data(), m_bytes.size());
            m_start = offset;
            if (m_used < n) return nullptr;
        }
        return m_bytes.data() + (offset - m_start);
    }

private:
    const ReadAt& m_read;
    int64_t m_size;
    int64_t m_start = 0;
    size_t m_used = 0;
    std::vector<uint8_t> m_bytes;
};

struct InfoTag {
    bool present = false;
    std::optional<uint32_t> frames;
    bool hasDelays = false;
    int startPad = 0;
    int endPad = 0;
};

// The Xing/Info frame (a silent first frame that decoders skip) and LAME's delay fields.
InfoTag readInfoTag(const uint8_t* frame, const Header& h) {
    InfoTag tag;
    const int sideInfo = h.version == 1 ? (h.channels == 1 ? 17 : 32) : (h.channels == 1 ? 9 : 17);
    const int at = 4 + sideInfo;
    if (h.layer != 3 || at + 8 > h.frameBytes) return tag;
    const uint8_t* x = frame + at;
    if (std::memcmp(x, "Xing", 4) != 0 && std::memcmp(x, "Info", 4) != 0) {
        // A VBRI tag sits at a fixed place; its frame is skipped too, but its delays are not
        // used, so leave such files to the slow path.
        if (4 + 32 + 4 <= h.frameBytes && std::memcmp(frame + 36, "VBRI", 4) == 0)
            tag.present = true;
        return tag;
    }
    tag.present = true;
    const uint32_t flags = base::readBe32(x + 4);
    int offset = at + 8;
    if (flags & 1) {
        if (offset + 4 > h.frameBytes) return tag;
        tag.frames = base::readBe32(frame + offset);
        offset += 4;
    }
    if (flags & 2) offset += 4;
    if (flags & 4) offset += 100;
    if (flags & 8) offset += 4;
    if (offset + 24 > h.frameBytes) return tag;
    const uint8_t* version = frame + offset;
    if (std::memcmp(version, "LAME", 4) == 0 || std::memcmp(version, "Lavf", 4) == 0 ||
        std::memcmp(version, "Lavc", 4) == 0) {
        const uint8_t* d = frame + offset + 21;
        const uint32_t v = uint32_t(d[0]) << 16 | uint32_t(d[1]) << 8 | d[2];
        tag.hasDelays = true;
        tag.startPad = int(v >> 12);
        tag.endPad = int(v & 4095);
    }
    return tag;
}

}  // namespace

std::optional<MpegAudioLength> scanMpegAudio(const ReadAt& read, int64_t fileSize) {
    Window window(read, fileSize);
    int64_t offset = 0;
    // ID3v2 tags in front (there may be several).
    while (const uint8_t* id3 = window.at(offset, 10)) {
        if (std::memcmp(id3, "ID3", 3) != 0) break;
        if ((id3[6] | id3[7] | id3[8] | id3[9]) & 0x80) return std::nullopt;
        const int64_t size =
            int64_t(id3[6]) << 21 | int64_t(id3[7]) << 14 | int64_t(id3[8]) << 7 | id3[9];
        offset += 10 + size + ((id3[5] & 0x10) ? 10 : 0);
    }
    const uint8_t* p = window.at(offset, 4);
    if (!p) return std::nullopt;
    const std::optional<Header> first = parseHeader(p);
    if (!first) return std::nullopt;

    InfoTag tag;
    if (const uint8_t* frame = window.at(offset, size_t(first->frameBytes)))
        tag = readInfoTag(frame, *first);
    if (tag.present && !tag.frames && !tag.hasDelays) return std::nullopt;
    if (tag.present) offset += first->frameBytes;

    int64_t frames = 0;
    for (;;) {
        if (offset == fileSize) break;
        const uint8_t* h = window.at(offset, 4);
        const std::optional<Header> header = h ? parseHeader(h) : std::nullopt;
        if (!header) {
            // Only the usual trailing tags may follow the last frame.
            const uint8_t* tail = window.at(offset, 3);
            if (!tail) return std::nullopt;
            if (std::memcmp(tail, "TAG", 3) == 0 && fileSize - offset == 128) break;
            const uint8_t* ape = window.at(offset, 8);
            if (ape && std::memcmp(ape, "APETAGEX", 8) == 0) break;
            return std::nullopt;
        }
        if (header->version != first->version || header->layer != first->layer ||
            header->sampleRate != first->sampleRate)
            return std::nullopt;
        if (offset + header->frameBytes > fileSize) return std::nullopt;  // a cut last frame
        offset += header->frameBytes;
        ++frames;
    }
    if (frames == 0) return std::nullopt;

    int64_t samples = frames * first->samplesPerFrame;
    if (tag.hasDelays) {
        // FFmpeg drops the recorded delay plus its decoder's own at the start, and at the end the
        // padding less that same decoder delay, where the tag's frame count says the stream ends.
        if (!tag.frames || int64_t(*tag.frames) != frames) return std::nullopt;
        samples -= int64_t(tag.startPad) + kDecoderDelay;
        samples -= std::max(0, tag.endPad - kDecoderDelay);
    } else if (tag.frames && int64_t(*tag.frames) != frames) {
        return std::nullopt;
    }
    if (samples <= 0) return std::nullopt;
    return MpegAudioLength{samples, first->sampleRate};
}

}  // namespace tavrel::media::detail
