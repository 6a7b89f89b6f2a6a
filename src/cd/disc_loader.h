// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Loading a disc as the tracks dialog does on opening and on "Reload CD": the table of contents,
// then the names from the local database or Cdplayer.ini, the CDDB server and the disc's CD-Text.
// libcdio keeps the table it read first, so "Reload CD" opens the drive anew (CdDisc::open).
// Nothing here throws.
#include <string>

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
    std::string serverNote;  // why the server gave nothing ("" when it answered)
    std::string fileNote;    // why Cdplayer.ini was not used ("" when it was fine)
};

LoadedDisc LoadDisc(CdDisc& cd, DiscRecord& disc, const TitleSources& sources,
                    const CancelCheck& cancelled);

}  // namespace tavrel::cd
