// SPDX-License-Identifier: GPL-3.0-or-later
// LPCM from a WAV file: stereo, 48 or 96 kHz, 16 or 24 bits, the 44-byte header skipped,
// little-endian samples turned big-endian (and 24-bit ones grouped) as DVD LPCM carries them.
#include <algorithm>
#include <cstring>
#include <vector>

#include "base/byte_order.h"
#include "base/log.h"
#include "mux/elementary_stream.h"

namespace tavrel::mux {
namespace {

constexpr uint64_t kWavHeaderSize = 44;
constexpr uint64_t kChannels = 2;
// DVD LPCM frames last 1/600 s.
constexpr int64_t kFrameTime = 27000000 / 600;
constexpr size_t kWideGroupFrames = 2;

LpcmLayout layoutFor(uint32_t rate, uint32_t bits) {
    LpcmLayout layout;
    const size_t frameBytes = kChannels * bits / 8;
    layout.frameBytes = rate / 600 * frameBytes;
    layout.groupBytes = bits == 24 ? kWideGroupFrames * frameBytes : frameBytes;
    // Quantization in the top two bits (0 16-bit, 2 24-bit), 96 kHz in bit 4, channels - 1.
    layout.formatByte = static_cast<uint8_t>((bits == 24 ? 0x80 : 0) | (rate == 96000 ? 0x10 : 0) |
                                             (kChannels - 1));
    return layout;
}

class LpcmStream : public ElementaryStream {
public:
    LpcmStream(std::unique_ptr<ByteSource> source, bool swap, uint32_t rate, uint32_t bits)
        : m_source(std::move(source)),
          m_reader(*m_source, kWavHeaderSize, swap && bits == 16),
          m_layout(layoutFor(rate, bits)),
          m_wide(bits == 24) {}

    StreamKind kind() const override { return StreamKind::Lpcm; }
    const std::string& name() const override { return m_source->name(); }
    const LpcmLayout* lpcmLayout() const override { return &m_layout; }

    bool nextAccessUnit(AccessUnit& unit) override {
        const uint64_t frameBytes = m_layout.frameBytes;
        const uint64_t start = m_next * frameBytes;
        const uint64_t have = m_source->sizeUpTo(kWavHeaderSize + start + frameBytes);
        const uint64_t inFile = have > kWavHeaderSize + start ? have - kWavHeaderSize - start : 0;
        const uint64_t sampleFrame = kChannels * (m_wide ? 3 : 2);
        // A sample frame cut off at the end of the file is no sound; packets carry whole ones,
        // and at 24 bits whole pairs of them: a last odd frame is held for one more (a silent
        // one would click at a join to the next song).
        uint64_t bytes = inFile / sampleFrame * sampleFrame;
        if (m_wide)
            bytes = (bytes + m_layout.groupBytes - 1) / m_layout.groupBytes * m_layout.groupBytes;
        if (bytes == 0) return false;
        m_dataEnd = start + inFile / sampleFrame * sampleFrame;
        unit.start = unit.anchor = start;
        unit.end = start + bytes;
        unit.pts = unit.dts = static_cast<int64_t>(m_next) * kFrameTime;
        unit.startsGop = false;
        ++m_next;
        return true;
    }

    void read(uint64_t offset, uint8_t* out, size_t count) override {
        if (!m_wide) {
            m_reader.read(offset, out, count);
            return;
        }
        // Offsets and counts are whole groups (the multiplexer cuts payloads so).
        m_group.assign(count, 0);
        const uint64_t inFile =
            offset < m_dataEnd ? std::min<uint64_t>(count, m_dataEnd - offset) : 0;
        if (inFile > 0) m_reader.read(offset, m_group.data(), static_cast<size_t>(inFile));
        const size_t frameBytes = m_layout.groupBytes / kWideGroupFrames;
        if (inFile >= frameBytes && inFile < count)
            std::copy_n(m_group.data() + inFile - frameBytes, frameBytes, m_group.data() + inFile);
        const size_t groupBytes = m_layout.groupBytes;
        for (size_t at = 0; at + groupBytes <= count; at += groupBytes) {
            const uint8_t* in = m_group.data() + at;  // 4 samples of 3 bytes, little-endian
            uint8_t* group = out + at;
            for (size_t i = 0; i < 4; ++i) {
                group[2 * i] = in[3 * i + 2];
                group[2 * i + 1] = in[3 * i + 1];
                group[8 + i] = in[3 * i];
            }
        }
    }

private:
    std::unique_ptr<ByteSource> m_source;
    PayloadReader m_reader;
    LpcmLayout m_layout;
    bool m_wide;
    uint64_t m_next = 0;
    uint64_t m_dataEnd = 0;  // whole sample frames of the file seen so far
    std::vector<uint8_t> m_group;
};

}  // namespace

std::unique_ptr<ElementaryStream> openLpcm(std::unique_ptr<ByteSource> source) {
    const char* name = source->name().c_str();
    uint8_t header[kWavHeaderSize];
    const size_t got = source->readAt(0, header, kWavHeaderSize);
    if (got < kWavHeaderSize)
        base::fatal("ERR:  %s: too short for a WAV header (%zu bytes)\n", name, got);
    // The byte order follows the first header byte alone, as the build's WAV files expect.
    const bool swap = header[0] == 'R' || header[0] == 'I' || header[0] == 'F';
    uint32_t rate = 48000, bits = 16;
    if (std::memcmp(header, "RIFF", 4) == 0 && std::memcmp(header + 8, "WAVEfmt ", 8) == 0) {
        uint32_t format = base::readLe16(header + 20), channels = base::readLe16(header + 22);
        rate = base::readLe32(header + 24);
        bits = base::readLe16(header + 34);
        if (format != 1 || channels != 2 || (rate != 48000 && rate != 96000) ||
            (bits != 16 && bits != 24))
            base::fatal(
                "ERR:  %s: WAV format %u with %u channels, %u Hz, %u bits; DVD LPCM "
                "here needs PCM (1), 2 channels, 48000 or 96000 Hz, 16 or 24 bits\n",
                name, format, channels, rate, bits);
    } else {
        base::logMessage(base::LogLevel::Warning,
                         "WARN: %s has no RIFF WAVE header; its 44 first bytes are skipped and "
                         "the samples taken %s\n",
                         name, swap ? "as little-endian" : "as big-endian");
    }
    return std::make_unique<LpcmStream>(std::move(source), swap, rate, bits);
}

}  // namespace tavrel::mux
