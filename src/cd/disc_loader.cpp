#include "cd/disc_loader.h"

namespace tavrel::cd {

LoadedDisc LoadDisc(CdDisc& cd, DiscRecord& disc, const TitleSources& sources,
                    const CancelCheck& cancelled) {
    LoadedDisc loaded;
    if (!cd.readToc(disc, &loaded.error)) return loaded;
    loaded.ok = true;
    loaded.source = LookUpTitles(disc, sources);
    const ServerOutcome server = QueryServer(disc, sources, cancelled);
    if (server.answered) loaded.source = TitleSource::Server;
    loaded.serverNote = server.note;
    if (applyCdText(disc, cd.cdText()) && loaded.source == TitleSource::Defaults)
        loaded.source = TitleSource::CdText;
    return loaded;
}

}  // namespace tavrel::cd
