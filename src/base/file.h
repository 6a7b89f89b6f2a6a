// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// One open file, owned: opened for reading or writing, or created, then read and written through
// calls that finish the whole request or fail. The destructor closes without a check; close()
// reports what a full disc often shows only then. Failures are return values, and error() says
// "path: reason" with the system's text. Offsets and sizes are bytes. Nothing here throws except
// std::bad_alloc.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace tavrel::base {

class File {
public:
    // An existing regular file, for reading; a FIFO, a device or a folder is refused at once
    // ("path: not a regular file") instead of blocking or reading without end.
    static File openForReading(const std::string& path);
    // An existing file, for writing in place (nothing is cut); a link is refused, not followed.
    static File openForWriting(const std::string& path);
    // A new file for writing, with the usual permissions (0666 less the umask). Whatever stands
    // at path already (a file, a link, even one that leads nowhere) is refused ("path: File
    // exists") and left as it is: a writer only ever writes files it created itself.
    static File create(const std::string& path);
    // A new file of a fresh name beside path ("path.tmp-XXXXXX", made as create() makes one),
    // for a replacement written whole and then renamed over path. Failing, the error names path.
    static File createBeside(const std::string& path);

    File() = default;
    ~File();
    File(File&& other) noexcept;
    File& operator=(File&& other) noexcept;
    File(const File&) = delete;
    File& operator=(const File&) = delete;

    bool isOpen() const { return m_fd >= 0; }
    explicit operator bool() const { return isOpen(); }
    const std::string& path() const { return m_path; }
    // For calls this type does not wrap (hints to the system); stays owned by the File.
    int descriptor() const { return m_fd; }

    // Reads until count bytes or the end of the file: how many, or nothing on an error.
    std::optional<std::size_t> read(void* data, std::size_t count);
    std::optional<std::size_t> readAt(std::uint64_t offset, void* data, std::size_t count);
    // Writes all count bytes, or fails (a write the system cannot make progress on is ENOSPC).
    bool write(const void* data, std::size_t count);
    bool write(std::span<const std::uint8_t> bytes) { return write(bytes.data(), bytes.size()); }
    bool writeAt(std::uint64_t offset, const void* data, std::size_t count);
    // Makes the file `bytes` long: cut, or grown with a hole that reads as zeros until written.
    bool setSize(std::uint64_t bytes);
    // The size of a regular file; nothing for anything else (a folder, a pipe) or on an error.
    std::optional<std::uint64_t> regularFileSize();
    // Waits until what was written is on the disk, so a power cut leaves the whole file.
    bool sync();
    // Closes now; false when the system reports an error. Closing a closed file is true.
    bool close();

    // "path: reason" of the last failure.
    const std::string& error() const { return m_error; }

private:
    File(int fd, std::string path, int openError);
    bool fail(int errorNumber);
    // at < 0: at the file's position, which moves on.
    std::optional<std::size_t> readFrom(std::int64_t at, void* data, std::size_t count);
    bool writeTo(std::int64_t at, const void* data, std::size_t count);

    int m_fd = -1;
    std::string m_path;
    std::string m_error;
};

// Writes all count bytes to fd, at its position or, with offset, at that offset, again after a
// signal or a short write. False with errno set, ENOSPC when the system makes no progress.
bool writeAllTo(int fd, const void* data, std::size_t count,
                std::optional<std::uint64_t> offset = std::nullopt);

// Creates path (as File::create) holding exactly bytes; false and error "path: reason" on a
// failure.
bool writeWholeFile(const std::string& path, std::span<const std::uint8_t> bytes,
                    std::string* error = nullptr);

// Waits until the folder's entries (files created, renamed or removed in it) are on the disk;
// nullopt, or "path: reason".
std::optional<std::string> syncFolder(const std::string& path);

}  // namespace tavrel::base
