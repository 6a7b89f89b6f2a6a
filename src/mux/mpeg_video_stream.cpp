// MPEG-1/MPEG-2 video elementary streams: indexed once (pictures, their headers, GOP starts),
// then timed from the frame rate, the field counts and the temporal references.
#include <algorithm>
#include <vector>

#include "base/log.h"
#include "mux/elementary_stream.h"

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

class MpegVideoStream : public ElementaryStream {
public:
    MpegVideoStream(std::unique_ptr<ByteSource> source, std::vector<Picture> pictures,
                    bool appendEnd)
        : m_source(std::move(source)),
          m_fileSize(m_source->size()),
          m_size(m_fileSize + (appendEnd ? 4 : 0)),
          m_pictures(std::move(pictures)),
          m_reader(*m_source, 0, m_fileSize, false) {}

    StreamKind kind() const override { return StreamKind::MpegVideo; }
    const std::string& name() const override { return m_source->name(); }
    uint64_t size() const override { return m_size; }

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
        for (; count > 0; --count, ++offset, ++out) *out = kSequenceEndCode[offset - m_fileSize];
    }

private:
    std::unique_ptr<ByteSource> m_source;
    uint64_t m_fileSize;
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
    bool endsWithEndCode = false;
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
            } else if (id == 8 && !pictures.empty()) {
                const int structure = d[6] & 3;
                const bool topFirst = (d[7] & 0x80) != 0, repeat = (d[7] & 0x02) != 0;
                int fields = structure == 3 ? 2 : 1;
                if (structure == 3 && repeat) fields = progressiveSequence ? (topFirst ? 6 : 4) : 3;
                pictures.back().fields = fields;
            }
        } else if (code == 0xB7) {
            endsWithEndCode = true;
        }
        scanner.skip(4);
    }
    if (pictures.empty()) base::fatal("ERR:  %s: no picture in the video stream\n", name);
    // A still is shown at once only when the decoder sees the sequence end; add one if missing.
    bool appendEnd = !endsWithEndCode;
    if (endsWithEndCode) {
        uint8_t tail[4];
        appendEnd = source->size() < 4 || source->readAt(source->size() - 4, tail, 4) < 4 ||
                    tail[0] != 0 || tail[1] != 0 || tail[2] != 1 || tail[3] != 0xB7;
    }
    timePictures(pictures, kFrameTime[frameRateCode]);
    return std::make_unique<MpegVideoStream>(std::move(source), std::move(pictures), appendEnd);
}

}  // namespace tavrel::mux
