// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The most one disc holds: 99 albums (titles of the titleset) and 99 songs per album (chapters
// of a title), as DVD-Video allows. The audio list stops there when songs are added by hand; a
// project file is read whole, so a build checks the counts before any work.
#include <optional>
#include <string>
#include <vector>

namespace tavrel::project {

// nullopt within the limits, else a message with the counts, e.g. "The audio list has 120
// albums; a disc holds at most 99." songsPerAlbum lists every album in order.
std::optional<std::string> discLimitProblem(const std::vector<int>& songsPerAlbum);

}  // namespace tavrel::project
