// SPDX-License-Identifier: GPL-3.0-or-later
#include "cd/cd_player_file.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <optional>
#include <utility>
#include <vector>

#include "base/folders.h"
#include "base/ini_file.h"
#include "base/text.h"
#include "cd/outside_text.h"

namespace tavrel::cd {

namespace {

constexpr int kDefaultGenreCode = 17;

// The file as it stands, or nothing (with the reason) when it must be left alone: written back,
// a file read in part would lose the rest, and a link would become a file.
std::optional<base::IniFile> usableFile(const std::string& path, std::string* problem) {
    auto refuse = [&](const std::string& why) -> std::optional<base::IniFile> {
        if (problem) *problem = path + ": " + why + "; it was not used and is left as it is";
        return std::nullopt;
    };
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0) {
        if (errno == ENOENT) return base::IniFile(path);
        return refuse(std::string("cannot be examined: ") + std::strerror(errno));
    }
    if (S_ISLNK(info.st_mode)) return refuse("a symbolic link");
    if (!S_ISREG(info.st_mode)) return refuse("not a regular file");
    if (static_cast<uintmax_t>(info.st_size) > base::IniFile::kMaxFileSize)
        return refuse("too big to be read whole");
    base::IniFile file(path);
    if (!file.loaded()) return refuse("too big or unreadable to be read whole");
    return file;
}

// The keys and values the disc's section should have, in the CD player's order: the names that
// came from somewhere, with the values that go with them. Empty when no name came from anywhere.
std::vector<std::pair<std::string, std::string>> sectionValues(const DiscRecord& disc) {
    std::vector<std::pair<std::string, std::string>> tracks;
    for (int k = 0; k < disc.trackCount(); ++k) {
        const std::string& title = disc.entries[static_cast<size_t>(k)].title;
        if (title != defaultTrackTitle(disc, k)) tracks.emplace_back(std::to_string(k), title);
    }
    const bool artist = disc.artist != "no artist", title = disc.title != "no title";
    if (!artist && !title && tracks.empty()) return {};
    const std::string count = std::to_string(disc.trackCount());
    std::vector<std::pair<std::string, std::string>> values = {{"EntryType", "1"}};
    if (artist) values.emplace_back("Artist", disc.artist);
    if (title) values.emplace_back("Title", disc.title);
    // A default reads back as itself, so it need not be stored.
    if (disc.genreCode != kDefaultGenreCode)
        values.emplace_back("Category", std::to_string(disc.genreCode));
    values.emplace_back("NumTracks", count);
    values.insert(values.end(), tracks.begin(), tracks.end());
    values.emplace_back("numplay", count);
    if (disc.year != defaultYearText()) values.emplace_back("Year", disc.year);
    return values;
}

}  // namespace

std::string defaultCdPlayerFilePath() { return base::configFolder() + "Cdplayer.ini"; }

bool ReadCdPlayerFile(const std::string& path, DiscRecord& disc, std::string* problem) {
    const std::optional<base::IniFile> file = usableFile(path, problem);
    if (!file) return false;
    const std::string section = disc.cdPlayerKey();
    if (file->keyNames(section).empty()) return false;
    bool named = false;
    auto take = [&](const char* key, std::string& into, const std::string& placeholder) {
        const std::string value = cleanOutsideText(file->readString(section, key));
        if (value.empty() || value == placeholder) return;
        into = value;
        named = true;
    };
    take("Artist", disc.artist, "no artist");
    take("Title", disc.title, "no title");
    for (int k = 0; k < disc.trackCount(); ++k)
        take(std::to_string(k).c_str(), disc.entries[static_cast<size_t>(k)].title,
             defaultTrackTitle(disc, k));
    if (!named) return false;
    disc.genreCode = std::clamp(file->readInt(section, "Category", disc.genreCode), 0, 255);
    const std::string year = cleanOutsideText(file->readString(section, "Year"), kMaxYearBytes);
    if (!year.empty()) disc.year = year;
    return true;
}

bool WriteCdPlayerFile(const std::string& path, const DiscRecord& disc, std::string* problem) {
    const auto values = sectionValues(disc);
    if (values.empty()) return true;
    std::optional<base::IniFile> file = usableFile(path, problem);
    if (!file) return false;
    const std::string section = disc.cdPlayerKey();
    // "\n" is never a value: a missing key counts as a change.
    const bool same = std::all_of(values.begin(), values.end(), [&](const auto& value) {
        return file->readString(section, value.first, "\n") == value.second;
    });
    if (same) return true;
    for (const auto& [key, value] : values) file->writeString(section, key, value);
    if (file->save()) return true;
    if (problem) *problem = file->errorText();
    return false;
}

}  // namespace tavrel::cd
