// SPDX-License-Identifier: GPL-3.0-or-later
// LPCM from a WAV file: 48 kHz, 16-bit, stereo, the 44-byte header skipped, little-endian
// samples turned big-endian as DVD LPCM carries them.
#include <algorithm>
#include <cstring>

#include "base/byte_order.h"
#include "base/log.h"
#include "mux/elementary_stream.h"

namespace tavrel::mux {
namespace {

constexpr uint64_t kWavHeaderSize = 44;
// DVD LPCM frames last 1/600 s: 80 sample frames of 2 channels x 2 bytes.
constexpr uint64_t kFrameBytes = 320;
constexpr int64_t kFrameTime = 27000000 / 600;
constexpr uint64_t kSampleFrameBytes = 4;

class LpcmStream : public ElementaryStream {
public:
    LpcmStream(std::unique_ptr<ByteSource> source, bool swap)
        : m_source(std::move(source)), m_reader(*m_source, kWavHeaderSize, swap) {}

    StreamKind kind() const override { return StreamKind::Lpcm; }
    const std::string& name() const override { return m_source->name(); }

    bool nextAccessUnit(AccessUnit& unit) override {
        const uint64_t start = m_next * kFrameBytes;
        const uint64_t have = m_source->sizeUpTo(kWavHeaderSize + start + kFrameBytes);
        // A sample frame cut off at the end of the file is no sound; packets carry whole ones.
        const uint64_t bytes =
            have > kWavHeaderSize + start
                ? (have - kWavHeaderSize - start) / kSampleFrameBytes * kSampleFrameBytes
                : 0;
        if (bytes == 0) return false;
        unit.start = unit.anchor = start;
        unit.end = start + bytes;
        unit.pts = unit.dts = static_cast<int64_t>(m_next) * kFrameTime;
        unit.startsGop = false;
        ++m_next;
        return true;
    }

    void read(uint64_t offset, uint8_t* out, size_t count) override {
        m_reader.read(offset, out, count);
    }

private:
    std::unique_ptr<ByteSource> m_source;
    PayloadReader m_reader;
    uint64_t m_next = 0;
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
    if (std::memcmp(header, "RIFF", 4) == 0 && std::memcmp(header + 8, "WAVEfmt ", 8) == 0) {
        uint32_t format = base::readLe16(header + 20), channels = base::readLe16(header + 22);
        uint32_t rate = base::readLe32(header + 24), bits = base::readLe16(header + 34);
        if (format != 1 || channels != 2 || rate != 48000 || bits != 16)
            base::fatal(
                "ERR:  %s: WAV format %u with %u channels, %u Hz, %u bits; DVD LPCM "
                "here needs PCM (1), 2 channels, 48000 Hz, 16 bits\n",
                name, format, channels, rate, bits);
    } else {
        base::logMessage(base::LogLevel::Warning,
                         "WARN: %s has no RIFF WAVE header; its 44 first bytes are skipped and "
                         "the samples taken %s\n",
                         name, swap ? "as little-endian" : "as big-endian");
    }
    return std::make_unique<LpcmStream>(std::move(source), swap);
}

}  // namespace tavrel::mux
