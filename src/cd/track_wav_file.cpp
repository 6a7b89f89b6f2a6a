// SPDX-License-Identifier: GPL-3.0-or-later
#include "cd/track_wav_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <random>

#include "base/byte_order.h"
#include "base/folders.h"
#include "base/text.h"

namespace tavrel::cd {

namespace {

constexpr uint32_t kSampleRate = 44100;
constexpr uint16_t kChannels = 2;
constexpr uint16_t kBitsPerSample = 16;
constexpr size_t kBufferBytes = 256 * 1024;
// RIFF size = data size + 36 must fit 32 bits.
constexpr uint32_t kMaxDataSize = 0xFFFFFFFFu - 36u;
constexpr mode_t kWavMode = 0644;
constexpr int kHiddenNameAttempts = 100;

// The hidden file of the rip in progress, for a signal handler; one rip at a time.
std::array<char, PATH_MAX> g_hiddenPath{};
std::atomic<bool> g_hiddenInUse{false};

void rememberForSignal(const std::string& path) {
    if (path.size() >= g_hiddenPath.size()) return;
    g_hiddenInUse = false;
    std::memcpy(g_hiddenPath.data(), path.c_str(), path.size() + 1);
    g_hiddenInUse = true;
}

void forgetForSignal() { g_hiddenInUse = false; }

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
    base::writeLe32(h + 4, dataSize + 36);
    std::memcpy(h + 8, "WAVEfmt ", 8);
    base::writeLe32(h + 16, 16);  // size of the fmt chunk
    base::writeLe16(h + 20, 1);   // PCM
    base::writeLe16(h + 22, kChannels);
    base::writeLe32(h + 24, kSampleRate);
    base::writeLe32(h + 28, kSampleRate * kBlockAlign);
    base::writeLe16(h + 32, kBlockAlign);
    base::writeLe16(h + 34, kBitsPerSample);
    std::memcpy(h + 36, "data", 4);
    base::writeLe32(h + 40, dataSize);
    return header;
}

TrackWavFile::~TrackWavFile() { discard(); }

bool TrackWavFile::fail(const std::string& path, std::string* error) {
    m_errno = errno;
    if (error) *error = base::systemErrorText(path, m_errno);
    return false;
}

bool TrackWavFile::create(const std::string& folder, std::string* error) {
    discard();
    m_dataSize = 0;
    m_errno = 0;
    m_complete = false;
    m_folder = base::withTrailingSlash(folder);
    m_fd = ::open(m_folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, kWavMode);
    if (m_fd < 0 && errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL)
        return fail(m_folder, error);
    for (int attempt = 0; m_fd < 0 && attempt < kHiddenNameAttempts; ++attempt) {
        std::random_device random;
        m_hiddenPath =
            m_folder + base::formatText(".tavrel-rip-%08x", static_cast<unsigned>(random()));
        m_fd = ::open(m_hiddenPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                      kWavMode);
        if (m_fd < 0 && errno != EEXIST) break;
    }
    if (m_fd < 0) {
        fail(m_hiddenPath, error);
        m_hiddenPath.clear();
        return false;
    }
    if (!m_hiddenPath.empty()) rememberForSignal(m_hiddenPath);
    const auto header = cdWavHeader(0);
    m_buffer.assign(header.begin(), header.end());
    m_buffer.reserve(kBufferBytes);
    return true;
}

bool TrackWavFile::flush(std::string* error) {
    if (!writeAll(m_fd, m_buffer.data(), m_buffer.size())) return fail(where(), error);
    m_buffer.clear();
    return true;
}

bool TrackWavFile::write(const uint8_t* bytes, size_t size, std::string* error) {
    if (m_fd < 0 || m_complete) {
        errno = EBADF;
        return fail(where(), error);
    }
    if (size > kMaxDataSize - m_dataSize) {
        errno = EFBIG;
        return fail(where(), error);
    }
    if (m_buffer.size() + size > kBufferBytes && !flush(error)) return false;
    m_buffer.insert(m_buffer.end(), bytes, bytes + size);
    m_dataSize += static_cast<uint32_t>(size);
    return true;
}

bool TrackWavFile::complete(std::string* error) {
    if (m_complete) return true;
    if (!flush(error)) return false;
    const auto header = cdWavHeader(m_dataSize);
    if (::pwrite(m_fd, header.data() + 4, 4, 4) != 4 ||
        ::pwrite(m_fd, header.data() + 40, 4, 40) != 4 || ::fsync(m_fd) != 0)
        return fail(where(), error);
    m_complete = true;
    return true;
}

bool TrackWavFile::giveName(const std::string& path) {
    if (m_hiddenPath.empty()) {
        // linkat never replaces what has the name, and does not follow a link that has it.
        const std::string self = "/proc/self/fd/" + std::to_string(m_fd);
        if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, path.c_str(), AT_SYMLINK_FOLLOW) == 0)
            return true;
        // Without /proc, the same by the descriptor (which may need a privilege).
        return errno == ENOENT && ::linkat(m_fd, "", AT_FDCWD, path.c_str(), AT_EMPTY_PATH) == 0;
    }
    if (::renameat2(AT_FDCWD, m_hiddenPath.c_str(), AT_FDCWD, path.c_str(), RENAME_NOREPLACE) !=
        0) {
        // File systems without RENAME_NOREPLACE still refuse a link over an existing name.
        if (errno != EINVAL || ::link(m_hiddenPath.c_str(), path.c_str()) != 0) return false;
        ::unlink(m_hiddenPath.c_str());
    }
    forgetForSignal();
    m_hiddenPath.clear();
    return true;
}

bool TrackWavFile::finish(const std::string& path, std::string* error) {
    if (m_fd < 0) {
        errno = EBADF;
        return fail(path, error);
    }
    if (!complete(error)) return false;
    if (!giveName(path)) return fail(path, error);
    const int fd = m_fd;
    m_fd = -1;
    // The data is on the disk already; a late error from close() changes nothing of it.
    ::close(fd);
    return true;
}

void TrackWavFile::discard() {
    if (m_fd < 0) return;
    ::close(m_fd);
    m_fd = -1;
    if (m_hiddenPath.empty()) return;
    ::unlink(m_hiddenPath.c_str());
    forgetForSignal();
    m_hiddenPath.clear();
}

void removeUnfinishedTrackFromSignal() {
    if (g_hiddenInUse.load()) ::unlink(g_hiddenPath.data());
}

}  // namespace tavrel::cd
