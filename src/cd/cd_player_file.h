// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// "Cdplayer.ini" in the config folder: per disc a section named by the disc's CD player key
// ("%X" of the disc id) with its artist, title, genre code, year and track titles, as the
// system's CD player kept them. Nothing here throws.
#include <string>

#include "cd/disc_record.h"

namespace tavrel::cd {

std::string defaultCdPlayerFilePath();  // config folder + "Cdplayer.ini"

// Takes the texts the file has for the disc; empty values leave the record's. True when the
// file has a section for the disc.
bool ReadCdPlayerFile(const std::string& path, DiscRecord& disc);
// Writes the disc's section; false when the file cannot be written.
bool WriteCdPlayerFile(const std::string& path, const DiscRecord& disc);

}  // namespace tavrel::cd
