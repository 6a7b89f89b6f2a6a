// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The xmcd CD database entry, as the local database keeps it and a CDDB server sends it: its
// text read into the disc record's texts and written from them. Entries are outside input:
// lines are read up to kMaxLineBytes, track numbers outside the disc are ignored, and every
// text is cleaned (outside_text.h). Nothing here throws.
#include <cstddef>
#include <string>
#include <string_view>

#include "cd/disc_record.h"

namespace tavrel::cd {

// An entry is read into at most this many bytes.
inline constexpr size_t kMaxEntryBytes = 32 * 1024;
// The xmcd format's own line limit.
inline constexpr size_t kMaxLineBytes = 256;

// Fills the texts of disc from an entry; fields the entry does not have keep their values.
void ParseEntry(std::string_view text, DiscRecord& disc);

// One entry in the database's layout, ending with "PLAYORDER=\n".
std::string WriteEntry(const DiscRecord& disc);

}  // namespace tavrel::cd
