// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/terminal_text.h"

namespace tavrel::cli {

// Replaces control bytes one for one, so the length stays; bytes from 0x80 up, and with them
// UTF-8, pass unchanged.
std::string terminalSafe(std::string_view text) {
    std::string result(text);
    for (char& c : result) {
        const auto byte = static_cast<unsigned char>(c);
        if ((byte < 0x20 && c != '\n' && c != '\r' && c != '\t') || byte == 0x7F) c = '?';
    }
    return result;
}

}  // namespace tavrel::cli
