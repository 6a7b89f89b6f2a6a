// SPDX-License-Identifier: GPL-3.0-or-later
#include "base/file_kind.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>

namespace tavrel::base {

// Classifies a path by what stat finds there and answers with nullopt or a short reason, which a
// caller can append to the name in a message.
std::optional<std::string> notRegularFileReason(const std::string& path) {
    struct stat info {};
    // A link whose target is gone fails here with ENOENT too, so it reads as "does not exist".
    if (::stat(path.c_str(), &info) != 0)
        return errno == ENOENT ? std::string("does not exist") : std::string(std::strerror(errno));
    if (S_ISREG(info.st_mode)) return std::nullopt;
    if (S_ISDIR(info.st_mode)) return "is a folder";
    if (S_ISFIFO(info.st_mode)) return "is a FIFO";
    if (S_ISCHR(info.st_mode) || S_ISBLK(info.st_mode)) return "is a device";
    if (S_ISSOCK(info.st_mode)) return "is a socket";
    return "is not a regular file";
}

}  // namespace tavrel::base
