// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Small text and file helpers shared by every module. Failures come back as results, never as
// exceptions.
#include <string>
#include <string_view>

namespace tavrel::base {

// printf into a std::string (no length limit).
std::string formatText(const char* format, ...) __attribute__((format(printf, 1, 2)));

// The leading decimal integer of text, as the profile functions read numbers: optional blanks,
// an optional sign, digits; anything else (or nothing) is 0. Saturates instead of overflowing.
int parseLeadingInt(std::string_view text);

// A title made safe as part of a file name: "/" and NUL become "_", so a name from outside can
// never move a file out of its folder.
std::string sanitizeFileNamePart(std::string_view title);

// Writes text to a new file "path.tmp-XXXXXX" beside path, syncs it to the disk and renames it
// over path, so a crash or a power cut leaves the old file or the whole new one.
// On failure returns false and, when error is given, a message naming the file and the reason.
bool writeFileAtomically(const std::string& path, std::string_view text,
                         std::string* error = nullptr);

// "path: reason" with the system's text for errno.
std::string systemErrorText(const std::string& path, int errorNumber);

bool endsWith(std::string_view text, std::string_view suffix);

// text with A to Z made a to z; other bytes stay.
std::string asciiLowerCase(std::string_view text);

}  // namespace tavrel::base
