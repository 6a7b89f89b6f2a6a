// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Whether a path names a regular file before it is opened as a song, a picture or a project:
// opening a FIFO blocks until someone writes to it, and a folder or a device is no input at
// all. Links are followed, as opening would. Nothing here throws.
#include <optional>
#include <string>

namespace tavrel::base {

// nullopt for a regular file, else why it is none: "does not exist", "is a folder",
// "is a FIFO", "is a device", "is a socket", or the system's text when it cannot be examined.
std::optional<std::string> notRegularFileReason(const std::string& path);

}  // namespace tavrel::base
