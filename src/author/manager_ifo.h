// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The video manager information file VIDEO_TS.IFO (and its identical backup VIDEO_TS.BUP): the
// first-play PGC, the title search table, the titleset attribute table and, when the manager has
// menus, its menu tables. Titlesets are described by reading their VTS_nn_0.IFO back from disc.
// Positions are 2048-byte sectors. Unreadable or malformed titleset files throw base::FatalError.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "author/pgc.h"

namespace tavrel::author {

inline constexpr int kMaxTitlesetSummaries = 169;
inline constexpr int kTitlesetAttributeSize = 768;

// What the manager needs of one titleset, from its information file.
struct TitlesetSummary {
    bool hasMenus = false;
    std::uint32_t sectorCount = 0;  // the whole titleset: IFO, VOBs and backup
    std::uint32_t category = 0;
    std::array<std::uint8_t, kTitlesetAttributeSize> attributes{};  // VTSI_MAT 0x100..0x3FF
    std::vector<int> chapterCounts;                                 // one per title
};

// Parses the bytes of a VTS_nn_0.IFO; name appears in the error messages.
TitlesetSummary parseTitlesetSummary(const std::vector<std::uint8_t>& ifo, const std::string& name);
// Reads path and parses it; a file over 16 MiB is refused unread.
TitlesetSummary readTitlesetSummary(const std::string& path);

// The manager's menu tables, laid out by the shared table writers (each padded to sectors).
struct ManagerMenuTables {
    int vobSectors = 0;  // sectors of VIDEO_TS.VOB
    std::array<std::uint8_t, 0x100> attributes{};
    std::vector<std::uint8_t> pgciUt;         // VMGM_PGCI_UT
    std::vector<std::uint8_t> cellAddresses;  // VMGM_C_ADT
    std::vector<std::uint8_t> vobuAddresses;  // VMGM_VOBU_ADMAP
};

// The tables of a scanned, numbered manager menu domain.
ManagerMenuTables managerMenuTables(const MenuGroup& menus);

// The first-play commands when no first-play PGC is given.
std::vector<CommandBytes> defaultFirstPlay(bool managerHasMenus,
                                           const std::vector<TitlesetSummary>& titlesets);

// The whole of VIDEO_TS.IFO. firstPlay holds the first-play PGC's pre commands (1 to 128).
std::vector<std::uint8_t> buildManagerIfo(const std::vector<TitlesetSummary>& titlesets,
                                          const std::vector<CommandBytes>& firstPlay,
                                          const std::optional<ManagerMenuTables>& menus);

// A first-play PGC may carry pre commands only; anything else is fatal. Returns its commands.
std::vector<CommandBytes> firstPlayCommandsOf(const Pgc& firstPlay);

// Reads VIDEO_TS/VTS_01_0.IFO ... VTS_nn_0.IFO of outputFolder, logging each; fatal when a
// titleset follows a missing one or none exists.
std::vector<TitlesetSummary> readTitlesets(const std::string& outputFolder, int titlesetCount);

}  // namespace tavrel::author
