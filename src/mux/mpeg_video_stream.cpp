// SPDX-License-Identifier: GPL-3.0-or-later
// MPEG-1/MPEG-2 video elementary streams: indexed once (pictures, their headers, GOP starts),
// then timed from the frame rate, the field counts and the temporal references.
#include <algorithm>
#include <vector>

#include "base/log.h"
#include "mux/elementary_stream.h"
#include "mux/skipped_picture.h"

namespace tavrel::mux {
namespace {

constexpr uint8_t kSequenceEndCode[4] = {0, 0, 1, 0xB7};

// Nine hours at 30 frames per second: more than a DVD holds, and a bound on the index a damaged
// file full of picture start codes could grow.
constexpr size_t kMaxPictures = 1000000;

// 27 MHz units per frame by frame_rate_code 1..8.
constexpr int64_t kFrameTime[9] = {0,      1126125, 1125000, 1080000, 900900,
                                   900000, 540000,  450450,  450000};

struct Picture {
    uint64_t start = 0;   // first byte of the unit (sequence or GOP header when present)
    uint64_t anchor = 0;  // picture start code
    int gop = 0;
    int temporalReference = 0;
    int fields = 2;
    bool startsGop = false;
    int64_t pts = 0;
    int64_t dts = 0;
};

// The stream is the file's bytes up to its final sequence end code, then `tail`.
class MpegVideoStream : public ElementaryStream {
public:
    MpegVideoStream(std::unique_ptr<ByteSource> source, uint64_t fileBytes,
                    std::vector<Picture> pictures, std::vector<uint8_t> tail)
        : m_source(std::move(source)),
          m_fileSize(fileBytes),
          m_tail(std::move(tail)),
          m_size(m_fileSize + m_tail.size()),
          m_pictures(std::move(pictures)),
          m_reader(*m_source, 0, false) {}

    StreamKind kind() const override { return StreamKind::MpegVideo; }
    const std::string& name() const override { return m_source->name(); }

    bool nextAccessUnit(AccessUnit& unit) override {
        if (m_next >= m_pictures.size()) return false;
        const Picture& p = m_pictures[m_next];
        // Bytes before the first picture's headers go with it; the end code with the last one.
        unit.start = m_next == 0 ? 0 : p.start;
        unit.end = m_next + 1 < m_pictures.size() ? m_pictures[m_next + 1].start : m_size;
        unit.anchor = p.anchor;
        unit.pts = p.pts;
        unit.dts = p.dts;
        unit.startsGop = p.startsGop;
        ++m_next;
        return true;
    }

    void read(uint64_t offset, uint8_t* out, size_t count) override {
        if (offset < m_fileSize) {
            size_t n = static_cast<size_t>(std::min<uint64_t>(count, m_fileSize - offset));
            m_reader.read(offset, out, n);
            out += n;
            offset += n;
            count -= n;
        }
        for (; count > 0; --count, ++offset, ++out) *out = m_tail[offset - m_fileSize];
    }

private:
    std::unique_ptr<ByteSource> m_source;
    uint64_t m_fileSize;
    std::vector<uint8_t> m_tail;
    uint64_t m_size;
    std::vector<Picture> m_pictures;
    PayloadReader m_reader;
    size_t m_next = 0;
};

// Rounds to the 90 kHz grid the time stamps carry.
int64_t onTickGrid(int64_t halfFields, int64_t frameTime) {
    int64_t t = halfFields * frameTime / 2;
    return (t + 150) / 300 * 300;
}

void timePictures(std::vector<Picture>& pictures, int64_t frameTime) {
    // Decoding runs in stream order; display in temporal-reference order within each GOP. The
    // presentation is delayed by the largest lead of decoding over display (one frame for the
    // usual B-picture patterns, none for I or P only), so no picture shows before it decodes.
    std::vector<int64_t> decodeFields(pictures.size()), displayFields(pictures.size());
    int64_t fields = 0;
    for (size_t i = 0; i < pictures.size(); ++i) {
        decodeFields[i] = fields;
        fields += pictures[i].fields;
    }
    std::vector<size_t> order(pictures.size());
    for (size_t i = 0; i < order.size(); ++i) order[i] = i;
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
        if (pictures[a].gop != pictures[b].gop) return pictures[a].gop < pictures[b].gop;
        return pictures[a].temporalReference < pictures[b].temporalReference;
    });
    fields = 0;
    for (size_t i : order) {
        displayFields[i] = fields;
        fields += pictures[i].fields;
    }
    int64_t delay = 0;
    for (size_t i = 0; i < pictures.size(); ++i)
        delay = std::max(delay, decodeFields[i] - displayFields[i]);
    for (size_t i = 0; i < pictures.size(); ++i) {
        pictures[i].dts = onTickGrid(decodeFields[i], frameTime);
        pictures[i].pts = onTickGrid(displayFields[i] + delay, frameTime);
    }
}

}  // namespace

bool looksLikeMpegVideo(ByteSource& source) {
    uint8_t b[4];
    return source.readAt(0, b, 4) == 4 && b[0] == 0 && b[1] == 0 && b[2] == 1 && b[3] == 0xB3;
}

std::unique_ptr<ElementaryStream> openMpegVideo(std::unique_ptr<ByteSource> source) {
    const char* name = source->name().c_str();
    if (!looksLikeMpegVideo(*source))
        base::fatal("ERR:  %s: no MPEG video sequence header at its start\n", name);
    std::vector<Picture> pictures;
    int frameRateCode = 0;
    bool progressiveSequence = false;
    SkippedPictureFormat format;
    format.mpeg2 = false;
    bool endsWithEndCode = false;
    uint64_t endCodeAt = 0;
    int64_t headersStart = -1;  // first sequence or GOP header since the last picture
    bool gopSeen = false;
    int gop = 0;
    ByteScanner scanner(*source);
    while (true) {
        size_t n = scanner.peek(64 * 1024);
        if (n < 4) break;
        const uint8_t* d = scanner.data();
        size_t i = 0;
        while (i + 3 < n && !(d[i + 2] == 1 && d[i + 1] == 0 && d[i] == 0))
            i += d[i + 2] > 1 ? 3 : 1;
        if (i + 3 >= n) {
            scanner.skip(n - 3);
            continue;
        }
        scanner.skip(i);
        const uint64_t at = scanner.position();
        n = scanner.peek(12);
        d = scanner.data();
        const uint8_t code = d[3];
        endsWithEndCode = false;
        if (code == 0xB3 || code == 0xB8) {
            if (headersStart < 0) headersStart = static_cast<int64_t>(at);
            if (code == 0xB3 && n >= 8) {
                format.width = (d[4] << 4) | (d[5] >> 4);
                format.height = ((d[5] & 0x0F) << 8) | d[6];
                frameRateCode = d[7] & 0x0F;
                if (frameRateCode < 1 || frameRateCode > 8)
                    base::fatal("ERR:  %s: unknown frame rate code %d in the sequence header\n",
                                name, frameRateCode);
            }
            if (code == 0xB8) {
                if (gopSeen) ++gop;
                gopSeen = true;
            }
        } else if (code == 0x00) {
            if (frameRateCode == 0)
                base::fatal("ERR:  %s: picture before any sequence header\n", name);
            if (pictures.size() == kMaxPictures)
                base::fatal("ERR:  %s: more than %zu pictures\n", name, kMaxPictures);
            Picture p;
            p.start = headersStart >= 0 ? static_cast<uint64_t>(headersStart) : at;
            p.anchor = at;
            p.startsGop = headersStart >= 0;
            p.gop = gop;
            if (n >= 6) p.temporalReference = (d[4] << 2) | (d[5] >> 6);
            pictures.push_back(p);
            headersStart = -1;
        } else if (code == 0xB5 && n >= 9) {
            const int id = d[4] >> 4;
            if (id == 1) {
                progressiveSequence = (d[5] & 0x08) != 0;
                format.mpeg2 = true;
                format.progressiveSequence = progressiveSequence;
            } else if (id == 8 && !pictures.empty()) {
                const int structure = d[6] & 3;
                const bool topFirst = (d[7] & 0x80) != 0, repeat = (d[7] & 0x02) != 0;
                int fields = structure == 3 ? 2 : 1;
                if (structure == 3 && repeat) fields = progressiveSequence ? (topFirst ? 6 : 4) : 3;
                pictures.back().fields = fields;
            }
        } else if (code == 0xB7) {
            endsWithEndCode = true;
            endCodeAt = at;
        }
        scanner.skip(4);
    }
    if (pictures.empty()) base::fatal("ERR:  %s: no picture in the video stream\n", name);
    // The stream ends with two pictures that repeat the last one and a sequence end code. Some
    // players (VLC) pass a picture on only when the next start code has arrived, and the decoder
    // behind them shows a picture only when the next one is decoded: the page would appear only
    // when the next song's video comes, or never. The repeats take that wait, the standard
    // syntax stays whole, and other players simply show the same page two frames longer.
    const uint64_t fileBytes = endsWithEndCode ? endCodeAt : source->size();
    int lastReference = 0;
    for (const Picture& p : pictures)
        if (p.gop == pictures.back().gop)
            lastReference = std::max(lastReference, p.temporalReference);
    std::vector<uint8_t> tail;
    for (int repeat = 1; repeat <= 2; ++repeat) {
        Picture p;
        p.start = p.anchor = fileBytes + tail.size();
        p.gop = pictures.back().gop;
        p.temporalReference = lastReference + repeat;
        pictures.push_back(p);
        const std::vector<uint8_t> coded = skippedPicture(format, p.temporalReference);
        tail.insert(tail.end(), coded.begin(), coded.end());
    }
    tail.insert(tail.end(), std::begin(kSequenceEndCode), std::end(kSequenceEndCode));
    timePictures(pictures, kFrameTime[frameRateCode]);
    return std::make_unique<MpegVideoStream>(std::move(source), fileBytes, std::move(pictures),
                                             std::move(tail));
}

}  // namespace tavrel::mux
