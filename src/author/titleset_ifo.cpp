// SPDX-License-Identifier: GPL-3.0-or-later
#include "author/titleset_ifo.h"

#include <algorithm>

#include "author/byte_writer.h"
#include "author/ifo_tables.h"
#include "base/disc_layout.h"
#include "base/log.h"

namespace tavrel::author {
namespace {

// Builds the information file of a titleset in memory and writes it under its IFO and BUP names.
// buildTitlesetInformation first builds all the tables, because the header states sector positions
// that depend on their total size, then fills the header sector and appends the tables, each on a
// sector boundary with its start recorded in the header. The chapter table and the time map are
// made here; the others come from shared builders. Menu tables are built and appended only when
// the titleset has menus.
ByteWriter buildChapterTable(const PgcGroup& titles) {
    const std::size_t count = titles.pgcs.size();
    ByteWriter w(8 + 4 * count);
    w.put16(0, count);
    for (std::size_t t = 0; t < count; ++t) {
        // The offset of this title's list, counted from the start of the table; the list begins at
        // the current end.
        w.put32(8 + 4 * t, w.size());
        int program = 0;
        for (const auto& source : titles.pgcs[t]->sources) {
            for (const CellDescription& cell : source->cells) {
                if (cell.lastCellPlusOne <= cell.firstCell || cell.chapterKind == kPlainCell)
                    continue;
                // Programs are counted even when they are no chapter, since an entry names the
                // program number within the title. Chapter, program, chapter yields entries for
                // programs 1 and 3.
                ++program;
                if (cell.chapterKind != kChapterCell) continue;
                w.append16(t + 1);
                w.append16(program);
            }
        }
    }
    // The offset of the table's last byte, not its size; known only once all lists are in.
    w.put32(4, w.size() - 1);
    return w;
}

// The VOBU playing at time (ticks from the PGC's start).
const VobuRecord* vobuAt(const std::vector<PgcCell>& cells, std::int64_t time) {
    if (cells.empty()) return nullptr;
    // Times before the start give the first VOBU and times past the end the last one, so a title
    // with cells never yields null.
    if (time < 0) return &cells.front().vob->vobus[cells.front().firstVobu];
    std::int64_t elapsed = 0;
    for (const PgcCell& cell : cells) {
        const auto& vobus = cell.vob->vobus;
        // Cell lengths are summed because VOBU clocks need not run on from one cell to the next;
        // inside a cell, times count from its first VOBU. With cells of 180000 and 90000 ticks,
        // time 200000 lies 20000 ticks into the second.
        const std::int64_t origin = vobus[cell.firstVobu].startTime;
        const std::int64_t length = cellDuration(cell);
        if (time < elapsed + length) {
            int found = cell.firstVobu;
            // Ends on the last VOBU that has started by then; found is preset to the first in case
            // none qualifies.
            for (int i = cell.firstVobu; i <= cell.lastVobu; ++i)
                if (vobus[i].startTime - origin <= time - elapsed) found = i;
            return &vobus[found];
        }
        elapsed += length;
    }
    return &cells.back().vob->vobus[cells.back().lastVobu];
}

ByteWriter buildTimeMap(const PgcGroup& titles) {
    const std::size_t count = titles.pgcs.size();
    const int rate = frameRateCodeOf(titles.streams.video);
    const std::int64_t perSecond = ticksPerSecond(rate);
    const std::int64_t frame = frameDuration(rate);
    ByteWriter w(8 + 4 * count);
    w.put16(0, count);
    for (std::size_t t = 0; t < count; ++t) {
        w.put32(8 + 4 * t, w.size());
        const Pgc& pgc = *titles.pgcs[t];
        const std::vector<PgcCell> cells = pgcCells(pgc);
        // Clocks of damaged input can run backwards; such a title gets no time map entries.
        const std::int64_t seconds = std::max<std::int64_t>(pgcDuration(pgc) / perSecond, 0);
        // The smallest whole number of seconds per entry that keeps the list within 2040 entries.
        // A title of 5000 seconds gets 7039 / 2040 = 3 seconds and 1666 entries; one shorter than
        // a second gets unit 1 and no entries.
        const std::int64_t unit = seconds == 0 ? 1 : (seconds + 2039) / 2040;
        const std::int64_t entries = seconds / unit;
        w.append8(static_cast<std::uint32_t>(unit));
        w.append8(0);
        w.append16(static_cast<std::uint32_t>(entries));
        std::vector<const VobuRecord*> found;
        // Entry k looks one frame before k units have passed: for PAL with unit 1, the first
        // lookup is at 90000 - 3600 = 86400 ticks.
        for (std::int64_t k = 1; k <= entries; ++k)
            found.push_back(vobuAt(cells, k * unit * perSecond - frame));
        for (std::size_t k = 0; k < found.size(); ++k) {
            std::uint32_t value = found[k] ? static_cast<std::uint32_t>(found[k]->sector) : 0;
            // The top bit marks that the next entry lies in another cell. The last entry has no
            // successor and stays unmarked.
            if (k + 1 < found.size() && found[k] && found[k + 1] &&
                found[k]->cellId != found[k + 1]->cellId)
                value |= 0x80000000u;
            w.append32(value);
        }
    }
    w.put32(4, w.size() - 1);
    return w;
}

void appendTable(ByteWriter& file, const ByteWriter& table, std::size_t pointer) {
    // The file must end on a sector boundary here, or the division would point into the preceding
    // table; the padding below restores that for the next call.
    file.put32(pointer, static_cast<std::uint32_t>(file.size() / base::kSectorBytes));
    file.appendBytes(table.bytes().data(), table.size());
    file.padToSector();
}

}  // namespace

std::vector<std::uint8_t> buildTitlesetInformation(const MenuGroup& menus, const PgcGroup& titles) {
    const bool hasMenus = menus.hasMenus();
    // Borrowed pointers; the group keeps ownership of its PGCs.
    std::vector<Pgc*> titlePgcs;
    for (const auto& pgc : titles.pgcs) titlePgcs.push_back(pgc.get());

    // The first pass: every table's size, so the header can give the IFO's length.
    const ByteWriter chapters = buildChapterTable(titles);
    const ByteWriter titleTable = buildPgcTable(titlePgcs, titles.streams, true);
    const ByteWriter menuTable = hasMenus ? buildPgciUt(menus) : ByteWriter();
    const ByteWriter timeMap = buildTimeMap(titles);
    const ByteWriter menuCells = hasMenus ? buildCellAddressTable(menus.streams) : ByteWriter();
    const ByteWriter menuVobus = hasMenus ? buildVobuAddressMap(menus.streams) : ByteWriter();
    const ByteWriter titleCells = buildCellAddressTable(titles.streams);
    const ByteWriter titleVobus = buildVobuAddressMap(titles.streams);
    int ifoSectors = 1;
    // This list has to match the tables appended below. A table missing from either side would
    // make the VOB and backup positions wrong.
    for (const ByteWriter* table : {&chapters, &titleTable, &menuTable, &timeMap, &menuCells,
                                    &menuVobus, &titleCells, &titleVobus})
        ifoSectors += sectorsFor(table->size());
    const int menuSectors = hasMenus ? domainSectorCount(menus.streams) : 0;
    const int titleSectors = domainSectorCount(titles.streams);

    ByteWriter file(base::kSectorBytes);
    file.putBytes(0, "DVDVIDEO-VTS", 12);
    // The backup follows the VOBs, after blank sectors where they are too short to keep it out
    // of the IFO's error-correction block (as the disc image places it).
    const int backupStart = ifoSectors + menuSectors + titleSectors +
                            base::backupGapSectors(menuSectors + titleSectors);
    // Last sector of the whole set, counted from the IFO's first. With 9 IFO, 100 menu and 5000
    // title sectors and no gap, the backup starts at 5109 and this is 5117.
    file.put32(0x0C, backupStart + ifoSectors - 1);
    file.put32(0x1C, ifoSectors - 1);
    file.put16(0x20, 0x0011);
    file.put32(0x80, 0x7FF);
    // Menu VOBs follow the IFO directly and title VOBs follow them; 0 stands for no menus.
    file.put32(0xC0, hasMenus ? ifoSectors : 0);
    file.put32(0xC4, ifoSectors + menuSectors);
    // Without menus too: a player may set its output from these before anything plays.
    if (hasMenus)
        writeAttributeBlock(file, 0x100, menus.streams);
    else
        writeVideoAttributes(file, 0x100, titles.streams.video);
    writeAttributeBlock(file, 0x200, titles.streams);
    // The header must fill exactly one sector before the first table, as appendTable takes
    // positions from the file's size.
    file.resize(base::kSectorBytes);

    appendTable(file, chapters, 0xC8);
    appendTable(file, titleTable, 0xCC);
    if (hasMenus) appendTable(file, menuTable, 0xD0);
    appendTable(file, timeMap, 0xD4);
    if (hasMenus) {
        appendTable(file, menuCells, 0xD8);
        appendTable(file, menuVobus, 0xDC);
    }
    appendTable(file, titleCells, 0xE0);
    appendTable(file, titleVobus, 0xE4);
    return file.take();
}

void writeTitlesetInformation(const std::string& base, const MenuGroup& menus,
                              const PgcGroup& titles) {
    // The same bytes serve both files, so the positions in the backup also count from the IFO's
    // first sector.
    const std::vector<std::uint8_t> bytes = buildTitlesetInformation(menus, titles);
    writeFileAndBackup(base + "_0.IFO", base + "_0.BUP", bytes);
}

}  // namespace tavrel::author
