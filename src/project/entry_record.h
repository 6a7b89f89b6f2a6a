// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// One entry of the audio list: the disc entry, an album or a song. Durations are seconds; a
// song's column texts are its file path and its play time "HH:MM:SS". Plain value, no throws.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tavrel::project {

enum class EntryKind { Disc = 0, Album = 1, Song = 2 };

// Where a title came from, for telling the user before a build.
enum class NameOrigin { Default, Edited, FileName, Folder, Tag, CdName, ProjectFile };
const char* nameOriginText(NameOrigin origin);  // "file name", "tag", ...

inline constexpr int kFilePathColumn = 0;  // index into columnTexts
inline constexpr int kPlayTimeColumn = 1;

// The part of its file a song plays when it is one track of a longer file (a CUE sheet's):
// CD frames of 1/75 s from the file's start, end excluded.
inline constexpr std::int64_t kMaxSongRangeFrame = std::int64_t{1} << 40;  // centuries
struct SongRange {
    std::int64_t startFrame = 0;
    std::int64_t endFrame = 0;
    bool operator==(const SongRange&) const = default;
};

struct EntryRecord {
    EntryKind kind = EntryKind::Disc;
    std::string title;
    std::vector<std::string> columnTexts;         // songs: {path, play time}; empty otherwise
    double duration = 0.0;                        // songs only
    int iconIndex = 0;                            // always the kind
    NameOrigin nameOrigin = NameOrigin::Default;  // of the title
    std::optional<SongRange> range;               // songs only; none plays the whole file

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
