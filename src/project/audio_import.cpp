// SPDX-License-Identifier: GPL-3.0-or-later
#include "project/audio_import.h"

#include "base/text.h"

namespace tavrel::project {

bool isWindowsMediaPath(const std::string& path) {
    if (path.size() < 3) return false;
    const std::string tail = path.substr(path.size() - 3);
    for (const char* extension : {"wma", "WMA", "wmv", "WMV", "asf", "ASF"})
        if (tail == extension) return true;
    return false;
}

std::string failToOpenMessage(const std::string& path) {
    return base::formatText("Fail to open file %s,\ncould not add it to audio list.", path.c_str());
}

std::string unsupportedFormatMessage(const std::string& path) {
    return base::formatText("%s: unsupported format, could not add it to audio list.",
                            path.c_str());
}

int AddAudioFiles(AudioList& list, const std::vector<std::string>& paths,
                  const ProbeFunction& playLength, const AudioNameRule& isAudioName,
                  base::Host& host, const WindowsMediaNotice& notice) {
    if (paths.empty()) return 0;
    int reported = 0;
    ProbeFunction reporting = [&](const std::string& path) -> std::optional<ProbedSong> {
        std::optional<ProbedSong> probed = playLength ? playLength(path) : std::nullopt;
        if (probed) {
            if (!probed->tagProblem.empty())
                host.showMessage(probed->tagProblem, "Warning", base::MessageIcon::Warning);
            return probed;
        }
        ++reported;
        if (!isWindowsMediaPath(path)) {
            // A name that promises audio but holds none is a damaged file.
            host.showMessage(isAudioName && !isAudioName(path) ? unsupportedFormatMessage(path)
                                                               : failToOpenMessage(path),
                             "Error", base::MessageIcon::Warning);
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
