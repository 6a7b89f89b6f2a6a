// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A new file that takes its path only when it is complete: written without a name (or under a
// temporary name beside the path), flushed to the disk, then renamed to the path. A failure, a
// cancel, a killed process or a power cut leaves the old file or nothing, never part of the new
// one. Only a regular file is ever replaced: a link, a FIFO, a device, a socket or a folder at
// the path is refused by name. Nothing throws but std::bad_alloc.
#include <sys/types.h>

#include <optional>
#include <string>

namespace tavrel::burn {

// What a file of this st_mode is, for refusals: "a symbolic link", "a FIFO", "a device", ...
const char* fileKindText(mode_t mode);

// nullopt when nothing or a regular file is at path; else the refusal, e.g. "/dev/null is a
// device, not a file that may be replaced."
std::optional<std::string> notReplaceableReason(const std::string& path);

class ReplacementFile {
public:
    // Creates the unfinished file in path's folder; error() says why when it could not.
    explicit ReplacementFile(const std::string& path);
    // Removes the unfinished file unless it was committed.
    ~ReplacementFile();
    ReplacementFile(const ReplacementFile&) = delete;
    ReplacementFile& operator=(const ReplacementFile&) = delete;

    // Open for reading and writing until commit(); -1 when creating failed.
    int descriptor() const { return m_fd; }
    const std::string& path() const { return m_path; }
    // "Could not create PATH: reason", or what fail() was given last.
    const std::string& error() const { return m_error; }
    // Records a failure of the caller's writing ("Could not write " and the system's text).
    bool fail(const char* what, int errorNumber);

    // Flushes the file, closes it and gives it the path, over an old regular file only when
    // replace is set; a path that holds anything else by then is left alone.
    bool commit(bool replace);

private:
    std::string m_path;
    std::string m_named;  // the temporary name, while there is one
    int m_fd = -1;
    std::string m_error;
};

}  // namespace tavrel::burn
