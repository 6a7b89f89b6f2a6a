// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A disc of albums "Album N - Live" with the given song counts, songs "Song N" of 10 s each.
#include <string>
#include <vector>

#include "pipeline/build_types.h"

namespace tavrel::pipeline::testing {

inline BuildDisc makeDisc(const std::vector<int>& songsPerAlbum) {
    BuildDisc disc;
    for (size_t a = 0; a < songsPerAlbum.size(); ++a) {
        BuildAlbum album;
        album.title = "Album " + std::to_string(a + 1) + " - Live";
        for (int s = 0; s < songsPerAlbum[a]; ++s)
            album.songs.push_back({"Song " + std::to_string(s + 1), "/music/x.mp3", 10.0});
        disc.albums.push_back(album);
    }
    return disc;
}

}  // namespace tavrel::pipeline::testing
