// SPDX-License-Identifier: GPL-3.0-or-later
#include "burn/replacement_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <random>

#include "base/text.h"

namespace tavrel::burn {
namespace {

// Writes a file beside its target and puts it in place by a rename. The constructor opens an
// unnamed file, or a named temporary one where that is not possible; the caller writes through the
// descriptor; commit then flushes, names, closes, checks the target and renames, in that order.
// m_named is set while a temporary name exists in the folder, which tells commit whether to link
// one and the destructor whether to remove one. The temporary file shares the target's folder
// because a rename cannot cross file systems.
std::string folderOf(const std::string& path) {
    const std::size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string randomSuffix() {
    std::random_device random;
    return base::formatText(".part-%08x", static_cast<unsigned>(random()));
}

// The rename is on the disk only once its folder is.
void syncFolder(const std::string& folder) {
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

}  // namespace

const char* fileKindText(mode_t mode) {
    if (S_ISLNK(mode)) return "a symbolic link";
    if (S_ISDIR(mode)) return "a folder";
    if (S_ISFIFO(mode)) return "a FIFO";
    if (S_ISCHR(mode) || S_ISBLK(mode)) return "a device";
    if (S_ISSOCK(mode)) return "a socket";
    return "no regular file";
}

std::optional<std::string> notReplaceableReason(const std::string& path) {
    struct stat info {};
    // lstat looks at a link itself; stat would follow it and report the file behind it.
    if (::lstat(path.c_str(), &info) != 0) {
        if (errno == ENOENT) return std::nullopt;
        return "Could not create " + base::systemErrorText(path, errno);
    }
    if (S_ISREG(info.st_mode)) return std::nullopt;
    return base::formatText("%s is %s, not a file that may be replaced.", path.c_str(),
                            fileKindText(info.st_mode));
}

ReplacementFile::ReplacementFile(const std::string& path) : m_path(path) {
    m_fd = ::open(folderOf(path).c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0666);
    if (m_fd >= 0) return;
    m_named = path + randomSuffix();
    // O_EXCL makes an existing file of that name an error, so no other file is ever opened and
    // overwritten here.
    m_fd = ::open(m_named.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (m_fd < 0) {
        fail("Could not create ", errno);
        // No file was made, so the destructor must find no name to unlink.
        m_named.clear();
    }
}

ReplacementFile::~ReplacementFile() {
    if (m_fd >= 0) ::close(m_fd);
    if (!m_named.empty()) ::unlink(m_named.c_str());
}

bool ReplacementFile::fail(const char* what, int errorNumber) {
    m_error = what + base::systemErrorText(m_path, errorNumber);
    return false;
}

bool ReplacementFile::commit(bool replace) {
    if (m_fd < 0) return false;
    if (::fsync(m_fd) != 0) return fail("Could not write ", errno);
    if (m_named.empty()) {
        // An unnamed file gets a temporary name first; the rename is what makes it the file.
        const std::string named = m_path + randomSuffix();
        const std::string self = "/proc/self/fd/" + std::to_string(m_fd);
        // Links the open descriptor through its /proc entry; AT_SYMLINK_FOLLOW is needed because
        // that entry is a symbolic link.
        if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, named.c_str(), AT_SYMLINK_FOLLOW) != 0)
            return fail("Could not create ", errno);
        m_named = named;
    }
    const int fd = m_fd;
    // Cleared before the close, so that the destructor cannot close the same number again, even
    // when close reports an error.
    m_fd = -1;
    if (::close(fd) != 0) return fail("Could not write ", errno);
    if (std::optional<std::string> refusal = notReplaceableReason(m_path)) {
        m_error = *refusal;
        return false;
    }
    // Without replace the kernel itself refuses an existing target, even one that appeared after
    // the check above.
    const unsigned flags = replace ? 0 : RENAME_NOREPLACE;
    if (::renameat2(AT_FDCWD, m_named.c_str(), AT_FDCWD, m_path.c_str(), flags) != 0)
        return fail("Could not create ", errno);
    // The temporary name is gone now; left set, it would make the destructor unlink a path that is
    // no longer this object's.
    m_named.clear();
    syncFolder(folderOf(m_path));
    return true;
}

}  // namespace tavrel::burn
