// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Finding the names of a disc's tracks: the disc id, then the local database or else
// Cdplayer.ini, then the name servers in the order of the settings (a CDDB server, whose entry
// is stored in the local database, and MusicBrainz; the first that knows the disc gives the
// names), CD-Text where all of them have nothing, and finally the names stored in
// Cdplayer.ini. Names from all of these are outside input and cleaned (outside_text.h).
// Nothing here throws.
#include <string>
#include <vector>

#include "base/ini_file.h"
#include "cd/cd_drive.h"
#include "cd/cddb_server.h"
#include "cd/disc_record.h"
#include "cd/http_get.h"
#include "cd/musicbrainz_server.h"

namespace tavrel::cd {

enum class NameServer { Cddb, MusicBrainz };

// Where the titles are found.
struct TitleSources {
    std::string localRoot;     // the local database
    std::string cdPlayerFile;  // Cdplayer.ini
    std::vector<NameServer> servers;  // asked in this order; none unless set
    CddbServerSettings cddb;
    MusicBrainzSettings musicBrainz;
    HttpLimits limits;
};

// The default files, with the servers as sections [CDDB] and [CD names] of option.ini set them:
// "Sources" names the servers to ask, in order (default "CDDB, MusicBrainz"; empty asks none) and
// "MusicBrainz server" the MusicBrainz address. Unknown names in "Sources" are left out.
TitleSources loadTitleSources(const base::IniFile& options);

enum class TitleSource { Defaults, LocalDatabase, CdPlayerFile, Server, MusicBrainz, CdText };
// "the local database", "Cdplayer.ini", "CD-Text" and so on, for the command line.
const char* titleSourceName(TitleSource source);

// Computes the disc id, resets the texts and reads the local database, else Cdplayer.ini;
// fileNote (if given) tells why Cdplayer.ini was not used, when it could not be.
TitleSource LookUpTitles(DiscRecord& disc, const TitleSources& sources,
                         std::string* fileNote = nullptr);

struct ServerOutcome {
    TitleSource source = TitleSource::Defaults;  // the server that answered, if any
    std::vector<Release> releases;  // from MusicBrainz, the first applied; empty otherwise
    std::string note;               // why no server answered, for the user ("" when one did)
    std::string fileNote;           // why Cdplayer.ini was left as it is ("" when it was fine)
    bool answered() const { return source != TitleSource::Defaults; }
};

// Asks the servers in order until one knows the disc, stores a new or changed CDDB entry
// locally, then stores the names that came from somewhere in Cdplayer.ini whatever the outcome
// (neither file is written when nothing changed).
ServerOutcome QueryServer(DiscRecord& disc, const TitleSources& sources,
                          const CancelCheck& cancelled);

// Takes CD-Text for the texts still at their defaults; true when it gave any.
bool applyCdText(DiscRecord& disc, const CdText& text);

}  // namespace tavrel::cd
