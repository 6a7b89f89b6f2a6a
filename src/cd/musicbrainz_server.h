// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Asking the MusicBrainz web service for the releases of a disc: the disc id of the table of
// contents (libdiscid), then GET <server>/ws/2/discid/<id> as JSON, with the User-Agent its
// rules ask for and at most one request per interval (one second) from this process. Nothing
// here throws.
#include <chrono>
#include <string>
#include <vector>

#include "cd/disc_record.h"
#include "cd/http_get.h"
#include "cd/musicbrainz_release.h"

namespace tavrel::cd {

inline constexpr const char* kMusicBrainzServer = "https://musicbrainz.org";

struct MusicBrainzSettings {
    std::string server = kMusicBrainzServer;   // scheme and host, maybe a port; no path
    std::chrono::milliseconds interval{1000};  // the service allows one request a second
};

// "Tavrel/1.0.0 ( https://tavrel.example.org/ )".
std::string musicBrainzUserAgent();

// The MusicBrainz disc id ("" when the disc has no audio track).
std::string musicBrainzDiscId(const DiscRecord& disc);

struct MusicBrainzAnswer {
    enum class Outcome { Found, NoEntry, NotAsked, Failed } outcome = Outcome::NoEntry;
    std::vector<Release> releases;  // at least one when found
    std::string note;               // for the user: why nothing was found
};

MusicBrainzAnswer fetchReleases(const DiscRecord& disc, const MusicBrainzSettings& settings,
                                const HttpLimits& limits, const CancelCheck& cancelled);

}  // namespace tavrel::cd
