// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// One entry of the audio list: the disc entry, an album or a song. Durations are seconds; a
// song's column texts are its file path and its play time "HH:MM:SS". Plain value, no throws.
#include <string>
#include <vector>

namespace tavrel::project {

enum class EntryKind { Disc = 0, Album = 1, Song = 2 };

// Where a title came from, for telling the user before a build.
enum class NameOrigin { Default, Edited, FileName, Folder, Tag, CdName, ProjectFile };
const char* nameOriginText(NameOrigin origin);  // "file name", "tag", ...

inline constexpr int kFilePathColumn = 0;  // index into columnTexts
inline constexpr int kPlayTimeColumn = 1;

struct EntryRecord {
    EntryKind kind = EntryKind::Disc;
    std::string title;
    std::vector<std::string> columnTexts;  // songs: {path, play time}; empty otherwise
    double duration = 0.0;                 // songs only
    int iconIndex = 0;                     // always the kind
    NameOrigin nameOrigin = NameOrigin::Default;  // of the title

    static EntryRecord disc(std::string title);
    static EntryRecord album(std::string title);
    static EntryRecord song(std::string title, std::string path, std::string playTime,
                            double duration);

    const std::string& path() const;      // empty for the disc entry and albums
    const std::string& playTime() const;  // empty for the disc entry and albums
};

// "%02d:%02d:%02d" of the whole seconds of duration (truncated).
std::string formatPlayTime(double seconds);

}  // namespace tavrel::project
