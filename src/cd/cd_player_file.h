// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// "Cdplayer.ini" in the config folder: per disc a section named by the disc's CD player key
// ("%X" of the disc id) with its artist, title, genre code, year and track titles, as the
// system's CD player kept them. The file is the user's: it is used only when it is missing or a
// regular file (never a link) that can be read whole, and it is left as it is otherwise. Only
// names that came from somewhere are stored, never the placeholders ("no artist",
// "AudioTrack 01"), and the file is written only when its section changes. Nothing here throws.
#include <string>

#include "cd/disc_record.h"

namespace tavrel::cd {

std::string defaultCdPlayerFilePath();  // config folder + "Cdplayer.ini"

// Takes the names the file has for the disc; empty values and placeholders leave the record's.
// True when the file gave a name. When the file cannot be used, problem (if given) says why.
bool ReadCdPlayerFile(const std::string& path, DiscRecord& disc, std::string* problem = nullptr);
// Stores the disc's names in its section when that changes the section. False, with problem
// (if given), when the file cannot be used or written.
bool WriteCdPlayerFile(const std::string& path, const DiscRecord& disc,
                       std::string* problem = nullptr);

}  // namespace tavrel::cd
