/*
 * Builds 44-byte WAVE headers and streams 16-bit samples into a file behind one. A file passes
 * through createWavFile, a number of writeWavSamples calls and finishWavFile, after which the
 * writer can take another path. The calls share m_file, null while nothing is open, and
 * m_dataSize, which grows with the writes and gives the sizes patched in at the end. A failing
 * call leaves its reason in m_error.
 */
#include "media/wav_writer.h"

#include <algorithm>
#include <bit>
#include <cerrno>
#include <vector>

#include "base/text.h"
#include "mpeg/byte_order.h"

namespace tavrel::media {

std::array<uint8_t, kWavHeaderSize> wavHeader(int sampleRate, uint32_t dataSize) {
    constexpr int kChannels = 2;
    constexpr int kBytesPerFrame = kChannels * 2;
    std::array<uint8_t, kWavHeaderSize> h{};
    uint8_t* p = h.data();
    std::copy_n("RIFF", 4, p);
    // The RIFF size leaves out the first 8 bytes: 4 data bytes make a 48-byte file and a size of
    // 40.
    mpeg::writeLe32(p + 4, dataSize + 36);
    std::copy_n("WAVE", 4, p + 8);
    std::copy_n("fmt ", 4, p + 12);
    mpeg::writeLe32(p + 16, 16);
    mpeg::writeLe16(p + 20, 1);
    mpeg::writeLe16(p + 22, kChannels);
    mpeg::writeLe32(p + 24, uint32_t(sampleRate));
    mpeg::writeLe32(p + 28, uint32_t(sampleRate) * kBytesPerFrame);
    mpeg::writeLe16(p + 32, kBytesPerFrame);
    mpeg::writeLe16(p + 34, 16);
    std::copy_n("data", 4, p + 36);
    mpeg::writeLe32(p + 40, dataSize);
    return h;
}

WavWriter::~WavWriter() {
    if (m_file) finishWavFile();
}

bool WavWriter::createWavFile(const std::string& path, int sampleRate, std::string* error) {
    if (m_file) finishWavFile();
    m_path = path;
    m_dataSize = 0;
    m_error.clear();
    m_file = std::fopen(path.c_str(), "wb");
    if (!m_file) {
        m_error = base::systemErrorText(path, errno);
        if (error) *error = m_error;
        return false;
    }
    const auto header = wavHeader(sampleRate, 0);
    // Flushed at once so that even an interrupted file starts with a recognisable header.
    if (std::fwrite(header.data(), 1, header.size(), m_file) != header.size() ||
        std::fflush(m_file) != 0) {
        m_error = base::systemErrorText(path, errno);
        std::fclose(m_file);
        m_file = nullptr;
        if (error) *error = m_error;
        return false;
    }
    return true;
}

bool WavWriter::writeWavSamples(const int16_t* samples, size_t count) {
    if (!m_file) {
        m_error = "no WAV file is open";
        return false;
    }
    if (count == 0) return true;
    // Dividing the room left, rather than doubling count, keeps a huge count from overflowing the
    // test.
    if (count > (kMaxDataSize - m_dataSize) / 2) {
        m_error = m_path + ": the WAV file would exceed 4 GiB";
        return false;
    }
    size_t written;
    if constexpr (std::endian::native == std::endian::little) {
        written = std::fwrite(samples, 2, count, m_file);
    } else {
        std::vector<uint8_t> bytes(count * 2);
        for (size_t i = 0; i < count; ++i) mpeg::writeLe16(&bytes[2 * i], uint16_t(samples[i]));
        written = std::fwrite(bytes.data(), 2, count, m_file);
    }
    // Counted before the check for a short write, so the final header matches what reached the
    // stream.
    m_dataSize += uint32_t(written * 2);
    if (written != count) {
        m_error = base::systemErrorText(m_path, errno);
        return false;
    }
    return true;
}

bool WavWriter::finishWavFile(std::string* error) {
    if (!m_file) {
        m_error = "no WAV file is open";
        if (error) *error = m_error;
        return false;
    }
    // A rate of 0 does no harm here: just bytes 4-7 and 40-43 are copied out, and createWavFile
    // has already written the real rate.
    const auto header = wavHeader(0, m_dataSize);
    bool ok =
        std::fseek(m_file, 4, SEEK_SET) == 0 && std::fwrite(header.data() + 4, 1, 4, m_file) == 4 &&
        std::fseek(m_file, 40, SEEK_SET) == 0 && std::fwrite(header.data() + 40, 1, 4, m_file) == 4;
    if (!ok) m_error = base::systemErrorText(m_path, errno);
    // Closing flushes buffered samples, so a full disk may show up first here; an earlier error
    // keeps its text.
    if (std::fclose(m_file) != 0 && ok) {
        ok = false;
        m_error = base::systemErrorText(m_path, errno);
    }
    m_file = nullptr;
    if (!ok && error) *error = m_error;
    return ok;
}

}  // namespace tavrel::media
