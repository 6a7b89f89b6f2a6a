// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The WAV file of one ripped track: 44,100 Hz, 16-bit stereo PCM, the 44-byte header first with
// both sizes 0, completed by finish(). The file is created new (never over an existing file,
// never through a link) and removed again unless finish() succeeded. Nothing here throws.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace tavrel::cd {

inline constexpr size_t kWavHeaderBytes = 44;

// The header of a file of dataSize audio bytes.
std::array<uint8_t, kWavHeaderBytes> cdWavHeader(uint32_t dataSize);

class TrackWavFile {
public:
    TrackWavFile() = default;
    ~TrackWavFile();
    TrackWavFile(const TrackWavFile&) = delete;
    TrackWavFile& operator=(const TrackWavFile&) = delete;

    // False with error "path: reason" when path exists or cannot be created; errorNumber() then
    // tells EEXIST from the rest.
    bool create(const std::string& path, std::string* error);
    // Appends audio bytes. False, with error, when the disk refuses them or the header's 32-bit
    // size would overflow.
    bool write(const uint8_t* bytes, size_t size, std::string* error);
    // Writes the sizes at offsets 40 and 4 and closes the file.
    bool finish(std::string* error);
    // Closes and deletes an unfinished file.
    void discard();

    int errorNumber() const { return m_errno; }

private:
    bool flush(std::string* error);
    bool fail(std::string* error);

    std::string m_path;
    int m_fd = -1;
    int m_errno = 0;
    std::vector<uint8_t> m_buffer;
    uint32_t m_dataSize = 0;
};

}  // namespace tavrel::cd
