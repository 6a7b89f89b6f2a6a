// SPDX-License-Identifier: GPL-3.0-or-later
#include "cd/track_wav_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <random>

#include "base/file.h"
#include "base/folders.h"
#include "base/text.h"
#include "base/wav_header.h"

namespace tavrel::cd {

namespace {

// Builds the WAV file of one track out of sight and publishes it only when it is whole. create()
// opens the file and buffers a header with zero sizes, write() gathers audio and flushes it in
// large pieces, and finish() fills in the sizes, syncs and then gives the name. An empty
// m_hiddenPath marks the nameless kind of file; giveName(), where() and discard() go by it. Two
// globals mirror the hidden path for the signal handler.
constexpr int kSampleRate = 44100;
constexpr size_t kBufferBytes = 256 * 1024;
constexpr mode_t kWavMode = 0644;
constexpr int kHiddenNameAttempts = 100;

// The hidden file of the rip in progress, for a signal handler; one rip at a time.
std::array<char, PATH_MAX> g_hiddenPath{};
std::atomic<bool> g_hiddenInUse{false};

void rememberForSignal(const std::string& path) {
    if (path.size() >= g_hiddenPath.size()) return;
    // Lowered during the copy, so a signal in the middle of it never unlinks a half-written path.
    g_hiddenInUse = false;
    std::memcpy(g_hiddenPath.data(), path.c_str(), path.size() + 1);
    g_hiddenInUse = true;
}

void forgetForSignal() { g_hiddenInUse = false; }

}  // namespace

TrackWavFile::~TrackWavFile() { discard(); }

// Saves errno before another call can change it, so callers must come here straight after the
// failing call. Returning false lets them pass the result on.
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
    // These three errors are taken as "no O_TMPFILE here" and lead to the hidden name below;
    // others are final.
    if (m_fd < 0 && errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL)
        return fail(m_folder, error);
    for (int attempt = 0; m_fd < 0 && attempt < kHiddenNameAttempts; ++attempt) {
        std::random_device random;
        m_hiddenPath =
            m_folder + base::formatText(".tavrel-rip-%08x", static_cast<unsigned>(random()));
        m_fd = ::open(m_hiddenPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                      kWavMode);
        // Only a name already taken is worth another random number.
        if (m_fd < 0 && errno != EEXIST) break;
    }
    if (m_fd < 0) {
        fail(m_hiddenPath, error);
        m_hiddenPath.clear();
        return false;
    }
    if (!m_hiddenPath.empty()) rememberForSignal(m_hiddenPath);
    const auto header = base::wavHeader(kSampleRate, 0);
    m_buffer.assign(header.begin(), header.end());
    m_buffer.reserve(kBufferBytes);
    return true;
}

bool TrackWavFile::flush(std::string* error) {
    if (!base::writeAllTo(m_fd, m_buffer.data(), m_buffer.size())) return fail(where(), error);
    m_buffer.clear();
    return true;
}

bool TrackWavFile::write(const uint8_t* bytes, size_t size, std::string* error) {
    if (m_fd < 0 || m_complete) {
        errno = EBADF;
        return fail(where(), error);
    }
    // m_dataSize never passes the limit because of this check, so the subtraction cannot wrap as a
    // 32-bit sum could.
    if (size > base::kMaxWavDataSize - m_dataSize) {
        errno = EFBIG;
        return fail(where(), error);
    }
    if (m_buffer.size() + size > kBufferBytes && !flush(error)) return false;
    m_buffer.insert(m_buffer.end(), bytes, bytes + size);
    m_dataSize += static_cast<uint32_t>(size);
    return true;
}

bool TrackWavFile::complete(std::string* error) {
    // finish() comes here again after a taken name; the sizes and the sync are not repeated.
    if (m_complete) return true;
    if (!flush(error)) return false;
    const auto header = base::wavHeader(kSampleRate, m_dataSize);
    // pwrite() patches the two size fields in place. The sync comes last, so the name given
    // afterwards stands for data already on the disk.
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
    // The hidden name is gone by now, so neither the signal handler nor discard() may go on using
    // it.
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
    // From here on discard() returns at once, so the destructor leaves the named file alone.
    m_fd = -1;
    // The data is on the disk already; a late error from close() changes nothing of it.
    ::close(fd);
    return true;
}

void TrackWavFile::discard() {
    if (m_fd < 0) return;
    ::close(m_fd);
    m_fd = -1;
    // A nameless file vanishes when its descriptor is closed; only the hidden one needs an unlink.
    if (m_hiddenPath.empty()) return;
    ::unlink(m_hiddenPath.c_str());
    forgetForSignal();
    m_hiddenPath.clear();
}

void removeUnfinishedTrackFromSignal() {
    if (g_hiddenInUse.load()) ::unlink(g_hiddenPath.data());
}

}  // namespace tavrel::cd
