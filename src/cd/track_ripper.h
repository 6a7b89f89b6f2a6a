// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Rips chosen tracks of a disc into WAV files of a folder, with the progress window and its
// Cancel button through base::Host, and adds the ripped tracks to the audio list as songs of
// the disc's album. A track that cannot be read or written leaves no file and is not added;
// a cancelled rip leaves no file at all. Nothing here throws.
#include <string>
#include <vector>

#include "base/host.h"
#include "cd/cd_drive.h"
#include "cd/disc_record.h"
#include "project/audio_list.h"

namespace tavrel::cd {

inline constexpr const char* kRippingText = "Ripping cd tracks...";

struct RippedTrack {
    int track = 0;  // 0-based index into the disc record
    std::string title;
    std::string path;
    int seconds = 0;  // length / 75
};

struct RipOutcome {
    std::vector<RippedTrack> ripped;  // in the order ripped
    bool cancelled = false;
    int failed = 0;  // tracks not ripped: unreadable, unwritable or data
};

// Rips the tracks (0-based indexes into disc's entries, in order) into folder (created when
// missing), each into "<title>.wav", or "<title> (2).wav" and so on when that name is taken.
RipOutcome RipSelectedTracks(CdDisc& cd, const DiscRecord& disc, const std::vector<int>& tracks,
                             const std::string& folder, base::Host& host);

// One song per ripped track (AddCdTrack with the disc's artist); nothing after a cancel.
void addRippedTracks(project::AudioList& list, const DiscRecord& disc, const RipOutcome& outcome);

}  // namespace tavrel::cd
