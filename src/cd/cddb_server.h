// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Asking a CDDB server over HTTP for a disc's entry: "cddb query" with the table of contents,
// then "cddb read" of the first match, at protocol level 6 (UTF-8; an answer in Latin-1 is
// converted). The server, its port and the e-mail address of the greeting are option.ini
// settings (section "CDDB"); without an e-mail address the server is not asked. Nothing here
// throws.
#include <string>

#include "cd/disc_record.h"
#include "cd/http_client.h"

namespace tavrel::cd {

struct CddbServerSettings {
    std::string host = "gnudb.gnudb.org";
    int port = 80;
    std::string email;  // user@host, sent as "hello=user+host+tavrel+1.0"
};

// Section [CDDB], keys "Server", "Port" and "E-mail" of option.ini (the config folder).
CddbServerSettings loadCddbServerSettings();
CddbServerSettings loadCddbServerSettings(const std::string& optionIniPath);

// What the user is told when no e-mail address is set.
std::string serverDisabledText();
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
