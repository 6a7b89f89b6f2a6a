// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Hand-made program streams for the scanner tests: 2048-byte packs with pack headers, NAV packs,
// video elementary-stream pieces, LPCM, AC-3, MPEG audio and sub-picture packets, laid out from
// the MPEG-2 systems format so each rule of the scanner can be shown on a few sectors.
#include <algorithm>
#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

namespace tavrel::testing {

using Bytes = std::vector<std::uint8_t>;

inline constexpr int kPack = 2048;

inline void putTimeStamp(std::uint8_t* p, int prefix, std::int64_t t) {
    p[0] = static_cast<std::uint8_t>(prefix << 4 | ((t >> 29) & 0x0E) | 1);
    p[1] = static_cast<std::uint8_t>(t >> 22);
    p[2] = static_cast<std::uint8_t>(((t >> 14) & 0xFE) | 1);
    p[3] = static_cast<std::uint8_t>(t >> 7);
    p[4] = static_cast<std::uint8_t>(((t << 1) & 0xFE) | 1);
}

inline std::int64_t getTimeStamp(const std::uint8_t* p) {
    return (std::int64_t(p[0] & 0x0E) << 29) | (std::int64_t(p[1]) << 22) |
           (std::int64_t(p[2] & 0xFE) << 14) | (std::int64_t(p[3]) << 7) | (p[4] >> 1);
}

// ISO/IEC 13818-1 pack header, 14 bytes, no stuffing.
inline void putPackHeader(std::uint8_t* p, std::int64_t scr) {
    p[0] = 0;
    p[1] = 0;
    p[2] = 1;
    p[3] = 0xBA;
    p[4] = static_cast<std::uint8_t>(0x44 | ((scr >> 27) & 0x38) | ((scr >> 28) & 0x03));
    p[5] = static_cast<std::uint8_t>(scr >> 20);
    p[6] = static_cast<std::uint8_t>(((scr >> 12) & 0xF8) | 0x04 | ((scr >> 13) & 0x03));
    p[7] = static_cast<std::uint8_t>(scr >> 5);
    p[8] = static_cast<std::uint8_t>(((scr & 0x1F) << 3) | 0x04);
    p[9] = 0x01;
    p[10] = 0x01;
    p[11] = 0x89;
    p[12] = 0xC3;  // 10.08 Mbit/s
    p[13] = 0xF8;
}

inline std::int64_t getScr(const std::uint8_t* p) {
    return (std::int64_t(p[4] & 0x38) << 27) | (std::int64_t(p[4] & 0x03) << 28) |
           (std::int64_t(p[5]) << 20) | (std::int64_t(p[6] & 0xF8) << 12) |
           (std::int64_t(p[6] & 0x03) << 13) | (std::int64_t(p[7]) << 5) | (p[8] >> 3);
}

// MPEG-2 video pieces.
inline Bytes sequenceHeader(int width, int height, int aspect, int rate) {
    return {0,
            0,
            1,
            0xB3,
            static_cast<std::uint8_t>(width >> 4),
            static_cast<std::uint8_t>((width & 15) << 4 | height >> 8),
            static_cast<std::uint8_t>(height),
            static_cast<std::uint8_t>(aspect << 4 | rate),
            0x04,
            0xE2,
            0x23,
            0x80};
}
inline Bytes sequenceExtension() { return {0, 0, 1, 0xB5, 0x14, 0x8A, 0x00, 0x01, 0x00, 0x00}; }
inline Bytes displayExtension(int videoFormat) {
    return {0,    0,    1,    0xB5, static_cast<std::uint8_t>(0x20 | videoFormat << 1),
            0x0B, 0x42, 0x12, 0x00};
}
inline Bytes groupOfPictures() { return {0, 0, 1, 0xB8, 0x00, 0x08, 0x00, 0x40}; }
// type 1 I, 2 P, 3 B.
inline Bytes picture(int temporal, int type) {
    return {0,
            0,
            1,
            0x00,
            static_cast<std::uint8_t>(temporal >> 2),
            static_cast<std::uint8_t>((temporal & 3) << 6 | type << 3),
            0xFF,
            0xF8};
}
// structure 3 frame, 1/2 field.
inline Bytes pictureCodingExtension(int structure, bool repeatFirstField) {
    return {0,
            0,
            1,
            0xB5,
            0x8F,
            0xFF,
            static_cast<std::uint8_t>(0xF0 | structure),
            static_cast<std::uint8_t>(0x80 | (repeatFirstField ? 2 : 0)),
            0x80};
}
inline Bytes slice(int size) {
    Bytes b = {0, 0, 1, 0x01};
    for (int i = 0; i < size; ++i) b.push_back(static_cast<std::uint8_t>(0x11 + i % 200));
    return b;
}
inline Bytes sequenceEnd() { return {0, 0, 1, 0xB7}; }

inline Bytes join(std::initializer_list<Bytes> parts) {
    Bytes all;
    for (const Bytes& p : parts) all.insert(all.end(), p.begin(), p.end());
    return all;
}

// A frame-picture I frame of an MPEG-2 still: sequence header, extension, GOP, picture.
inline Bytes stillFrame(int width, int height, int aspect, int rate, int sliceBytes = 100) {
    return join({sequenceHeader(width, height, aspect, rate), sequenceExtension(),
                 groupOfPictures(), picture(0, 1), pictureCodingExtension(3, false),
                 slice(sliceBytes)});
}

// One MPEG-1 Layer II 48 kHz frame header (192 kbit/s: 576 bytes a frame).
inline Bytes mpegAudioFrame(int bytes = 576) {
    Bytes frame(bytes, 0x55);
    frame[0] = 0xFF;
    frame[1] = 0xFD;
    frame[2] = 0xA4;
    frame[3] = 0x04;  // index 10 = 192k
    return frame;
}

class VobBuilder {
public:
    explicit VobBuilder(std::int64_t scr = 0, std::int64_t step = 300) : m_scr(scr), m_step(step) {}

    std::int64_t scr() const { return m_scr; }
    void setScr(std::int64_t scr) { m_scr = scr; }
    int sectors() const { return static_cast<int>(m_bytes.size() / kPack); }
    Bytes& bytes() { return m_bytes; }
    std::uint8_t* sector(int index) { return m_bytes.data() + index * kPack; }

    // A NAV pack: a system header whose length field is headerLength (18 for DVD), then the PCI
    // and DSI packets right after it.
    void nav(int headerLength = 18) {
        std::uint8_t* p = begin();
        p[14] = 0;
        p[15] = 0;
        p[16] = 1;
        p[17] = 0xBB;
        p[18] = static_cast<std::uint8_t>(headerLength >> 8);
        p[19] = static_cast<std::uint8_t>(headerLength);
        int at = 20 + headerLength;
        putPrivate2(p, at, 980, 0x00);
        putPrivate2(p, at + 986, 1018, 0x01);
    }

    // A PES packet as the pack's first packet; the rest of the pack becomes padding.
    void packet(int streamId, std::int64_t pts, const Bytes& payload, std::int64_t dts = -1) {
        std::uint8_t* p = begin();
        int headerLength = (pts >= 0 ? 5 : 0) + (dts >= 0 ? 5 : 0);
        int room = kPack - 14 - 9 - headerLength;
        const int size = std::min<int>(static_cast<int>(payload.size()), room);
        int spare = room - size;
        if (spare > 0 && spare < 6) {  // too short for padding: stuff the header instead
            headerLength += spare;
            spare = 0;
        }
        const int length = 3 + headerLength + size;
        p[14] = 0;
        p[15] = 0;
        p[16] = 1;
        p[17] = static_cast<std::uint8_t>(streamId);
        p[18] = static_cast<std::uint8_t>(length >> 8);
        p[19] = static_cast<std::uint8_t>(length);
        p[20] = 0x81;
        p[21] = static_cast<std::uint8_t>((pts >= 0 ? 0x80 : 0) | (dts >= 0 ? 0x40 : 0));
        p[22] = static_cast<std::uint8_t>(headerLength);
        int at = 23;
        if (pts >= 0) {
            putTimeStamp(p + at, dts >= 0 ? 3 : 2, pts);
            at += 5;
        }
        if (dts >= 0) {
            putTimeStamp(p + at, 1, dts);
            at += 5;
        }
        while (at < 23 + headerLength) p[at++] = 0xFF;
        std::copy(payload.begin(), payload.begin() + size, p + at);
        at += size;
        if (spare > 0) padding(p, at, kPack - at);
    }

    // Video elementary stream over as many packs as needed; the first carries pts.
    void video(std::int64_t pts, const Bytes& es, std::int64_t dts = -1) {
        std::size_t done = 0;
        bool first = true;
        while (done < es.size()) {
            const int room = kPack - 23 - (first && pts >= 0 ? (dts >= 0 ? 10 : 5) : 0);
            const std::size_t take = std::min<std::size_t>(room, es.size() - done);
            packet(0xE0, first ? pts : -1, Bytes(es.begin() + done, es.begin() + done + take),
                   first ? dts : -1);
            done += take;
            first = false;
        }
    }

    // LPCM: 16-bit, 48 kHz, stereo unless format says otherwise.
    void lpcm(std::int64_t pts, int frames, int dataBytes = 1984, int substream = 0xA0,
              std::uint8_t format = 0x01) {
        const std::uint8_t header[] = {static_cast<std::uint8_t>(substream),
                                       static_cast<std::uint8_t>(frames),
                                       0x00,
                                       0x04,
                                       0x00,
                                       format,
                                       0x80};
        Bytes payload(sizeof header + static_cast<std::size_t>(dataBytes), 0x10);
        std::copy(std::begin(header), std::end(header), payload.begin());
        packet(0xBD, pts, payload);
    }

    void privateStream1(std::int64_t pts, const Bytes& payload) { packet(0xBD, pts, payload); }

    void mpegAudio(std::int64_t pts, const Bytes& payload, int stream = 0) {
        packet(0xC0 + stream, pts, payload);
    }

    void raw(const Bytes& sector) {
        m_bytes.insert(m_bytes.end(), sector.begin(), sector.end());
        m_bytes.resize(m_bytes.size() + (kPack - sector.size() % kPack) % kPack, 0);
    }

    void save(const std::string& path) const {
        std::ofstream out(path, std::ios::binary);
        out.write(reinterpret_cast<const char*>(m_bytes.data()),
                  static_cast<std::streamsize>(m_bytes.size()));
    }

private:
    std::uint8_t* begin() {
        m_bytes.resize(m_bytes.size() + kPack, 0);
        std::uint8_t* p = m_bytes.data() + m_bytes.size() - kPack;
        putPackHeader(p, m_scr);
        m_scr += m_step;
        return p;
    }

    static void putPrivate2(std::uint8_t* p, int at, int length, int substream) {
        if (at + 6 > kPack) return;
        p[at] = 0;
        p[at + 1] = 0;
        p[at + 2] = 1;
        p[at + 3] = 0xBF;
        p[at + 4] = static_cast<std::uint8_t>(length >> 8);
        p[at + 5] = static_cast<std::uint8_t>(length);
        if (at + 6 < kPack) p[at + 6] = static_cast<std::uint8_t>(substream);
    }

    static void padding(std::uint8_t* p, int at, int size) {
        p[at] = 0;
        p[at + 1] = 0;
        p[at + 2] = 1;
        p[at + 3] = 0xBE;
        p[at + 4] = static_cast<std::uint8_t>((size - 6) >> 8);
        p[at + 5] = static_cast<std::uint8_t>(size - 6);
        std::fill(p + at + 6, p + at + size, 0xFF);
    }

    Bytes m_bytes;
    std::int64_t m_scr;
    std::int64_t m_step;
};

}  // namespace tavrel::testing
