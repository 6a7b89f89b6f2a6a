// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Names that come from outside (a CDDB server, the local database, Cdplayer.ini, CD-Text) made
// fit for the disc record and for file names: control characters dropped, cut to a sane length
// on a UTF-8 character boundary. Nothing here throws.
#include <cstddef>
#include <string>
#include <string_view>

namespace tavrel::cd {

// Longest title, artist or year kept, in bytes (the profile functions' 255 characters).
inline constexpr size_t kMaxNameBytes = 255;
// Longest free text (EXTD, EXTT) kept.
inline constexpr size_t kMaxExtendedBytes = 4096;
// Longest year kept: the xmcd entry's field is four characters wide.
inline constexpr size_t kMaxYearBytes = 4;

// text without control characters (C0, DEL and C1), at most maxBytes long.
std::string cleanOutsideText(std::string_view text, size_t maxBytes = kMaxNameBytes);

// text unchanged when it is valid UTF-8, else read as Latin-1 and converted to UTF-8.
std::string utf8FromUtf8OrLatin1(std::string_view text);

// The file name part (no folder, no extension) a track's WAV gets from its title: cleaned,
// "/" made "_", leading dots dropped (never a hidden file), shorter than any file system's
// limit; "AudioTrack %02d" when nothing usable is left.
std::string trackFileStem(std::string_view title, int trackNumber);

}  // namespace tavrel::cd
