// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Names that come from outside (a CDDB server, the local database, Cdplayer.ini, CD-Text) made
// fit for the disc record and for file names: control characters dropped, cut to a sane length
// on a UTF-8 character boundary. Nothing here throws.
#include <cstddef>
#include <string>
#include <string_view>

#include "base/outside_text.h"

namespace tavrel::cd {

// Longest title, artist or year kept, in bytes (the profile functions' 255 characters).
inline constexpr size_t kMaxNameBytes = base::kMaxOutsideNameBytes;
// Longest free text (EXTD, EXTT) kept.
inline constexpr size_t kMaxExtendedBytes = 4096;
// Longest year kept: the xmcd entry's field is four characters wide.
inline constexpr size_t kMaxYearBytes = 4;

using base::cleanOutsideText;
using base::utf8FromUtf8OrLatin1;

// The file name part (no folder, no extension) a track's WAV gets from its title: cleaned,
// "/" made "_", leading dots dropped (never a hidden file), shorter than any file system's
// limit; "AudioTrack %02d" when nothing usable is left.
std::string trackFileStem(std::string_view title, int trackNumber);

}  // namespace tavrel::cd
