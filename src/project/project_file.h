// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Project files (".prj"): the audio list saved as an initialisation file with the sections
// Title, Path, Time and Duration, keys "0", "<album>" and "<album>-<song>" (1-based), and after
// them Range ("start-end" in CD frames) for songs that are part of their file. Saving
// writes a temporary file beside the target and renames it, so an old project survives a crash.
// Reading is as tolerant as the profile functions: nothing here throws.
#include <string>
#include <vector>

#include "base/host.h"
#include "project/audio_list.h"

namespace tavrel::project {

inline constexpr const char* kProjectFilter = "Audio DVD project (*.prj)|*.prj||";
inline constexpr const char* kSaveProjectTitle = "Save audio DVD project";
inline constexpr const char* kOpenProjectTitle = "Open audio DVD project";

// The name a file dialog's choice is saved or opened under: ".prj" is appended unless the name
// ends in ".prj" or ".PRJ".
std::string withProjectExtension(const std::string& name);

// Writes the list to path. An empty list writes nothing (an existing file stays untouched).
// A failure is shown through host and gives false.
bool SaveProject(const AudioList& list, const std::string& path, base::Host& host);

struct SkippedSong {
    std::string key;  // "<album>-<song>"
    std::string title;
    std::string path;
    std::string reason;  // "file not found", "is a FIFO" (a folder, a device), "no file path", ...
};

struct OpenReport {
    bool readable = false;      // the file could be read at all
    bool hasDiscTitle = false;  // Title/"0" was there; without it the list stays empty
    int albums = 0;
    int songs = 0;
    std::vector<SkippedSong> skipped;
};

// Replaces the list with the project at path (no question asked). A missing or unreadable file,
// or one without a disc title, leaves the list empty; songs whose file is gone or whose entries
// are incomplete are left out and listed in the report.
OpenReport OpenProject(AudioList& list, const std::string& path, base::Host& host);

}  // namespace tavrel::project
