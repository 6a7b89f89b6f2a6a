// SPDX-License-Identifier: GPL-3.0-or-later
#include "author/manager_ifo.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>

#include "author/byte_writer.h"
#include "author/ifo_tables.h"
#include "base/disc_layout.h"
#include "base/file.h"
#include "base/log.h"

namespace tavrel::author {
namespace {

using base::fatal;
using base::LogLevel;
using base::logMessage;

// Far beyond any titleset information file this engine writes; guards reads of foreign files.
constexpr std::size_t kMaxIfoBytes = 16 * 1024 * 1024;
// The same limit bounds one titleset's chapter table in parseTitlesetSummary and the sum over all
// titlesets in buildManagerIfo. The title search table therefore takes at most 8 + 12 * 99 = 1196
// bytes, one sector.
constexpr int kMaxTitles = 99;
constexpr int kMaxFirstPlayCommands = 128;
constexpr char kProvider[] = "Tavrel DVD Author";

// Rounds the size up to whole sectors with zero bytes: 2049 bytes become 4096, 2048 stay as they
// are. Without it the tables appended behind this one would not begin at their recorded start
// sectors.
void padToSector(std::vector<std::uint8_t>& bytes) {
    bytes.resize(static_cast<std::size_t>(sectorsFor(bytes.size())) * base::kSectorBytes, 0);
}

// Lists the titles in titleset order, 12 bytes each after an 8-byte header. firstSector is where
// titleset 1 begins, so it has to be the full size of the manager's own files; later titlesets are
// taken to follow without gaps.
ByteWriter titleSearchTable(const std::vector<TitlesetSummary>& titlesets, int firstSector) {
    int titles = 0;
    for (const TitlesetSummary& t : titlesets) titles += static_cast<int>(t.chapterCounts.size());
    ByteWriter w;
    w.append16(titles);
    w.append16(0);
    // The end field holds the offset of the table's last byte, not its size: three titles give 8 +
    // 36 - 1 = 43.
    w.append32(8 + 12 * titles - 1);
    std::uint32_t start = static_cast<std::uint32_t>(firstSector);
    for (std::size_t set = 0; set < titlesets.size(); ++set) {
        const TitlesetSummary& t = titlesets[set];
        for (std::size_t title = 0; title < t.chapterCounts.size(); ++title) {
            w.append8(0x3C);
            w.append8(1);
            w.append16(t.chapterCounts[title]);
            w.append16(0);
            w.append8(static_cast<std::uint32_t>(set + 1));
            w.append8(static_cast<std::uint32_t>(title + 1));
            w.append32(start);
        }
        // Moved on once per titleset, after its titles, because they share one start sector. With
        // firstSector 10 and a first titleset of 500 sectors, the titles of the second get 510.
        start += t.sectorCount;
    }
    w.padToSector();
    return w;
}

ByteWriter titlesetAttributeTable(const std::vector<TitlesetSummary>& titlesets) {
    const std::uint32_t n = static_cast<std::uint32_t>(titlesets.size());
    ByteWriter w;
    w.append16(n);
    w.append16(0);
    // Each titleset takes a 4-byte offset and a 776-byte entry, so the last byte is 8 + 780 * n -
    // 1. For two titlesets that is 1567, with the entries at bytes 16 and 792.
    w.append32(780 * n + 7);
    for (std::uint32_t i = 0; i < n; ++i) w.append32(8 + 4 * n + 776 * i);
    for (const TitlesetSummary& t : titlesets) {
        // An entry is this end offset, the category and the attributes: 4 + 4 + 768 = 776 bytes,
        // the last one at 775. A change of kTitlesetAttributeSize has to be carried into 775, 776
        // and 780 as well.
        w.append32(775);
        w.append32(t.category);
        w.appendBytes(t.attributes.data(), t.attributes.size());
    }
    w.padToSector();
    return w;
}

}  // namespace

TitlesetSummary parseTitlesetSummary(const std::vector<std::uint8_t>& ifo,
                                     const std::string& name) {
    // The size is tested before the signature is compared, and two sectors cover the fixed offsets
    // read below, which end at 0x3FF.
    if (ifo.size() < 2 * static_cast<std::size_t>(base::kSectorBytes) ||
        std::memcmp(ifo.data(), "DVDVIDEO-VTS", 12) != 0)
        fatal("ERR:  %s is not a titleset information file\n", name.c_str());
    TitlesetSummary summary;
    // Sector 0 is the information file itself, so a start sector of 0 for the menu VOB means there
    // is none.
    summary.hasMenus = readBe32(&ifo[0xC0]) != 0;
    // The field holds the titleset's last sector, hence one more for the count. titleSearchTable
    // adds these counts up to place the next titleset.
    summary.sectorCount = readBe32(&ifo[0x0C]) + 1;
    summary.category = readBe32(&ifo[0x22]);
    std::memcpy(summary.attributes.data(), &ifo[0x100], kTitlesetAttributeSize);

    const std::size_t start = static_cast<std::size_t>(readBe32(&ifo[0xC8])) * base::kSectorBytes;
    // A zero pointer would lead back to the header. The eight bytes asked for hold the title count
    // and the end offset read next.
    if (start == 0 || start + 8 > ifo.size())
        fatal("ERR:  %s: the chapter table lies outside the file\n", name.c_str());
    const std::uint8_t* chapters = &ifo[start];
    const std::size_t titles = readBe16(chapters);
    const std::size_t end = readBe32(chapters + 4);
    // end is the offset of the last byte, so the table is end + 1 bytes long. It has to hold its
    // header and one offset per title, and lie inside the file, before the loop may read the
    // offsets.
    if (titles == 0 || titles > kMaxTitles || end + 1 < 8 + 4 * titles ||
        start + end + 1 > ifo.size())
        fatal("ERR:  %s: the chapter table is damaged (%zu titles, end byte %zu)\n", name.c_str(),
              titles, end);
    for (std::size_t i = 0; i < titles; ++i) {
        const std::size_t offset = readBe32(chapters + 8 + 4 * i);
        // A title's entries run up to the next title's offset, the last title's up to the table's
        // end. Two titles at offsets 16 and 28 with end byte 35 have (28 - 16) / 4 = 3 and (36 -
        // 28) / 4 = 2 chapters.
        const std::size_t next = i + 1 < titles ? readBe32(chapters + 12 + 4 * i) : end + 1;
        // Every title needs at least one 4-byte chapter entry.
        if (offset < 8 + 4 * titles || next < offset + 4 || next > end + 1)
            fatal("ERR:  %s: the chapter table is damaged (title %zu)\n", name.c_str(), i + 1);
        summary.chapterCounts.push_back(static_cast<int>((next - offset) / 4));
    }
    return summary;
}

TitlesetSummary readTitlesetSummary(const std::string& path) {
    base::File file = base::File::openForReading(path);
    if (!file) fatal("ERR:  cannot open %s\n", file.error().c_str());
    const std::optional<std::uint64_t> size = file.regularFileSize();
    if (!size) fatal("ERR:  cannot read %s\n", file.error().c_str());
    if (*size > kMaxIfoBytes)
        fatal("ERR:  %s is too large for a titleset information file\n", path.c_str());
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(*size));
    const std::optional<std::size_t> got = file.read(bytes.data(), bytes.size());
    if (!got) fatal("ERR:  cannot read %s\n", file.error().c_str());
    // A read shorter than the reported size shrinks the buffer, so the parser's bounds checks work
    // on the bytes that really arrived.
    bytes.resize(*got);
    return parseTitlesetSummary(bytes, path);
}

ManagerMenuTables managerMenuTables(const MenuGroup& menus) {
    ManagerMenuTables tables;
    tables.vobSectors = domainSectorCount(menus.streams);
    ByteWriter attributes(0x100);
    writeAttributeBlock(attributes, 0, menus.streams);
    std::copy_n(attributes.bytes().begin(), tables.attributes.size(), tables.attributes.begin());
    // The tables stay unpadded here; buildManagerIfo pads its own copies.
    tables.pgciUt = buildPgciUt(menus).take();
    tables.cellAddresses = buildCellAddressTable(menus.streams).take();
    tables.vobuAddresses = buildVobuAddressMap(menus.streams).take();
    return tables;
}

std::vector<CommandBytes> defaultFirstPlay(bool managerHasMenus,
                                           const std::vector<TitlesetSummary>& titlesets) {
    static const CommandBytes kTitleMenu = {0x30, 0x06, 0x00, 0x00, 0x00, 0x42, 0x00, 0x00};
    static const CommandBytes kRootMenu = {0x30, 0x06, 0x00, 0x01, 0x01, 0x83, 0x00, 0x00};
    static const CommandBytes kTitleOne = {0x30, 0x02, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00};
    // The first match wins: the manager's title menu, then the root menu of titleset 1, then title
    // 1. Menus in later titlesets do not count.
    if (managerHasMenus) return {kTitleMenu};
    if (!titlesets.empty() && titlesets.front().hasMenus) return {kRootMenu};
    return {kTitleOne};
}

std::vector<std::uint8_t> buildManagerIfo(const std::vector<TitlesetSummary>& titlesets,
                                          const std::vector<CommandBytes>& firstPlay,
                                          const std::optional<ManagerMenuTables>& menus) {
    if (titlesets.size() > static_cast<std::size_t>(kMaxTitlesetSummaries))
        fatal("ERR:  Too many VTSs\n");
    int titles = 0;
    for (const TitlesetSummary& t : titlesets) titles += static_cast<int>(t.chapterCounts.size());
    if (titles > kMaxTitles) fatal("ERR:  Too many titles (%d, %d allowed)\n", titles, kMaxTitles);
    if (firstPlay.empty() || firstPlay.size() > static_cast<std::size_t>(kMaxFirstPlayCommands))
        fatal("ERR:  First-play PGC needs 1 to %d commands, not %zu\n", kMaxFirstPlayCommands,
              firstPlay.size());

    // Sizes first: the title search table's start sectors depend on the IFO's own size.
    std::vector<std::uint8_t> pgciUt, cellAddresses, vobuAddresses;
    int menuVobSectors = 0;
    if (menus) {
        pgciUt = menus->pgciUt;
        cellAddresses = menus->cellAddresses;
        vobuAddresses = menus->vobuAddresses;
        padToSector(pgciUt);
        padToSector(cellAddresses);
        padToSector(vobuAddresses);
        menuVobSectors = menus->vobSectors;
    }
    // This table holds no disc sectors, so it can be built before the layout is known and lend it
    // its real size.
    const ByteWriter attributes = titlesetAttributeTable(titlesets);
    // Repeats the size titleSearchTable will reach, since that table cannot be built until
    // setSectors is known. If the two disagreed, the start sectors behind it would be wrong.
    const int searchSectors = sectorsFor(8 + 12 * static_cast<std::size_t>(titles));
    // Sector 0 is the header. The starts are handed out in the order in which the tables are
    // appended at the end, so a change of order has to be made in both places.
    int sector = 1;
    const int searchStart = sector;
    sector += searchSectors;
    // Without menus the start is recorded as 0 and the empty table takes no room.
    const int pgciUtStart = menus ? sector : 0;
    sector += sectorsFor(pgciUt.size());
    const int attributeStart = sector;
    sector += sectorsFor(attributes.size());
    const int cellStart = menus ? sector : 0;
    sector += sectorsFor(cellAddresses.size());
    const int vobuStart = menus ? sector : 0;
    sector += sectorsFor(vobuAddresses.size());
    const int ifoSectors = sector;

    // The backup follows VIDEO_TS.VOB, after blank sectors where that is too short to keep it
    // out of the IFO's error-correction block (as the disc image places it).
    const int setSectors = 2 * ifoSectors + menuVobSectors + base::backupGapSectors(menuVobSectors);
    // Titleset 1 follows the manager's backup, so the manager's total size is also that titleset's
    // first sector. With two titlesets and no menus the IFO has 1 + 1 + 1 = 3 sectors, counted
    // twice in the total for the backup.
    const ByteWriter search = titleSearchTable(titlesets, setSectors);

    ByteWriter mat(base::kSectorBytes);
    mat.putBytes(0x00, "DVDVIDEO-VMG", 12);
    mat.put32(0x0C, setSectors - 1);
    mat.put32(0x1C, ifoSectors - 1);
    mat.put16(0x20, 0x0011);
    mat.put16(0x26, 1);
    mat.put16(0x28, 1);
    mat.put8(0x2A, 1);
    mat.put16(0x3E, static_cast<std::uint32_t>(titlesets.size()));
    mat.putBytes(0x40, kProvider, sizeof kProvider - 1);
    // The command table has an 8-byte header and 8 bytes per command; this is its last byte,
    // counted from 0x4EC. One command gives 15, and so 0x4FB as the header's last byte at 0x80.
    const std::uint32_t commandEnd = 8 * static_cast<std::uint32_t>(firstPlay.size()) + 7;
    mat.put32(0x80, 0x4EC + commandEnd);
    mat.put32(0x84, 0x400);
    // The menu VOB follows the IFO directly, so the IFO's length is its start sector.
    if (menus) mat.put32(0xC0, ifoSectors);
    mat.put32(0xC4, searchStart);
    mat.put32(0xC8, pgciUtStart);
    mat.put32(0xD0, attributeStart);
    mat.put32(0xD8, cellStart);
    mat.put32(0xDC, vobuStart);
    // Without menus, first play still runs in this domain: a player may set its output from
    // these bytes, so they give the first titleset's standard, resolution and aspect.
    if (menus)
        mat.putBytes(0x100, menus->attributes.data(), menus->attributes.size());
    else if (!titlesets.empty())
        mat.putBytes(0x100, titlesets.front().attributes.data(), 2);
    // First-play PGC: no programs or cells, only its pre commands.
    mat.put32(0x404, 0x000000C0);
    // Relative to the PGC at 0x400: 0x400 + 0xEC = 0x4EC, where the command table is written.
    mat.put16(0x4E4, 0x00EC);
    mat.put16(0x4EC, static_cast<std::uint32_t>(firstPlay.size()));
    mat.put16(0x4F2, commandEnd);
    for (std::size_t i = 0; i < firstPlay.size(); ++i)
        mat.putBytes(0x4F4 + 8 * i, firstPlay[i].data(), 8);

    std::vector<std::uint8_t> out = mat.take();
    out.resize(base::kSectorBytes);
    auto append = [&out](const std::vector<std::uint8_t>& part) {
        out.insert(out.end(), part.begin(), part.end());
    };
    append(search.bytes());
    append(pgciUt);
    append(attributes.bytes());
    append(cellAddresses);
    append(vobuAddresses);
    return out;
}

std::vector<CommandBytes> firstPlayCommandsOf(const Pgc& firstPlay) {
    if (!firstPlay.postCommands.empty() || !firstPlay.sources.empty() || firstPlay.entries != 0 ||
        !firstPlay.buttons.empty())
        fatal("ERR:  FPC can ONLY contain prei commands, nothing else\n");
    return firstPlay.preCommands;
}

std::vector<TitlesetSummary> readTitlesets(const std::string& outputFolder, int titlesetCount) {
    if (titlesetCount > kMaxTitlesetSummaries) fatal("ERR:  Too many VTSs\n");
    std::vector<TitlesetSummary> summaries;
    bool missing = false;
    for (int n = 1; n <= titlesetCount; ++n) {
        char name[32];
        std::snprintf(name, sizeof name, "VTS_%02d_0.IFO", n);
        const std::string path = outputFolder + "/VIDEO_TS/" + name;
        struct stat info;
        // A file that does not exist counts as a gap. After another stat error the file is still
        // tried, and readTitlesetSummary is fatal if it cannot open it.
        if (::stat(path.c_str(), &info) != 0 && errno == ENOENT) {
            // The search goes on past a gap to see whether a titleset follows. Files 1 and 2 with
            // none after them give two summaries; files 1, 2 and 4 are fatal at 4.
            missing = true;
            continue;
        }
        if (missing)
            fatal("ERR:  Titleset #%d (%s) does not immediately follow the last titleset\n", n,
                  name);
        logMessage(LogLevel::Warning, "INFO: Scanning %s\n", path.c_str());
        // Gaps being refused, index n - 1 describes titleset n, which the numbering in
        // titleSearchTable relies on.
        summaries.push_back(readTitlesetSummary(path));
    }
    if (summaries.empty()) fatal("ERR:  No .IFO files to process\n");
    return summaries;
}

}  // namespace tavrel::author
