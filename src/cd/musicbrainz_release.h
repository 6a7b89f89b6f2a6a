// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The releases a MusicBrainz disc id answer names (the web service's JSON of
// /ws/2/discid/<id>?inc=recordings+artist-credits), read with bounds: a limited number of
// releases and tracks, names cleaned as all outside names are (outside_text.h). Applying a
// release to the disc record takes its artist, title, year and track titles; what it lacks keeps
// the record's names. Nothing here throws.
#include <string>
#include <string_view>
#include <vector>

#include "cd/disc_record.h"

namespace tavrel::cd {

// More matches than a user would choose from.
inline constexpr size_t kMaxReleases = 25;

struct Release {
    std::string artist;
    std::string title;
    std::string year;                      // "" when the release has no date
    std::string country;                   // "GB", "XE"... or ""
    std::vector<std::string> trackTitles;  // in medium order ("" where the answer has none)
};

struct ReleaseList {
    bool ok = false;  // the answer was the JSON it claims to be
    std::vector<Release> releases;
    std::string problem;  // why not ok
};

// The releases whose medium carries discId (else the medium with as many tracks as the disc
// has under the id), at most kMaxReleases.
ReleaseList parseReleases(std::string_view json, std::string_view discId, int trackCount);

// "Artist / Title (1984, GB)", for the user to choose from.
std::string releaseLabel(const Release& release);

// The tracks a MusicBrainz disc id covers: the first to the last audio track (a data track
// after the audio, as on an enhanced CD, is left out). Indexes into disc.entries; empty when
// the disc has no audio track.
std::vector<int> musicBrainzTracks(const DiscRecord& disc);

// Names of the release over the record's; names the release does not have stay.
void applyRelease(DiscRecord& disc, const Release& release);

}  // namespace tavrel::cd
