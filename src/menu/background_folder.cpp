// SPDX-License-Identifier: GPL-3.0-or-later
#include "menu/background_folder.h"

#include <filesystem>
#include <system_error>

namespace tavrel::menu {

std::vector<std::string> listBackgroundFolder(const std::string& folder) {
    std::vector<std::string> names;
    if (folder.empty()) return names;
    std::error_code error;
    std::filesystem::directory_iterator entries(folder, error);
    if (error) return names;
    // A failed increment ends the listing but keeps the names found so far.
    for (; entries != std::filesystem::directory_iterator(); entries.increment(error)) {
        if (error) break;
        const std::string name = entries->path().filename().string();
        if (name.empty() || name.front() == '.') continue;
        // Has its own error code, so an entry whose status can't be read is skipped without ending
        // the loop. The test follows links, so a link to a regular file counts.
        std::error_code statusError;
        if (!entries->is_regular_file(statusError) || statusError) continue;
        names.push_back(name);
    }
    return names;
}

}  // namespace tavrel::menu
