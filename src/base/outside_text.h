// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Text that comes from outside (CD names, audio files' tags) made fit to show and to keep:
// control characters dropped, cut to a sane length on a UTF-8 character boundary, Latin-1
// or Windows-1252 converted. Nothing here throws.
#include <cstddef>
#include <string>
#include <string_view>

namespace tavrel::base {

// Longest name kept, in bytes (the settings files' 255 characters).
inline constexpr size_t kMaxOutsideNameBytes = 255;

// text without control characters (C0, DEL and C1) and stray bytes, at most maxBytes long.
std::string cleanOutsideText(std::string_view text, size_t maxBytes = kMaxOutsideNameBytes);

bool isValidUtf8(std::string_view text);

// text unchanged when it is valid UTF-8, else read as Latin-1 and converted to UTF-8.
std::string utf8FromUtf8OrLatin1(std::string_view text);

// text read as Windows-1252 (Latin-1 with printable characters in 0x80 to 0x9F), in UTF-8.
std::string utf8FromCp1252(std::string_view text);

}  // namespace tavrel::base
