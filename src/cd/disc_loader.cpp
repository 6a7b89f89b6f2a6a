// SPDX-License-Identifier: GPL-3.0-or-later
#include "cd/disc_loader.h"

namespace tavrel::cd {

LoadedDisc LoadDisc(CdDisc& cd, DiscRecord& disc, const TitleSources& sources,
                    const CancelCheck& cancelled) {
    LoadedDisc loaded;
    if (!cd.readToc(disc, &loaded.error)) return loaded;
    loaded.ok = true;
    loaded.source = LookUpTitles(disc, sources, &loaded.fileNote);
    // Before the server step, which stores names in Cdplayer.ini: the file then keeps CD-Text's
    // names too. A server entry still overrides what it has.
    const bool fromCdText = applyCdText(disc, cd.cdText());
    const ServerOutcome server = QueryServer(disc, sources, cancelled);
    loaded.serverNote = server.note;
    if (loaded.fileNote.empty()) loaded.fileNote = server.fileNote;
    if (server.answered)
        loaded.source = TitleSource::Server;
    else if (fromCdText && loaded.source == TitleSource::Defaults)
        loaded.source = TitleSource::CdText;
    return loaded;
}

}  // namespace tavrel::cd
