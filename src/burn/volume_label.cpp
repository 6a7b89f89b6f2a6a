#include "burn/volume_label.h"

namespace tavrel::burn {
namespace {

std::string lastComponent(const std::string& path) {
    const std::size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

std::string MakeVolumeLabel(const std::string& folder, const std::optional<std::string>& chosen) {
    std::string label;
    if (chosen) {
        label = *chosen;
    } else if (folder == "/" || folder == "/VIDEO_TS/") {
        label = "TavrelAudioDVD";
    } else {
        std::string path = folder;
        while (!path.empty() && path.back() == '/') path.pop_back();
        label = lastComponent(path);
        if (label == "VIDEO_TS") {
            path.resize(path.size() - label.size());
            while (!path.empty() && path.back() == '/') path.pop_back();
            label = lastComponent(path);
        }
    }
    return label.empty() ? "Audio DVD" : label;
}

}  // namespace tavrel::burn
