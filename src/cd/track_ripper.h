// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Rips chosen tracks of a disc into WAV files of a folder, with the progress window and its
// Cancel button through base::Host; the outcome lists the ripped tracks for the caller to add
// to the audio list. A track gets its name only when it is whole (track_wav_file.h), so however a
// rip ends (cancelled, a track unreadable, the disk full) it leaves only whole tracks, which
// the outcome lists. Nothing here throws.
#include <functional>
#include <string>
#include <vector>

#include "base/host.h"
#include "cd/cd_drive.h"
#include "cd/disc_record.h"

namespace tavrel::cd {

inline constexpr const char* kRippingText = "Ripping cd tracks...";

struct RippedTrack {
    int track = 0;  // 0-based index into the disc record
    std::string title;
    std::string path;
    int seconds = 0;  // length / 75
};

struct RipOutcome {
    std::vector<RippedTrack> ripped;  // whole and named, in the order ripped
    bool cancelled = false;
    int failed = 0;  // tracks not ripped: unreadable, unwritable or data
};

// Told of each track as soon as its file is whole and named.
using TrackRipped = std::function<void(const RippedTrack&)>;

// Rips the tracks (0-based indexes into disc's entries, in order; a repeated one once) into
// folder (created when missing), each into "<title>.wav", or "<title> (2).wav" and so on when
// that name is taken.
RipOutcome RipSelectedTracks(CdDisc& cd, const DiscRecord& disc, const std::vector<int>& tracks,
                             const std::string& folder, base::Host& host,
                             const TrackRipped& ripped = {});

// Deletes the files of the ripped tracks: no song comes of a cancelled import, so none of them
// would ever be used.
void removeRippedTracks(RipOutcome& outcome);

}  // namespace tavrel::cd
