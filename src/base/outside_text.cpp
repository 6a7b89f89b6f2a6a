// SPDX-License-Identifier: GPL-3.0-or-later
#include "base/outside_text.h"

namespace tavrel::base {

namespace {

// Length of the valid UTF-8 sequence starting at text[i], or 0.
size_t utf8SequenceLength(std::string_view text, size_t i) {
    // Reads as unsigned: where char is signed, bytes from 0x80 up would be negative and fail the
    // comparisons below.
    const auto byte = [&](size_t k) { return static_cast<unsigned char>(text[k]); };
    const unsigned char lead = byte(i);
    // The top bits of the first byte give the length: 0xC3 >> 5 is 6, so two bytes. A continuation
    // byte such as 0xA9 matches no case and gives 0.
    size_t length = lead < 0x80           ? 1
                    : (lead >> 5) == 0x6  ? 2
                    : (lead >> 4) == 0xE  ? 3
                    : (lead >> 3) == 0x1E ? 4
                                          : 0;
    // A sequence cut off by the end of the text is refused before its missing bytes are read.
    if (length == 0 || i + length > text.size()) return 0;
    for (size_t k = 1; k < length; ++k)
        if ((byte(i + k) & 0xC0) != 0x80) return 0;
    if (length == 2 && lead < 0xC2) return 0;  // overlong
    return length;
}

// Writes at most three bytes, so code must stay below 0x10000; the callers here pass at most
// 0xFFFD. For example 0xE9 becomes C3 A9 and 0x20AC becomes E2 82 AC.
void appendUtf8(std::string& out, unsigned code) {
    if (code < 0x80) {
        out += static_cast<char>(code);
    } else if (code < 0x800) {
        out += static_cast<char>(0xC0 | code >> 6);
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        out += static_cast<char>(0xE0 | code >> 12);
        out += static_cast<char>(0x80 | (code >> 6 & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    }
}

}  // namespace

bool isValidUtf8(std::string_view text) {
    for (size_t i = 0; i < text.size();) {
        const size_t length = utf8SequenceLength(text, i);
        if (length == 0) return false;
        i += length;
    }
    return true;
}

// Walks the text one sequence at a time. What is dropped does not count towards maxBytes.
std::string cleanOutsideText(std::string_view text, size_t maxBytes) {
    std::string result;
    for (size_t i = 0; i < text.size();) {
        const size_t length = utf8SequenceLength(text, i);
        if (length == 0) {  // a stray byte is no character
            ++i;
            continue;
        }
        const unsigned char lead = static_cast<unsigned char>(text[i]);
        // C0, DEL and C1 (U+0080 to U+009F, such as the CSI that starts a terminal escape).
        const bool control =
            (length == 1 && (lead < 0x20 || lead == 0x7F)) ||
            (length == 2 && lead == 0xC2 && static_cast<unsigned char>(text[i + 1]) < 0xA0);
        if (!control) {
            // Stops at the first character that does not fit. Skipping it instead could let a
            // shorter one behind it in, leaving a gap in the middle of the text.
            if (result.size() + length > maxBytes) break;
            result.append(text.substr(i, length));
        }
        // Steps over the whole sequence, so a dropped two-byte control leaves no stray second
        // byte.
        i += length;
    }
    return result;
}

// The choice is made for the text as a whole: one invalid byte makes all of it read as Latin-1,
// including parts that would be valid UTF-8 by themselves.
std::string utf8FromUtf8OrLatin1(std::string_view text) {
    if (isValidUtf8(text)) return std::string(text);
    std::string result;
    // A Latin-1 byte takes at most two bytes in UTF-8, so the text never outgrows this.
    result.reserve(text.size() * 2);
    for (char c : text) appendUtf8(result, static_cast<unsigned char>(c));
    return result;
}

std::string utf8FromCp1252(std::string_view text) {
    // Windows-1252 differs from Latin-1 in 0x80 to 0x9F; its five holes become U+FFFD.
    static constexpr unsigned kHigh[32] = {
        0x20AC, 0xFFFD, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
        0x2039, 0x0152, 0xFFFD, 0x017D, 0xFFFD, 0xFFFD, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
        0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0xFFFD, 0x017E, 0x0178};
    std::string result;
    result.reserve(text.size() * 3);
    for (char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        // Bytes outside the table's range equal their code points, so they go through unchanged,
        // as in Latin-1.
        appendUtf8(result, byte >= 0x80 && byte < 0xA0 ? kHigh[byte - 0x80] : byte);
    }
    return result;
}

}  // namespace tavrel::base
