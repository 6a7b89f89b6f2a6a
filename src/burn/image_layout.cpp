// SPDX-License-Identifier: GPL-3.0-or-later
#include "burn/image_layout.h"

#include <algorithm>
#include <map>

#include "base/disc_layout.h"
#include "burn/disc_fields.h"

namespace tavrel::burn {
namespace {

// Plans the image from names and sizes alone, before any file is read. layOutImage first measures
// the directories of both file systems, then hands out partition blocks to the UDF directories and
// file entries, and places the data last, because its first sector depends on how many blocks
// those tables take. The ISO 9660 writer calls the same record-size and ordering functions, so a
// change to either affects both the plan and the bytes written.
std::uint32_t sectorsOf(std::uint64_t bytes) {
    return static_cast<std::uint32_t>((bytes + base::kSectorBytes - 1) / base::kSectorBytes);
}

// Records never cross a sector (ECMA-119 6.8.1.1).
std::uint32_t isoDirectorySectors(const std::vector<std::uint32_t>& recordSizes) {
    // A record that does not fit opens a new sector and leaves the tail of the old one unused. Two
    // records of 34 bytes and 41 of 48 come to 2036, so a 42nd file starts a second sector.
    std::uint32_t sectors = 1, used = 0;
    for (std::uint32_t size : recordSizes) {
        if (used + size > base::kSectorBytes) {
            ++sectors;
            used = 0;
        }
        used += size;
    }
    return sectors;
}

// "NAME.EXT" split at its dot, each part padded with blanks for the comparison of 9.3.
bool isoNameBefore(const std::string& a, const std::string& b) {
    // A name without a dot counts as having an empty extension.
    auto part = [](const std::string& name, bool extension) {
        const std::size_t dot = name.find('.');
        if (dot == std::string::npos) return extension ? std::string() : name;
        return extension ? name.substr(dot + 1) : name.substr(0, dot);
    };
    // A blank sorts before digits and letters, so a shorter name comes before a longer one that
    // begins with it.
    auto padded = [](std::string x, std::string y) {
        const std::size_t width = std::max(x.size(), y.size());
        x.resize(width, ' ');
        y.resize(width, ' ');
        return std::pair(x, y);
    };
    auto [an, bn] = padded(part(a, false), part(b, false));
    if (an != bn) return an < bn;
    auto [ae, be] = padded(part(a, true), part(b, true));
    return ae < be;
}

}  // namespace

// The parent entry has neither name nor compression byte, so its 38 bytes round up to 40; a name
// of 8 characters gives 38 + 9 = 47, rounded up to 48.
std::uint32_t fileIdentifierBytes(std::size_t nameLength) {
    // 38 fixed bytes, the compression byte and the name, padded to four bytes.
    const std::size_t id = nameLength ? nameLength + 1 : 0;
    return static_cast<std::uint32_t>((38 + id + 3) / 4 * 4);
}

// An even identifier gets a pad byte so that the record's length is even: 1 byte gives 34, 14
// bytes give 33 + 14 + 1 = 48.
std::uint32_t isoRecordBytes(std::size_t idLength) {
    return static_cast<std::uint32_t>(33 + idLength + (idLength % 2 == 0 ? 1 : 0));
}

// Sorts indexes and leaves the files alone, since their own order is the order of their data on
// disc.
std::vector<std::size_t> isoDirectoryOrder(const std::vector<PlacedFile>& files) {
    std::vector<std::size_t> order(files.size());
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        return isoNameBefore(files[a].name, files[b].name);
    });
    return order;
}

std::string informationFileOf(const std::string& backupName) {
    // The length test comes first because size() - 4 would wrap around for a shorter name.
    if (backupName.size() < 4 || backupName.compare(backupName.size() - 4, 4, ".BUP") != 0)
        return {};
    return backupName.substr(0, backupName.size() - 4) + ".IFO";
}

ImageLayout layOutImage(const std::vector<ImageFileEntry>& entries) {
    ImageLayout layout;
    using L = ImageLayout;

    // ISO 9660: the VIDEO_TS directory holds ".", ".." and one record per file.
    std::vector<std::uint32_t> records = {isoRecordBytes(1), isoRecordBytes(1)};
    // The 2 extra bytes are the ";1" that writeIsoTables appends to each file name.
    for (const ImageFileEntry& e : entries) records.push_back(isoRecordBytes(e.name.size() + 2));
    layout.isoVideoSectors = isoDirectorySectors(records);
    // Root (10 bytes), then AUDIO_TS and VIDEO_TS (8 + 8 each), ECMA-119 9.4.
    layout.isoPathTableBytes = 10 + 16 + 16;

    // UDF directories: the root lists its parent (itself), VIDEO_TS and AUDIO_TS.
    layout.rootDirectoryBytes = fileIdentifierBytes(0) + 2 * fileIdentifierBytes(8);
    layout.videoDirectoryBytes = fileIdentifierBytes(0);
    for (const ImageFileEntry& e : entries)
        layout.videoDirectoryBytes += fileIdentifierBytes(e.name.size());
    layout.audioDirectoryBytes = fileIdentifierBytes(0);

    // With three files of 12-character names the root directory takes block 3, VIDEO_TS blocks 4
    // and 5, AUDIO_TS 6 and 7, and the file entries 8 to 10, so the data starts at sector 257 + 11
    // = 268.
    std::uint32_t block = L::kRootDirectory + sectorsOf(layout.rootDirectoryBytes);
    layout.videoEntry = block++;
    layout.videoDirectory = block;
    block += sectorsOf(layout.videoDirectoryBytes);
    layout.audioEntry = block++;
    layout.audioDirectory = block++;
    for (const ImageFileEntry& e : entries) {
        PlacedFile file;
        file.name = e.name;
        file.size = e.size;
        file.sectors = sectorsOf(e.size);
        file.entryBlock = block++;
        layout.files.push_back(file);
    }
    layout.dataStart = layout.absolute(block);

    std::map<std::string, std::uint32_t> informationEnds;  // IFO name -> sector after it
    std::uint32_t sector = layout.dataStart;
    for (PlacedFile& file : layout.files) {
        const auto ifo = informationEnds.find(informationFileOf(file.name));
        // The distance runs from the end of the IFO to where the BUP would start. The IFO must
        // come earlier in the list; otherwise it is not found and no gap is added.
        if (ifo != informationEnds.end()) sector += base::backupGapSectors(sector - ifo->second);
        if (file.sectors) file.sector = sector;
        sector += file.sectors;
        informationEnds[file.name] = sector;
    }
    layout.partitionBlocks = sector - L::kPartitionStart;
    // One more sector than the data needs, for the second anchor, which lies outside
    // partitionBlocks.
    layout.totalSectors = sector + 1;
    return layout;
}

}  // namespace tavrel::burn
