// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// After a build: the offer to play the disc just written through the way a remote control would
// (the verify module's walk over libdvdnav) and a message with what the walk found. Talks to the
// user through the host; throws nothing but std::bad_alloc.
#include <string>

#include "base/host.h"
#include "verify/disc_walk.h"

namespace tavrel::app {

inline constexpr const char* kCheckDiscQuestion =
    "Check the disc now?\nEvery menu button and every chapter is tried as a DVD player would.";

// Asks; on Yes walks disc (the folder holding VIDEO_TS, or an .iso image) under the wait cursor
// and shows what it found. Nothing on No.
void offerDiscCheck(const std::string& disc, base::Host& host);

// The message about one walk: "No problems found" with what was tried, or the problems.
std::string discCheckText(const std::string& disc, const verify::WalkReport& report);

}  // namespace tavrel::app
