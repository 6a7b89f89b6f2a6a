// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Finding the names of a disc's tracks: the disc id, then the local database or else
// Cdplayer.ini, then the CDDB server (whose entry is stored in the local database), CD-Text
// where all of them have nothing, and finally the names stored in Cdplayer.ini. Names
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

// Computes the disc id, resets the texts and reads the local database, else Cdplayer.ini;
// fileNote (if given) tells why Cdplayer.ini was not used, when it could not be.
TitleSource LookUpTitles(DiscRecord& disc, const TitleSources& sources,
                         std::string* fileNote = nullptr);

struct ServerOutcome {
    bool answered = false;  // the server had an entry; it overwrote the texts
    std::string note;       // why not, for the user ("" when answered)
    std::string fileNote;   // why Cdplayer.ini was left as it is ("" when it was fine)
};

// Asks the server, stores a new or changed entry locally, then stores the names that came from
// somewhere in Cdplayer.ini whatever the outcome (neither file is written when nothing changed).
ServerOutcome QueryServer(DiscRecord& disc, const TitleSources& sources,
                          const CancelCheck& cancelled);

// Takes CD-Text for the texts still at their defaults; true when it gave any.
bool applyCdText(DiscRecord& disc, const CdText& text);

}  // namespace tavrel::cd
