// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// CUE sheets: one album of tracks cut from a single audio file beside the sheet. Parsing is pure
// and bounded (a sheet of at most 1 MiB, 99 tracks, names cut to 255 bytes); text that is not
// UTF-8 is read as Windows-1252. Times are CD frames, 1/75 s, from the audio file's start.
// Failures come back as a message naming the sheet and the line; nothing here throws.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace tavrel::project {

inline constexpr size_t kMaxCueSheetBytes = 1 << 20;
inline constexpr size_t kMaxCueLineBytes = 4096;
inline constexpr int kMaxCueTracks = 99;
inline constexpr int kCueFramesPerSecond = 75;

struct CueTrack {
    int number = 0;  // as the sheet numbers it, 1 to 99
    std::string title;
    std::string performer;
    std::int64_t startFrame = 0;  // its INDEX 01; it ends where the next track starts
    int line = 0;                 // of its TRACK, for messages
};

struct CueSheet {
    std::string title;
    std::string performer;
    std::string audioFile;  // the FILE's name, without folder
    int audioFileLine = 0;
    std::vector<CueTrack> tracks;  // at least one, starts strictly increasing
};

// "sheet line N: problem", or "sheet: problem" when no line is to blame.
struct CueError {
    std::string message;
};

std::variant<CueSheet, CueError> parseCueSheet(std::string_view text, const std::string& sheetName);

// Reads and parses the sheet at path; its FILE must be a regular file (not a link) in the same
// folder, and audioPath is set to it.
std::variant<CueSheet, CueError> readCueSheet(const std::string& path, std::string& audioPath);

// Checks the tracks against the audio file's length in frames: the last track must start before
// the end. nullopt when they fit.
std::optional<CueError> checkCueLength(const CueSheet& sheet, const std::string& sheetName,
                                       std::int64_t fileFrames);

bool isCueSheetName(std::string_view name);

}  // namespace tavrel::project
