// SPDX-License-Identifier: GPL-3.0-or-later
#include "cd/title_lookup.h"

#include <algorithm>
#include <cctype>

#include "cd/cd_player_file.h"
#include "cd/local_cddb.h"
#include "cd/outside_text.h"
#include "cd/xmcd_entry.h"

namespace tavrel::cd {

namespace {

// Fills a disc record with names and reports which source gave them. LookUpTitles goes through the
// local sources and stops at the first that has the disc; QueryServer asks the configured servers
// in their listed order until one answers; applyCdText fills in only names still at their
// defaults. All of them write into the same DiscRecord, and the first two take their paths and
// servers from the TitleSources that loadTitleSources builds. LookUpTitles resets the texts, so it
// has to run before the other two.
constexpr const char* kNamesSection = "CD names";
constexpr const char* kDefaultServers = "CDDB, MusicBrainz";

// The cast to unsigned char is needed because std::tolower is undefined for negative values, which
// bytes of UTF-8 text can be where char is signed.
std::string lowerCase(std::string text) {
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// Comma and space each end a name, so "CDDB, MusicBrainz" splits into "cddb", "" and
// "musicbrainz". Empty and unknown names are skipped and repeats dropped, keeping the order of
// first mention. A list without a known name gives an empty result, and QueryServer then asks
// nobody.
std::vector<NameServer> serversNamed(const std::string& list) {
    std::vector<NameServer> servers;
    size_t start = 0;
    while (start < list.size()) {
        size_t end = list.find_first_of(", ", start);
        if (end == std::string::npos) end = list.size();
        const std::string name = lowerCase(list.substr(start, end - start));
        // Any name but "cddb" maps to MusicBrainz here for the moment; the test on the name below
        // keeps unknown ones out.
        const NameServer server = name == "cddb" ? NameServer::Cddb : NameServer::MusicBrainz;
        if ((name == "cddb" || name == "musicbrainz") &&
            std::find(servers.begin(), servers.end(), server) == servers.end())
            servers.push_back(server);
        start = end + 1;
    }
    return servers;
}

// The CDDB entry's names; true when the server had one.
bool askCddb(DiscRecord& disc, const TitleSources& sources, const CancelCheck& cancelled,
             std::string& note) {
    // The record is not touched until the outcome is Found, so a failed query leaves its names as
    // they were and only fills the note.
    const ServerEntry entry = fetchServerEntry(disc, sources.cddb, sources.limits, cancelled);
    if (entry.outcome != ServerEntry::Outcome::Found) {
        note = entry.note;
        return false;
    }
    // A category outside the list counts as "rock"; the genre code then stays.
    const int index = categoryIndex(entry.category);
    disc.categoryIndex = index < 0 ? kRockCategoryIndex : index;
    if (index >= 0) disc.genreCode = categoryGenreCode(index);
    // Parsing comes before storing, so that the local database gets the server's names and a later
    // LookUpTitles can find them. The result of storing is not looked at: a folder that cannot be
    // written does not turn the answer into a failure.
    ParseEntry(entry.entry, disc);
    LocalCddb(sources.localRoot).StoreLocalEntry(disc);
    return true;
}

}  // namespace

TitleSources loadTitleSources(const base::IniFile& options) {
    TitleSources sources;
    sources.localRoot = defaultLocalCddbRoot();
    sources.cdPlayerFile = defaultCdPlayerFilePath();
    sources.cddb = loadCddbServerSettings(options);
    sources.servers = serversNamed(options.readString(kNamesSection, "Sources", kDefaultServers));
    sources.musicBrainz.server =
        options.readString(kNamesSection, "MusicBrainz server", kMusicBrainzServer);
    while (sources.musicBrainz.server.ends_with('/')) sources.musicBrainz.server.pop_back();
    return sources;
}

const char* titleSourceName(TitleSource source) {
    switch (source) {
        case TitleSource::LocalDatabase:
            return "the local CDDB database";
        case TitleSource::CdPlayerFile:
            return "Cdplayer.ini";
        case TitleSource::Server:
            return "the CDDB server";
        case TitleSource::MusicBrainz:
            return "MusicBrainz";
        case TitleSource::CdText:
            return "the disc's CD-Text";
        case TitleSource::Defaults:
            break;
    }
    return "nowhere (default names)";
}

// The id is computed first because FindLocalEntry searches by it. An entry that is found but
// cannot be read falls through to Cdplayer.ini, and fileNote is handed on only in that step.
TitleSource LookUpTitles(DiscRecord& disc, const TitleSources& sources, std::string* fileNote) {
    ComputeDiscId(disc);
    ResetDiscTexts(disc);
    const LocalCddb database(sources.localRoot);
    if (auto location = database.FindLocalEntry(disc))
        if (database.ReadLocalEntry(*location, disc)) return TitleSource::LocalDatabase;
    if (ReadCdPlayerFile(sources.cdPlayerFile, disc, fileNote)) return TitleSource::CdPlayerFile;
    return TitleSource::Defaults;
}

ServerOutcome QueryServer(DiscRecord& disc, const TitleSources& sources,
                          const CancelCheck& cancelled) {
    ServerOutcome outcome;
    for (const NameServer server : sources.servers) {
        // Checked before each server, so cancelling during one query keeps the next from starting.
        if (cancelled && cancelled()) break;
        std::string note;
        if (server == NameServer::Cddb) {
            if (askCddb(disc, sources, cancelled, note)) outcome.source = TitleSource::Server;
        } else {
            MusicBrainzAnswer answer =
                fetchReleases(disc, sources.musicBrainz, sources.limits, cancelled);
            if (answer.outcome == MusicBrainzAnswer::Outcome::Found) {
                // The first release is applied before the list is moved out, and the whole list
                // goes to the caller so that another can be chosen. Found promises at least one
                // release, which front() relies on.
                applyRelease(disc, answer.releases.front());
                outcome.releases = std::move(answer.releases);
                outcome.source = TitleSource::MusicBrainz;
            }
            note = answer.note;
        }
        // An answer wipes the notes of servers that failed before it; without one, the notes stay,
        // one per line.
        if (outcome.answered()) {
            outcome.note.clear();
            break;
        }
        if (!note.empty()) outcome.note += (outcome.note.empty() ? "" : "\n") + note;
    }
    // Runs after the loop however it ended, so the record's current names are written even when no
    // server answered or the user cancelled.
    WriteCdPlayerFile(sources.cdPlayerFile, disc, &outcome.fileNote);
    return outcome;
}

bool applyCdText(DiscRecord& disc, const CdText& text) {
    bool used = false;
    // Replaces a field only while it still equals its default text, so "no artist" gives way to a
    // CD-Text artist but a name found elsewhere stays. A value that is empty after cleaning
    // changes nothing and does not count as used.
    auto take = [&](std::string& field, const std::string& fallbackText, const std::string& value) {
        const std::string clean = cleanOutsideText(value);
        if (field != fallbackText || clean.empty()) return;
        field = clean;
        used = true;
    };
    take(disc.artist, "no artist", text.artist);
    take(disc.title, "no title", text.title);
    for (int k = 0; k < disc.trackCount() && k < static_cast<int>(text.trackTitles.size()); ++k) {
        take(disc.entries[static_cast<size_t>(k)].title, defaultTrackTitle(disc, k),
             text.trackTitles[static_cast<size_t>(k)]);
    }
    return used;
}

}  // namespace tavrel::cd
