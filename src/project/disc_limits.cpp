// SPDX-License-Identifier: GPL-3.0-or-later
#include "project/disc_limits.h"

#include "base/text.h"
#include "project/audio_list.h"

namespace tavrel::project {

// Checks the album count first, then each album's songs, and reports just the first excess found.
// Albums are numbered from 1 in the message, and an empty list passes.
std::optional<std::string> discLimitProblem(const std::vector<int>& songsPerAlbum) {
    const int albums = static_cast<int>(songsPerAlbum.size());
    if (albums > kMaxAlbums)
        return base::formatText("The audio list has %d albums; a disc holds at most %d.", albums,
                                kMaxAlbums);
    for (int a = 0; a < albums; ++a)
        if (songsPerAlbum[a] > kMaxSongsPerAlbum)
            return base::formatText("Album %d has %d songs; an album holds at most %d.", a + 1,
                                    songsPerAlbum[a], kMaxSongsPerAlbum);
    return std::nullopt;
}

}  // namespace tavrel::project
