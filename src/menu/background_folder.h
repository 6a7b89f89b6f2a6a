// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The entries of a background folder that count as backgrounds: every entry in the order the
// file system lists them, without hidden entries (a leading "."), directories and anything that
// is not a regular file (devices, pipes, sockets, dangling links). Nothing here throws.
#include <string>
#include <vector>

namespace tavrel::menu {

// The names (no folder) of the counted entries; empty when the folder cannot be listed.
std::vector<std::string> listBackgroundFolder(const std::string& folder);

}  // namespace tavrel::menu
