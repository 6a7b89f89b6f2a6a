// SPDX-License-Identifier: GPL-3.0-or-later
#include "pipeline/build_types.h"

namespace tavrel::pipeline {

// Adds up songs and seconds afresh on each call, so the results follow changes to the albums; a
// disc without albums gives 0 for both.
int BuildDisc::songCount() const {
    int count = 0;
    for (const BuildAlbum& album : albums) count += static_cast<int>(album.songs.size());
    return count;
}

double BuildDisc::totalDuration() const {
    double total = 0.0;
    for (const BuildAlbum& album : albums)
        for (const BuildSong& song : album.songs) total += song.duration;
    return total;
}

}  // namespace tavrel::pipeline
