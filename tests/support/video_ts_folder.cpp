// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/video_ts_folder.h"

#include <filesystem>

#include "support/temp_folder.h"

namespace tavrel::testing {

void writeSmallVideoTs(const std::string& videoTs, std::size_t vobBytes) {
    std::filesystem::create_directories(videoTs);
    // A header that passes the structure check: the identifier, the last sector (2), where
    // the header ends and (manager) where the first-play PGC lies; no tables.
    for (const std::string kind : {"VIDEO_TS", "VTS_01_0"}) {
        std::string ifo(3 * 2048, '\0');
        ifo.replace(0, 12, kind == "VIDEO_TS" ? "DVDVIDEO-VMG" : "DVDVIDEO-VTS");
        ifo[0x1F] = 2;
        ifo[0x82] = 0x03;
        ifo[0x83] = static_cast<char>(0xFF);
        if (kind == "VIDEO_TS") ifo[0x86] = 0x04;
        writeFile(videoTs + kind + ".IFO", ifo);
        writeFile(videoTs + kind + ".BUP", ifo);
    }
    std::string vob(vobBytes, 'v');
    for (std::size_t at = 0; at < vob.size(); at += 2048) vob[at] = static_cast<char>(at / 2048);
    writeFile(videoTs + "VTS_01_1.VOB", vob);
}

}  // namespace tavrel::testing
