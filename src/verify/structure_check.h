// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The information files of a finished DVD-Video folder judged by their own bytes, before a
// reader is given them, and against their backups. libdvdread trusts a file's sizes and table
// addresses (a truncated or damaged file trips it inside: glibc's "double free or corruption"),
// and it quietly reads the backup when the file itself fails, so a disc it opens may still have a
// broken information file that other players stop at. Checks the identifier, that the file holds
// the sectors its header claims, that every table the reader reads lies within the file, and
// that the backup (.BUP) beside it has the same bytes. Nothing throws but std::bad_alloc.
#include <optional>
#include <string>
#include <vector>

namespace tavrel::verify {

struct StructureProblem {
    std::string path;      // the information file
    // "is damaged: cut short: 6144 bytes, its header says 10240", "differs from its backup
    // VIDEO_TS.BUP", ...
    std::string what;
    bool damaged = false;  // the file must not be handed to a reader
    std::string text() const { return path + " " + what; }
};

// The problems of the information files in videoTs (the folder holding them, names in upper or
// lower case), VIDEO_TS.IFO first, then VTS_01_0.IFO to VTS_99_0.IFO where present.
std::vector<StructureProblem> checkStructure(const std::string& videoTs);

// The first problem's text, or nullopt: the check a folder passes before it is burned.
std::optional<std::string> structureProblem(const std::string& videoTs);

// The folder that holds the information files of disc (a folder holding VIDEO_TS, or VIDEO_TS
// itself); nullopt when disc is no folder (an image file).
std::optional<std::string> videoTsFolderOf(const std::string& disc);

}  // namespace tavrel::verify
