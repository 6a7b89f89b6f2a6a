// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/video_ts_folder.h"

#include <filesystem>

#include "support/temp_folder.h"

namespace tavrel::testing {

void writeSmallVideoTs(const std::string& videoTs, std::size_t vobBytes) {
    std::filesystem::create_directories(videoTs);
    for (const char* name : {"VIDEO_TS.IFO", "VIDEO_TS.BUP", "VTS_01_0.IFO", "VTS_01_0.BUP"})
        writeFile(videoTs + name, std::string(3 * 2048, 'i'));
    std::string vob(vobBytes, 'v');
    for (std::size_t at = 0; at < vob.size(); at += 2048) vob[at] = static_cast<char>(at / 2048);
    writeFile(videoTs + "VTS_01_1.VOB", vob);
}

}  // namespace tavrel::testing
