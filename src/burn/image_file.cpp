// SPDX-License-Identifier: GPL-3.0-or-later
#include "burn/image_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <random>
#include <vector>

#include "base/text.h"

namespace tavrel::burn {
namespace {

constexpr std::size_t kChunkBytes = 4 << 20;
constexpr std::uint64_t kCopyBytes = 64 << 20;  // per kernel copy: progress stays fluid

std::string folderOf(const std::string& path) {
    const std::size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string randomSuffix() {
    std::random_device random;
    return base::formatText(".part-%08x", static_cast<unsigned>(random()));
}

// The unfinished image: an unnamed file where the file system offers one, else a temporary name
// beside the target that is removed again unless the image is finished.
class PendingFile {
public:
    explicit PendingFile(const std::string& path) : m_path(path) {
        m_fd = ::open(folderOf(path).c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
        if (m_fd >= 0) return;
        m_named = path + randomSuffix();
        m_fd = ::open(m_named.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (m_fd < 0) {
            m_error = "Could not create " + base::systemErrorText(m_named, errno);
            m_named.clear();
        }
    }
    ~PendingFile() {
        if (m_fd >= 0) ::close(m_fd);
        if (!m_named.empty()) ::unlink(m_named.c_str());
    }
    PendingFile(const PendingFile&) = delete;
    PendingFile& operator=(const PendingFile&) = delete;

    const std::string& error() const { return m_error; }

    // Copies the stream's next file data in the kernel. Returns the bytes copied, or 0 when
    // the caller should read and write them itself (no kernel copy here, or a failure that
    // reading will name better); -1 when writing failed.
    long long copyFileRun(const ImageStream::FileRun& run) {
        if (!m_kernelCopy) return 0;
        loff_t from = static_cast<loff_t>(run.offset);
        const std::size_t count =
            static_cast<std::size_t>(std::min<std::uint64_t>(run.length, kCopyBytes));
        for (;;) {
            const ssize_t n = ::copy_file_range(run.fd, &from, m_fd, nullptr, count, 0);
            if (n > 0) return n;
            if (n < 0 && errno == EINTR) continue;
            if (n < 0 && (errno == ENOSPC || errno == EFBIG || errno == EDQUOT)) {
                fail("Could not write ", errno);
                return -1;
            }
            m_kernelCopy = false;
            return 0;
        }
    }

    bool write(const std::uint8_t* bytes, std::size_t count) {
        while (count) {
            const ssize_t n = ::write(m_fd, bytes, count);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) return fail("Could not write ", n < 0 ? errno : ENOSPC);
            bytes += n;
            count -= static_cast<std::size_t>(n);
        }
        return true;
    }

    // Closes the file and gives it its name, over an old file when replace is set.
    bool commit(bool replace) {
        std::string named = m_named;
        if (named.empty()) {
            // An unnamed file gets a temporary name first; the rename is what makes it the image.
            named = m_path + randomSuffix();
            const std::string self = "/proc/self/fd/" + std::to_string(m_fd);
            if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, named.c_str(), AT_SYMLINK_FOLLOW) != 0)
                return fail("Could not create ", errno);
            m_named = named;
        }
        const int fd = m_fd;
        m_fd = -1;
        if (::close(fd) != 0) return fail("Could not write ", errno);
        const unsigned flags = replace ? 0 : RENAME_NOREPLACE;
        if (::renameat2(AT_FDCWD, named.c_str(), AT_FDCWD, m_path.c_str(), flags) != 0)
            return fail("Could not create ", errno);
        m_named.clear();
        return true;
    }

private:
    bool fail(const char* what, int error) {
        m_error = what + base::systemErrorText(m_path, error);
        return false;
    }

    std::string m_path;
    std::string m_named;
    int m_fd = -1;
    bool m_kernelCopy = true;
    std::string m_error;
};

}  // namespace

ImageWriteResult writeImageFile(ImageStream& stream, const std::string& path, bool replace,
                                const ImageProgress& progress) {
    ImageWriteResult result;
    struct stat existing {};
    if (!replace && ::lstat(path.c_str(), &existing) == 0) {
        result.message = "Could not create " + base::systemErrorText(path, EEXIST);
        return result;
    }
    PendingFile file(path);
    if (!file.error().empty()) {
        result.message = file.error();
        return result;
    }
    std::vector<std::uint8_t> buffer(kChunkBytes);
    for (;;) {
        if (const std::optional<ImageStream::FileRun> run = stream.nextFileRun()) {
            // The files' data, most of the image, never passes through this process.
            const long long copied = file.copyFileRun(*run);
            if (copied < 0) {
                result.message = file.error();
                return result;
            }
            if (copied > 0) {
                stream.skip(static_cast<std::uint64_t>(copied));
                if (progress && !progress(stream.position(), stream.size())) {
                    result.cancelled = true;
                    return result;
                }
                continue;
            }
        }
        // Tables, padding, and file data where the kernel copy cannot be used.
        const std::size_t want = stream.nextFileRun()
                                     ? static_cast<std::size_t>(std::min<std::uint64_t>(
                                           buffer.size(), stream.nextFileRun()->length))
                                     : buffer.size();
        const long long n = stream.read(buffer.data(), want);
        if (n < 0) {
            result.message = stream.error();
            return result;
        }
        if (n == 0) break;
        if (!file.write(buffer.data(), static_cast<std::size_t>(n))) {
            result.message = file.error();
            return result;
        }
        if (progress && !progress(stream.position(), stream.size())) {
            result.cancelled = true;
            return result;
        }
    }
    if (!file.commit(replace)) {
        result.message = file.error();
        return result;
    }
    result.written = true;
    return result;
}

}  // namespace tavrel::burn
