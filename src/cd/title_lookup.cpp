// SPDX-License-Identifier: GPL-3.0-or-later
#include "cd/title_lookup.h"

#include "cd/cd_player_file.h"
#include "cd/local_cddb.h"
#include "cd/outside_text.h"
#include "cd/xmcd_entry.h"

namespace tavrel::cd {

TitleSources TitleSources::defaults() {
    TitleSources sources;
    sources.localRoot = defaultLocalCddbRoot();
    sources.cdPlayerFile = defaultCdPlayerFilePath();
    sources.server = loadCddbServerSettings();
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
        case TitleSource::CdText:
            return "the disc's CD-Text";
        case TitleSource::Defaults:
            break;
    }
    return "nowhere (default names)";
}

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
    const ServerEntry entry = fetchServerEntry(disc, sources.server, sources.limits, cancelled);
    if (entry.outcome == ServerEntry::Outcome::Found) {
        // A category outside the list counts as "rock"; the genre code then stays.
        const int index = categoryIndex(entry.category);
        disc.categoryIndex = index < 0 ? kRockCategoryIndex : index;
        if (index >= 0) disc.genreCode = categoryGenreCode(index);
        ParseEntry(entry.entry, disc);
        LocalCddb(sources.localRoot).StoreLocalEntry(disc);
        outcome.answered = true;
    } else {
        outcome.note = entry.note;
    }
    WriteCdPlayerFile(sources.cdPlayerFile, disc, &outcome.fileNote);
    return outcome;
}

bool applyCdText(DiscRecord& disc, const CdText& text) {
    bool used = false;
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
