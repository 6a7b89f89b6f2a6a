#include "project/audio_import.h"

#include <algorithm>
#include <cctype>
#include <filesystem>

#include "base/text.h"

namespace tavrel::project {

bool isAudioFileName(const std::string& name) {
    static const char* const kExtensions[] = {".mp3", ".wav", ".wma",  ".ogg",  ".mpg", ".mpeg",
                                              ".avi", ".wmv", ".asf",  ".flac", ".m4a", ".aac",
                                              ".ac3", ".mp2", ".opus", ".aiff", ".aif"};
    std::string lower = name;
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    for (const char* extension : kExtensions)
        if (base::endsWith(lower, extension)) return true;
    return false;
}

bool isWindowsMediaPath(const std::string& path) {
    if (path.size() < 3) return false;
    const std::string tail = path.substr(path.size() - 3);
    for (const char* extension : {"wma", "WMA", "wmv", "WMV", "asf", "ASF"})
        if (tail == extension) return true;
    return false;
}

std::vector<std::string> audioFilesIn(const std::string& folder) {
    std::vector<std::string> files;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
        if (!entry.is_regular_file(ec)) continue;
        if (isAudioFileName(entry.path().filename().string()))
            files.push_back(entry.path().string());
    }
    std::sort(files.begin(), files.end());
    return files;
}

std::vector<std::string> expandDroppedPaths(const std::vector<std::string>& paths) {
    std::vector<std::string> files;
    for (const std::string& path : paths) {
        std::error_code ec;
        if (std::filesystem::is_directory(path, ec)) {
            std::vector<std::string> inside = audioFilesIn(path);
            files.insert(files.end(), inside.begin(), inside.end());
        } else {
            files.push_back(path);
        }
    }
    return files;
}

std::string failToOpenMessage(const std::string& path) {
    return base::formatText("Fail to open file %s,\ncould not add it to audio list.", path.c_str());
}

int AddAudioFiles(AudioList& list, const std::vector<std::string>& paths,
                  const ProbeFunction& playLength, base::Host& host,
                  const WindowsMediaNotice& notice) {
    if (paths.empty()) return 0;
    int reported = 0;
    ProbeFunction reporting = [&](const std::string& path) -> std::optional<double> {
        std::optional<double> length = playLength ? playLength(path) : std::nullopt;
        if (length) return length;
        ++reported;
        if (!isWindowsMediaPath(path)) {
            host.showMessage(failToOpenMessage(path), "Error", base::MessageIcon::Warning);
        } else if (notice) {
            notice(path);
        } else {
            host.showMessage(path + "\n" + kWindowsMediaNeeds + "\n" + kWindowsMediaNeedOne + "\n" +
                                 kWindowsMediaNeedTwo,
                             kWindowsMediaCaption, base::MessageIcon::Warning);
        }
        return std::nullopt;
    };
    host.setWaitCursor(true);
    list.AddSongs(paths, reporting);
    host.setWaitCursor(false);
    return reported;
}

}  // namespace tavrel::project
