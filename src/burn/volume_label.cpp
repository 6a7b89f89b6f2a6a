// SPDX-License-Identifier: GPL-3.0-or-later
#include "burn/volume_label.h"

#include <string_view>

namespace tavrel::burn {
namespace {

// Trailing slashes must go first, or lastComponent would return an empty name.
std::string_view withoutTrailingSlashes(std::string_view path) {
    while (!path.empty() && path.back() == '/') path.remove_suffix(1);
    return path;
}

std::string_view lastComponent(std::string_view path) {
    const std::size_t slash = path.find_last_of('/');
    return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

}  // namespace

std::string MakeVolumeLabel(const std::string& folder, const std::optional<std::string>& chosen) {
    std::string label;
    if (chosen) {
        label = *chosen;
    } else if (folder == "/" || folder == "/VIDEO_TS/") {
        label = "TavrelAudioDVD";
    } else {
        std::string_view path = withoutTrailingSlashes(folder);
        std::string_view last = lastComponent(path);
        if (last == "VIDEO_TS") {
            // "/music/Album/VIDEO_TS/" has become "/music/Album/VIDEO_TS"; cutting the last 8
            // characters and the slash leaves "/music/Album", so the label is "Album".
            path = withoutTrailingSlashes(path.substr(0, path.size() - last.size()));
            last = lastComponent(path);
        }
        label = last;
    }
    // Reached with an empty label when the chosen text is empty, which doesn't fall back to the
    // folder, or when the folder is all slashes, such as "//".
    return label.empty() ? "Audio DVD" : label;
}

}  // namespace tavrel::burn
