// SPDX-License-Identifier: GPL-3.0-or-later
#include "base/text.h"

#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "base/file.h"

namespace tavrel::base {

// Formats, parses and compares small pieces of text, and replaces files in one step. formatText
// measures the result with a first vsnprintf call and fills a string of exactly that size with a
// second; a formatting error gives empty text. The helpers share no state.
std::string formatText(const char* format, ...) {
    va_list args;
    va_start(args, format);
    va_list copy;
    // The measuring call uses up its argument list, so it gets a copy and args stays fresh for the
    // real one.
    va_copy(copy, args);
    int length = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    std::string result(length > 0 ? static_cast<size_t>(length) : 0, '\0');
    // The extra byte is for the terminating NUL, which lands on the string's own.
    if (length > 0) std::vsnprintf(result.data(), result.size() + 1, format, args);
    va_end(args);
    return result;
}

int parseLeadingInt(std::string_view text) {
    size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
    long long value = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        value = value * 10 + (text[i] - '0');
        // Checked after each digit, so value never grows far enough to overflow long long. The
        // sign is applied afterwards: a huge negative number ends at -INT_MAX.
        if (value > INT_MAX) {
            value = INT_MAX;
            break;
        }
    }
    return static_cast<int>(negative ? -value : value);
}

std::string sanitizeFileNamePart(std::string_view title) {
    std::string result(title);
    for (char& c : result)
        if (c == '/' || c == '\0') c = '_';
    return result;
}

std::string systemErrorText(const std::string& path, int errorNumber) {
    return path + ": " + std::strerror(errorNumber);
}

bool endsWith(std::string_view text, std::string_view suffix) {
    return text.size() >= suffix.size() && text.substr(text.size() - suffix.size()) == suffix;
}

bool writeFileAtomically(const std::string& path, std::string_view text, std::string* error) {
    File file = File::createBeside(path);
    // Each step runs only if the one before succeeded. The sync has to precede the rename, or a
    // power cut could leave the new name on incomplete data.
    bool done = file && file.write(text.data(), text.size()) && file.sync() && file.close();
    if (done && std::rename(file.path().c_str(), path.c_str()) != 0) {
        done = false;
        // errno is read before the unlink below can change it.
        if (error) *error = systemErrorText(path, errno);
    } else if (!done && error) {
        *error = file.error();
    }
    if (!done && file.path() != path) ::unlink(file.path().c_str());
    return done;
}

std::string asciiLowerCase(std::string_view text) {
    std::string lower(text);
    for (char& c : lower)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return lower;
}

}  // namespace tavrel::base
