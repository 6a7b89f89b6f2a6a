// SPDX-License-Identifier: GPL-3.0-or-later
#include "base/file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

#include "base/text.h"

namespace tavrel::base {
namespace {

// Any negative offset makes readFrom and writeTo use the file's own position.
constexpr std::int64_t kCurrentPosition = -1;

}  // namespace

File File::openForReading(const std::string& path) {
    // Without O_NONBLOCK, opening a FIFO would wait for a writer before the check below.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    File file(fd, path, errno);
    if (!file) return file;
    struct stat info {};
    // Examining the descriptor rather than the path makes sure the check concerns the very file
    // that was opened.
    const bool examined = ::fstat(file.m_fd, &info) == 0;
    // O_NONBLOCK has done its work once open returned; only that flag is cleared, the others stay.
    if (examined && S_ISREG(info.st_mode)) {
        ::fcntl(file.m_fd, F_SETFL, ::fcntl(file.m_fd, F_GETFL) & ~O_NONBLOCK);
        return file;
    }
    // The reason is stored before ::close, which may change errno. The returned File is closed but
    // still carries its path and error.
    if (examined)
        file.m_error = path + ": not a regular file";
    else
        file.fail(errno);
    ::close(std::exchange(file.m_fd, -1));
    return file;
}

File File::openForWriting(const std::string& path) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_NOFOLLOW | O_CLOEXEC);
    return File(fd, path, errno);
}

File File::create(const std::string& path) {
    // O_EXCL alone already refuses a link; O_NOFOLLOW says so to whoever reads this.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    return File(fd, path, errno);
}

File File::createBeside(const std::string& path) {
    // mkostemp overwrites the XXXXXX in place, so name ends up holding the real path. Staying in
    // the same folder keeps the later rename within one file system.
    std::string name = path + ".tmp-XXXXXX";
    const int fd = ::mkostemp(name.data(), O_CLOEXEC);
    if (fd < 0) return File(fd, path, errno);
    // mkostemp makes the file 0600; a replacement should have the usual permissions.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    ::fchmod(fd, 0666 & ~mask);
    // With a umask of 022 the mode is now 0644. path() gives the temporary name, which the caller
    // needs for the rename.
    return File(fd, std::move(name), 0);
}

File::File(int fd, std::string path, int openError) : m_fd(fd), m_path(std::move(path)) {
    if (fd < 0) fail(openError);
}

File::~File() {
    if (m_fd >= 0) ::close(m_fd);
}

// The source is left with -1, so its destructor closes nothing and the descriptor has one owner.
File::File(File&& other) noexcept
    : m_fd(std::exchange(other.m_fd, -1)),
      m_path(std::move(other.m_path)),
      m_error(std::move(other.m_error)) {}

File& File::operator=(File&& other) noexcept {
    if (this != &other) {
        if (m_fd >= 0) ::close(m_fd);
        m_fd = std::exchange(other.m_fd, -1);
        m_path = std::move(other.m_path);
        m_error = std::move(other.m_error);
    }
    return *this;
}

// The result is false in every case, so a bool method can end with return fail(errno).
bool File::fail(int errorNumber) {
    m_error = systemErrorText(m_path, errorNumber);
    return false;
}

std::optional<std::size_t> File::read(void* data, std::size_t count) {
    return readFrom(kCurrentPosition, data, count);
}

// offset must fit a signed 64-bit integer, because a negative one would mean the current position.
std::optional<std::size_t> File::readAt(std::uint64_t offset, void* data, std::size_t count) {
    return readFrom(static_cast<std::int64_t>(offset), data, count);
}

bool File::write(const void* data, std::size_t count) {
    return writeTo(kCurrentPosition, data, count);
}

bool File::writeAt(std::uint64_t offset, const void* data, std::size_t count) {
    return writeTo(static_cast<std::int64_t>(offset), data, count);
}

std::optional<std::size_t> File::readFrom(std::int64_t at, void* data, std::size_t count) {
    auto* bytes = static_cast<std::uint8_t*>(data);
    std::size_t done = 0;
    while (done < count) {
        const ssize_t got =
            at < 0 ? ::read(m_fd, bytes + done, count - done)
                   : ::pread(m_fd, bytes + done, count - done, static_cast<off_t>(at + done));
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) {
            fail(errno);
            return std::nullopt;
        }
        // End of file is no error: asking for 5000 bytes of a 3000-byte file returns 3000.
        if (got == 0) break;
        done += static_cast<std::size_t>(got);
    }
    return done;
}

bool File::writeTo(std::int64_t at, const void* data, std::size_t count) {
    const std::optional<std::uint64_t> offset =
        at < 0 ? std::nullopt : std::optional<std::uint64_t>(static_cast<std::uint64_t>(at));
    // writeAllTo leaves its reason in errno, which fail reads only when the write returned false.
    return writeAllTo(m_fd, data, count, offset) || fail(errno);
}

std::optional<std::uint64_t> File::regularFileSize() {
    struct stat info {};
    if (::fstat(m_fd, &info) != 0) {
        fail(errno);
        return std::nullopt;
    }
    if (!S_ISREG(info.st_mode)) {
        m_error = m_path + ": not a regular file";
        return std::nullopt;
    }
    return static_cast<std::uint64_t>(info.st_size);
}

bool File::setSize(std::uint64_t bytes) {
    if (::ftruncate(m_fd, static_cast<off_t>(bytes)) == 0) return true;
    return fail(errno);
}

bool File::sync() {
    if (::fsync(m_fd) == 0) return true;
    return fail(errno);
}

bool File::close() {
    // m_fd is cleared before the outcome is known: after a failed close the destructor must not
    // close the number again, as the system may have given it to another file.
    const int fd = std::exchange(m_fd, -1);
    if (fd < 0 || ::close(fd) == 0) return true;
    return fail(errno);
}

bool writeAllTo(int fd, const void* data, std::size_t count, std::optional<std::uint64_t> offset) {
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    std::size_t done = 0;
    while (done < count) {
        const ssize_t put =
            offset ? ::pwrite(fd, bytes + done, count - done, static_cast<off_t>(*offset + done))
                   : ::write(fd, bytes + done, count - done);
        if (put < 0 && errno == EINTR) continue;
        if (put < 0) return false;
        // A zero return sets no errno and could make this loop spin without end, so it becomes a
        // failure with a reason.
        if (put == 0) {
            errno = ENOSPC;
            return false;
        }
        done += static_cast<std::size_t>(put);
    }
    return true;
}

bool writeWholeFile(const std::string& path, std::span<const std::uint8_t> bytes,
                    std::string* error) {
    File file = File::create(path);
    // Stops at the first step that fails, leaving its reason in file.error(). A file already
    // created stays at path, perhaps incomplete.
    if (file && file.write(bytes) && file.close()) return true;
    if (error) *error = file.error();
    return false;
}

std::optional<std::string> syncFolder(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return systemErrorText(path, errno);
    const bool synced = ::fsync(fd) == 0;
    // Saved at once, because ::close may overwrite errno before the text is made.
    const int syncError = errno;
    ::close(fd);
    if (synced) return std::nullopt;
    return systemErrorText(path, syncError);
}

}  // namespace tavrel::base
