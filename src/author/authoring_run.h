// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The top of the authoring engine: authors one titleset (scan, number cells, complete attributes,
// write VTS_nn_0.IFO/.BUP, fix the NAV packs) or the video manager (VIDEO_TS.IFO/.BUP) into
// outputFolder/VIDEO_TS, beside an empty AUDIO_TS. One object holds one run's working state; the
// groups passed in are borrowed. Engine errors log an "ERR:  " line and throw base::FatalError.
#include <functional>
#include <string>

#include "author/pgc.h"
#include "author/vob_scanner.h"

namespace tavrel::author {

// AuthoringProgress (vob_scanner.h) phases: 0 scanning title VOBs (percent of input sectors),
// 1 fixing a domain's VOBUs (percent of its VOBUs, restarting per domain), 2 finished (once, 100,
// after the manager).

class AuthoringRun {
public:
    // vobRead is told each input VOB once it has been read whole (see ScanSettings).
    explicit AuthoringRun(AuthoringProgress progress = {},
                          std::function<void(const std::string&)> vobRead = {});

    // Titleset number: the smallest nn in 01..99 whose VTS_nn_0.IFO does not exist yet.
    // Returns that number.
    int createTitleset(MenuGroup& menus, PgcGroup& titles, const std::string& outputFolder);
    // firstPlay may be null (the manager then picks the first-play command itself).
    void createManager(Pgc* firstPlay, MenuGroup& managerMenus, const std::string& outputFolder,
                       int titlesetCount);

    // Sectors per output VOB file; smaller than the DVD limit only in tests.
    void setMaxFileSectors(int sectors) { m_maxFileSectors = sectors; }

private:
    void report(int phase, int percent) const {
        if (m_progress) m_progress(phase, percent);
    }

    ScanSettings settings(const std::string& base, DomainKind kind) const {
        return {base, kind, m_progress, m_maxFileSectors, m_vobRead};
    }

    AuthoringProgress m_progress;
    std::function<void(const std::string&)> m_vobRead;
    int m_maxFileSectors = kMaxVobFileSectors;
};

}  // namespace tavrel::author
