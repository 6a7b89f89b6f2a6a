// SPDX-License-Identifier: GPL-3.0-or-later
#include "cd/disc_loader.h"

#include "cd/cd_player_file.h"

namespace tavrel::cd {

LoadedDisc LoadDisc(CdDisc& cd, DiscRecord& disc, const TitleSources& sources,
                    const CancelCheck& cancelled) {
    LoadedDisc loaded;
    if (!cd.readToc(disc, &loaded.error)) return loaded;
    loaded.ok = true;
    loaded.source = LookUpTitles(disc, sources, &loaded.fileNote);
    // Before the server step, which stores names in Cdplayer.ini: the file then keeps CD-Text's
    // names too. A server's names still override what it has.
    const bool fromCdText = applyCdText(disc, cd.cdText());
    loaded.namesBeforeReleases = disc;
    ServerOutcome server = QueryServer(disc, sources, cancelled);
    loaded.serverNote = server.note;
    loaded.releases = std::move(server.releases);
    if (loaded.fileNote.empty()) loaded.fileNote = server.fileNote;
    if (server.answered())
        loaded.source = server.source;
    else if (fromCdText && loaded.source == TitleSource::Defaults)
        loaded.source = TitleSource::CdText;
    return loaded;
}

bool chooseRelease(DiscRecord& disc, const LoadedDisc& loaded, size_t index,
                   const TitleSources& sources, std::string* fileNote) {
    if (index >= loaded.releases.size()) return false;
    disc = loaded.namesBeforeReleases;
    applyRelease(disc, loaded.releases[index]);
    WriteCdPlayerFile(sources.cdPlayerFile, disc, fileNote);
    return true;
}

}  // namespace tavrel::cd
