// SPDX-License-Identifier: GPL-3.0-or-later
#include "cd/cd_player_file.h"

#include <algorithm>

#include "base/folders.h"
#include "base/ini_file.h"
#include "base/text.h"
#include "cd/outside_text.h"

namespace tavrel::cd {

std::string defaultCdPlayerFilePath() { return base::configFolder() + "Cdplayer.ini"; }

bool ReadCdPlayerFile(const std::string& path, DiscRecord& disc) {
    const base::IniFile file(path);
    const std::string section = disc.cdPlayerKey();
    if (file.keyNames(section).empty()) return false;
    auto take = [&](const char* key, std::string& into) {
        const std::string value = cleanOutsideText(file.readString(section, key));
        if (!value.empty()) into = value;
    };
    take("Artist", disc.artist);
    take("Title", disc.title);
    disc.genreCode = std::clamp(file.readInt(section, "Category", disc.genreCode), 0, 255);
    take("Year", disc.year);
    for (int k = 0; k < disc.trackCount(); ++k)
        take(std::to_string(k).c_str(), disc.entries[static_cast<size_t>(k)].title);
    return true;
}

bool WriteCdPlayerFile(const std::string& path, const DiscRecord& disc) {
    base::IniFile file(path);
    const std::string section = disc.cdPlayerKey();
    file.writeString(section, "EntryType", "1");
    file.writeString(section, "Artist", disc.artist);
    file.writeString(section, "Title", disc.title);
    file.writeInt(section, "Category", disc.genreCode);
    file.writeInt(section, "NumTracks", disc.trackCount());
    for (int k = 0; k < disc.trackCount(); ++k)
        file.writeString(section, std::to_string(k), disc.entries[static_cast<size_t>(k)].title);
    file.writeInt(section, "numplay", disc.trackCount());
    file.writeString(section, "Year", disc.year);
    return file.save();
}

}  // namespace tavrel::cd
