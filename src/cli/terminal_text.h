// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Text from outside (titles from project files, CD databases, file names) on its way to a
// terminal: control characters other than line breaks and tabs become "?", so a title cannot
// send escape sequences that rewrite or hide what the terminal shows.
#include <string>
#include <string_view>

namespace tavrel::cli {

std::string terminalSafe(std::string_view text);

}  // namespace tavrel::cli
