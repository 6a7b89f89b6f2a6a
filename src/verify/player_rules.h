// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Checks a finished DVD-Video folder or image against rules that picky stand-alone players hold
// discs to, reading the tables and NAV packs through libdvdread: every video attribute block
// carries the titles' standard, resolution and aspect (menus or not), no VOBU lasts less than
// 0.4 s unless its whole cell does, and a PGC's playback time is the sum of its cells' times.
// Read-only; throws nothing but std::bad_alloc.
#include <string>
#include <vector>

#include "verify/disc_walk.h"

namespace tavrel::verify {

inline constexpr int kShortestVobuTicks = 36000;  // 0.4 s

// Empty when the disc keeps every rule or libdvdread cannot open it (walkDisc says so then).
std::vector<WalkProblem> checkPlayerRules(const std::string& disc);

}  // namespace tavrel::verify
