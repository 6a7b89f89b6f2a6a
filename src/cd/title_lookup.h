// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Finding the names of a disc's tracks: the disc id, then the local database or else
// Cdplayer.ini, then the CDDB server (whose entry is stored in the local database), CD-Text
// where all of them have nothing, and finally the texts written back to Cdplayer.ini. Names
// from all of these are outside input and cleaned (outside_text.h). Nothing here throws.
#include <string>

#include "cd/cd_drive.h"
#include "cd/cddb_server.h"
#include "cd/disc_record.h"
#include "cd/http_client.h"

namespace tavrel::cd {

// Where the titles are found. Defaults: the server step reads option.ini.
struct TitleSources {
    std::string localRoot;     // the local database
    std::string cdPlayerFile;  // Cdplayer.ini
    CddbServerSettings server;
    HttpLimits limits;
    static TitleSources defaults();
};

enum class TitleSource { Defaults, LocalDatabase, CdPlayerFile, Server, CdText };
// "the local database", "Cdplayer.ini", "CD-Text" and so on, for the command line.
const char* titleSourceName(TitleSource source);

// Computes the disc id, resets the texts and reads the local database, else Cdplayer.ini.
TitleSource LookUpTitles(DiscRecord& disc, const TitleSources& sources);

struct ServerOutcome {
    bool answered = false;  // the server had an entry; it overwrote the texts
    std::string note;       // why not, for the user ("" when answered)
};

// Asks the server, stores its entry locally, then writes Cdplayer.ini whatever the outcome.
ServerOutcome QueryServer(DiscRecord& disc, const TitleSources& sources,
                          const CancelCheck& cancelled);

// Takes CD-Text for the texts still at their defaults; true when it gave any.
bool applyCdText(DiscRecord& disc, const CdText& text);

}  // namespace tavrel::cd
