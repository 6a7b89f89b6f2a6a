// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Asking a CDDB server over HTTP for a disc's entry: "cddb query" with the table of contents,
// then "cddb read" of the first match, at protocol level 6 (UTF-8; an answer in Latin-1 is
// converted). The server, its port and the e-mail address of the greeting are option.ini
// settings (section "CDDB"); without an e-mail address the server is not asked. Nothing here
// throws.
#include <string>

#include "base/ini_file.h"
#include "cd/disc_record.h"
#include "cd/http_get.h"

namespace tavrel::cd {

struct CddbServerSettings {
    std::string host = "gnudb.gnudb.org";
    int port = 80;
    std::string email;         // user@host, sent as "hello=user+host+tavrel+1.0"
    std::string settingsFile;  // where the user sets them, for messages
};

// Section [CDDB], keys "Server", "Port" and "E-mail" of option.ini.
CddbServerSettings loadCddbServerSettings(const base::IniFile& options);

// What the user is told when no e-mail address is set in settingsFile.
std::string serverDisabledText(const std::string& settingsFile);
inline constexpr const char* kInvalidEmailText = "Invalid e-mail address";

struct ServerEntry {
    enum class Outcome { Found, NoEntry, NotAsked, Failed } outcome = Outcome::NoEntry;
    std::string category;  // lower case, as the server named it
    std::string entry;     // the xmcd entry in UTF-8, lines ended by "\n"
    std::string note;      // for the user: why nothing was found
};

ServerEntry fetchServerEntry(const DiscRecord& disc, const CddbServerSettings& settings,
                             const HttpLimits& limits, const CancelCheck& cancelled);

}  // namespace tavrel::cd
