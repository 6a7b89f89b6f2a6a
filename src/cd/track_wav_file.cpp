// SPDX-License-Identifier: GPL-3.0-or-later
#include "cd/track_wav_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "base/text.h"
#include "mpeg/byte_order.h"

namespace tavrel::cd {

namespace {

constexpr uint32_t kSampleRate = 44100;
constexpr uint16_t kChannels = 2;
constexpr uint16_t kBitsPerSample = 16;
constexpr size_t kBufferBytes = 256 * 1024;
// RIFF size = data size + 36 must fit 32 bits.
constexpr uint32_t kMaxDataSize = 0xFFFFFFFFu - 36u;

bool writeAll(int fd, const uint8_t* data, size_t size) {
    while (size > 0) {
        const ssize_t written = ::write(fd, data, size);
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) {
            if (written == 0) errno = ENOSPC;
            return false;
        }
        data += written;
        size -= static_cast<size_t>(written);
    }
    return true;
}

}  // namespace

std::array<uint8_t, kWavHeaderBytes> cdWavHeader(uint32_t dataSize) {
    constexpr uint16_t kBlockAlign = kChannels * kBitsPerSample / 8;
    std::array<uint8_t, kWavHeaderBytes> header{};
    uint8_t* h = header.data();
    std::memcpy(h + 0, "RIFF", 4);
    mpeg::writeLe32(h + 4, dataSize + 36);
    std::memcpy(h + 8, "WAVEfmt ", 8);
    mpeg::writeLe32(h + 16, 16);  // size of the fmt chunk
    mpeg::writeLe16(h + 20, 1);   // PCM
    mpeg::writeLe16(h + 22, kChannels);
    mpeg::writeLe32(h + 24, kSampleRate);
    mpeg::writeLe32(h + 28, kSampleRate * kBlockAlign);
    mpeg::writeLe16(h + 32, kBlockAlign);
    mpeg::writeLe16(h + 34, kBitsPerSample);
    std::memcpy(h + 36, "data", 4);
    mpeg::writeLe32(h + 40, dataSize);
    return header;
}

TrackWavFile::~TrackWavFile() { discard(); }

bool TrackWavFile::fail(std::string* error) {
    m_errno = errno;
    if (error) *error = base::systemErrorText(m_path, m_errno);
    return false;
}

bool TrackWavFile::create(const std::string& path, std::string* error) {
    discard();
    m_path = path;
    m_dataSize = 0;
    m_errno = 0;
    m_fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (m_fd < 0) return fail(error);
    const auto header = cdWavHeader(0);
    m_buffer.assign(header.begin(), header.end());
    m_buffer.reserve(kBufferBytes);
    return true;
}

bool TrackWavFile::flush(std::string* error) {
    if (!writeAll(m_fd, m_buffer.data(), m_buffer.size())) return fail(error);
    m_buffer.clear();
    return true;
}

bool TrackWavFile::write(const uint8_t* bytes, size_t size, std::string* error) {
    if (m_fd < 0) {
        errno = EBADF;
        return fail(error);
    }
    if (size > kMaxDataSize - m_dataSize) {
        errno = EFBIG;
        return fail(error);
    }
    if (m_buffer.size() + size > kBufferBytes && !flush(error)) return false;
    m_buffer.insert(m_buffer.end(), bytes, bytes + size);
    m_dataSize += static_cast<uint32_t>(size);
    return true;
}

bool TrackWavFile::finish(std::string* error) {
    if (m_fd < 0) {
        errno = EBADF;
        return fail(error);
    }
    if (!flush(error)) return false;
    const auto header = cdWavHeader(m_dataSize);
    if (::pwrite(m_fd, header.data() + 4, 4, 4) != 4 ||
        ::pwrite(m_fd, header.data() + 40, 4, 40) != 4)
        return fail(error);
    const int fd = m_fd;
    m_fd = -1;
    if (::close(fd) != 0) {
        fail(error);
        ::unlink(m_path.c_str());
        return false;
    }
    return true;
}

void TrackWavFile::discard() {
    if (m_fd < 0) return;
    ::close(m_fd);
    m_fd = -1;
    ::unlink(m_path.c_str());
}

}  // namespace tavrel::cd
