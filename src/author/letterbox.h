// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Where a 16:9 page's lines land when a 4:3 set shows it letterboxed: the picture squeezed into
// the middle three quarters of the frame's height, line L of that picture showing line
// ((L - H/8) * 4) / 3 of the wide one. Lines are frame lines; nothing here throws.

namespace tavrel::author {

// The wide line shown on letterbox line `line`, -1 in the black bands.
constexpr int wideLineOf(int line, int frameHeight) {
    const int top = frameHeight / 8;
    if (line < top || line >= top + frameHeight * 3 / 4) return -1;
    return (line - top) * 4 / 3;
}

// The first and the last letterbox line that show wide lines from `line` on, and up to `line`.
constexpr int letterboxFirstLine(int line, int frameHeight) {
    return frameHeight / 8 + (3 * line + 3) / 4;
}
constexpr int letterboxLastLine(int line, int frameHeight) {
    return frameHeight / 8 + (3 * line + 2) / 4;
}

}  // namespace tavrel::author
