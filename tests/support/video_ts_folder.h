// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The smallest folder the burn file list takes: VIDEO_TS.IFO/.BUP, VTS_01_0.IFO/.BUP (three
// sectors each, a header that passes the structure check, backups equal) and one title VOB
// whose sectors carry their number in their first byte. The files only look the part (no
// tables); for tests of what is copied, not of what plays.
#include <cstddef>
#include <string>

namespace tavrel::testing {

// Creates videoTs (ending with "/") and its parents.
void writeSmallVideoTs(const std::string& videoTs, std::size_t vobBytes);

}  // namespace tavrel::testing
