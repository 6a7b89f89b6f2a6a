// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Loading a disc as the tracks dialog does on opening and on "Reload CD": the table of contents,
// then the names from the local database or Cdplayer.ini, the name servers and the disc's
// CD-Text. When MusicBrainz names several releases, the first is taken and the user may choose
// another (chooseRelease). libcdio keeps the table it read first, so "Reload CD" opens the drive
// anew (CdDisc::open). Nothing here throws.
#include <string>
#include <vector>

#include "cd/cd_drive.h"
#include "cd/disc_record.h"
#include "cd/title_lookup.h"

namespace tavrel::cd {

// The small window shown while a disc loads.
inline constexpr const char* kGettingCddbDataText = "Getting CDDB data,please wait...";

struct LoadedDisc {
    bool ok = false;
    std::string error;  // why not ok: no disc, a damaged table of contents
    TitleSource source = TitleSource::Defaults;
    std::string serverNote;  // why no server gave names ("" when one answered)
    std::string fileNote;    // why Cdplayer.ini was not used ("" when it was fine)
    std::vector<Release> releases;   // MusicBrainz's matches; the first one's names were taken
    DiscRecord namesBeforeReleases;  // the names a release's gaps fall back on
};

LoadedDisc LoadDisc(CdDisc& cd, DiscRecord& disc, const TitleSources& sources,
                    const CancelCheck& cancelled);

// Names the disc after release index (of loaded.releases) instead, and stores them in
// Cdplayer.ini; false (nothing changed) for an index out of range.
bool chooseRelease(DiscRecord& disc, const LoadedDisc& loaded, size_t index,
                   const TitleSources& sources, std::string* fileNote = nullptr);

}  // namespace tavrel::cd
