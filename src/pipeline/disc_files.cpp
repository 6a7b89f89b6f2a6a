// SPDX-License-Identifier: GPL-3.0-or-later
#include "pipeline/disc_files.h"

#include <sys/stat.h>
#include <sys/statvfs.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <unordered_map>

#include "base/folders.h"
#include "base/text.h"

namespace tavrel::pipeline {

namespace {

// Finds the disc files of an earlier build and measures a folder's free room. The search reads a
// folder once into a map from lower-case name to the name on disk, then looks up each possible
// disc file name there, so case does not matter and the result follows the search order, not the
// directory's. A folder that cannot be opened gives an empty map and so counts as holding no disc
// files.
std::string lowerCase(std::string text) {
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// A folder's entries by lower-case name. A folder holding more than this is not a disc folder
// we wrote, and reading on would only cost time.
constexpr size_t kMaxEntries = 100000;

std::unordered_map<std::string, std::string> entriesByLowerName(const std::string& folder) {
    std::unordered_map<std::string, std::string> entries;
    std::error_code ec;
    std::filesystem::directory_iterator it(folder, ec);
    if (ec) return entries;
    for (const auto& entry : it) {
        if (entries.size() >= kMaxEntries) break;
        std::string name = entry.path().filename().string();
        // When two names differ only in case, emplace keeps the one the directory listed first and
        // ignores the other.
        entries.emplace(lowerCase(name), name);
    }
    return entries;
}

}  // namespace

std::vector<std::string> findOldDiscFiles(const std::string& folder) {
    std::vector<std::string> found;
    const std::string base = base::withTrailingSlash(folder);
    auto top = entriesByLowerName(base);
    auto sub = top.find("video_ts");
    if (sub == top.end()) return found;
    std::error_code ec;
    // Old files are deleted on the user's word: never in a folder a link leads to.
    if (!std::filesystem::is_directory(std::filesystem::symlink_status(base + sub->second, ec)))
        return found;
    const std::string videoTs = base + sub->second + "/";
    auto entries = entriesByLowerName(videoTs);
    auto exists = [&](const std::string& name) {
        auto it = entries.find(name);
        if (it == entries.end()) return false;
        std::error_code ec;
        if (!std::filesystem::is_regular_file(videoTs + it->second, ec)) return false;
        // The path is built from the name as it is on disk, since the lower-case one need not
        // exist on a case-sensitive file system.
        found.push_back(videoTs + it->second);
        return true;
    };
    for (const char* name : {"video_ts.ifo", "video_ts.bup", "video_ts.vob"}) exists(name);
    // A missing titleset does not end the search. The roughly 10000 names are looked up in the
    // map, so only those that exist cost a file-system call.
    for (int titleset = 1; titleset <= 99; ++titleset) {
        std::vector<std::string> names;
        names.push_back(base::formatText("vts_%02d_0.ifo", titleset));
        for (int vob = 0; vob <= 100; ++vob)
            names.push_back(base::formatText("vts_%02d_%d.vob", titleset, vob));
        names.push_back(base::formatText("vts_%02d_0.bup", titleset));
        for (const std::string& name : names) exists(name);
    }
    return found;
}

std::optional<DiskSpace> diskSpace(const std::string& folder) {
    struct stat info {};
    struct statvfs room {};
    if (::stat(folder.c_str(), &info) != 0 || ::statvfs(folder.c_str(), &room) != 0)
        return std::nullopt;
    DiskSpace space;
    space.device = static_cast<uint64_t>(info.st_dev);
    // The product of two 64-bit counts can exceed 64 bits, hence the wider type. For example,
    // 1000000 blocks of 4096 bytes are 4096000000 bytes, which the shift below rounds down to 3906
    // MiB.
    const unsigned __int128 bytes = static_cast<unsigned __int128>(room.f_bavail) *
                                    static_cast<unsigned __int128>(room.f_frsize);
    const unsigned __int128 mib = bytes >> 20;
    // Clamped because even after the shift the value may not fit in int64_t.
    space.freeMiB =
        mib > static_cast<unsigned __int128>(INT64_MAX) ? INT64_MAX : static_cast<int64_t>(mib);
    return space;
}

}  // namespace tavrel::pipeline
