// SPDX-License-Identifier: GPL-3.0-or-later
#include "media/audio_formats.h"

#include <algorithm>
#include <cctype>
#include <filesystem>

namespace tavrel::media {
namespace {

// One static table pairs FFmpeg demuxer names with file-name extensions, and both lists handed out
// here are built from it. The extensions drive isAudioFileName, which filters audioFilesIn, which
// in turn expands the folders in expandDroppedPaths; the demuxer names are joined into one string
// for FFmpeg's whitelist. Each list is built on first use and then kept, so the references and the
// pointer stay valid while the program runs.
struct Container {
    const char* demuxer;
    std::vector<const char*> extensions;
};

// The formats of the original program (MP3, WAV, WMA, OGG and the sound of MPEG, AVI, WMV and
// ASF files) and the lossless and modern ones FFmpeg reads as well.
const std::vector<Container>& containers() {
    // Extensions must be lower case with their dot, because isAudioFileName lowers only the name
    // it tests. "mpegts" has none: such a stream is accepted by its content, but a folder scan
    // does not pick it by name.
    static const std::vector<Container> table = {
        {"mp3", {".mp3", ".mp2"}},
        {"wav", {".wav"}},
        {"asf", {".wma", ".wmv", ".asf"}},
        {"ogg", {".ogg", ".oga", ".opus"}},
        {"mpeg", {".mpg", ".mpeg"}},
        {"mpegts", {}},
        {"avi", {".avi"}},
        {"flac", {".flac"}},
        {"mov", {".m4a", ".mp4", ".m4b"}},
        {"aac", {".aac"}},
        {"aiff", {".aiff", ".aif", ".aifc"}},
        {"wv", {".wv"}},
        {"ape", {".ape"}},
        {"ac3", {".ac3"}},
    };
    return table;
}

}  // namespace

const std::vector<std::string>& audioFileExtensions() {
    static const std::vector<std::string> extensions = [] {
        std::vector<std::string> all;
        for (const Container& c : containers())
            for (const char* extension : c.extensions) all.emplace_back(extension);
        return all;
    }();
    return extensions;
}

bool isAudioFileName(std::string_view name) {
    for (const std::string& extension : audioFileExtensions()) {
        // A shorter name would make the start of substr wrap around. A name equal to the
        // extension, such as ".mp3", still matches.
        if (name.size() < extension.size()) continue;
        const std::string_view tail = name.substr(name.size() - extension.size());
        bool same = true;
        for (size_t i = 0; i < tail.size() && same; ++i)
            same = std::tolower(static_cast<unsigned char>(tail[i])) == extension[i];
        if (same) return true;
    }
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
    // Directory order is unspecified, so sorting makes it repeatable. It compares bytes: "10.mp3"
    // comes before "2.mp3".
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
            // Anything but a folder is kept unfiltered, even a missing path, so that opening it
            // can report the reason.
            files.push_back(path);
        }
    }
    return files;
}

const char* acceptedContainers() {
    static const std::string names = [] {
        std::string joined;
        for (const Container& c : containers()) {
            if (!joined.empty()) joined += ',';
            joined += c.demuxer;
        }
        return joined;
    }();
    return names.c_str();
}

}  // namespace tavrel::media
