#pragma once
// The 44-byte-header PCM WAVE file (16-bit stereo, 48 kHz for converted songs, 44.1 kHz for CD
// tracks): the header is written first with both sizes 0 and completed by finishWavFile.
// Samples are 16-bit values in host order, written little-endian. Nothing here throws.
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

namespace tavrel::media {

inline constexpr size_t kWavHeaderSize = 44;

// The header of a 16-bit stereo PCM file of dataSize audio bytes.
std::array<uint8_t, kWavHeaderSize> wavHeader(int sampleRate, uint32_t dataSize);

class WavWriter {
public:
    WavWriter() = default;
    ~WavWriter();  // finishes an open file, so no samples are lost
    WavWriter(const WavWriter&) = delete;
    WavWriter& operator=(const WavWriter&) = delete;

    // Creates (or truncates) path and writes the header with both sizes 0. On failure returns
    // false and, when error is given, "path: reason".
    bool createWavFile(const std::string& path, int sampleRate = 48000,
                       std::string* error = nullptr);

    // Appends count 16-bit values. Fails, writing nothing, when the file is not open or the data
    // would no longer fit the header's 32-bit size; fails after a part when the disk refuses
    // the rest (dataSize counts what was written).
    bool writeWavSamples(const int16_t* samples, size_t count);

    // Writes the data size at offset 40 and data size + 36 at offset 4, then closes the file.
    // False when it was not open or the header could not be completed.
    bool finishWavFile(std::string* error = nullptr);

    bool isOpen() const { return m_file != nullptr; }
    uint32_t dataSize() const { return m_dataSize; }
    // The reason of the last failure ("" when none).
    const std::string& lastError() const { return m_error; }

    // The largest data size the header can describe (RIFF size = data + 36), whole frames.
    static constexpr uint32_t kMaxDataSize = 0xFFFFFFFFu - 36u - 3u;

private:
    std::FILE* m_file = nullptr;
    std::string m_path;
    std::string m_error;
    uint32_t m_dataSize = 0;
};

}  // namespace tavrel::media
