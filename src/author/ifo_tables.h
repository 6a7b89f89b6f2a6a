// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Tables shared by the titleset and manager information files: BCD playback times, the
// attribute block, the PGC with its command table, program map and cell tables, the PGC
// information table, the menu language unit table (PGCI_UT), the cell address table (C_ADT) and
// the VOBU address map (VOBU_ADMAP). Each builder returns the table's bytes, unpadded; sectors are
// relative to the domain's first VOB sector, times 90 kHz ticks. Nothing here throws except
// writeFileAndBackup, which writes both files of a finished table.
#include <cstdint>
#include <string>
#include <vector>

#include "author/byte_writer.h"
#include "author/pgc.h"

namespace tavrel::author {

// Hours, minutes, seconds, frames as BCD digits; the frame byte's top bits give the frame rate
// (11 = 30 frames, 01 = 25 frames).
std::uint32_t bcdTime(std::int64_t ticks, int frameRateCode);
// ticks rounded to whole frames as bcdTime rounds them (30 or 25 frames a second).
std::int64_t frameCount(std::int64_t ticks, int frameRateCode);

// The two bytes of video attributes at offset of writer.
void writeVideoAttributes(ByteWriter& writer, std::size_t offset, const VideoAttributes& video);
// The 0x100-byte video/audio/sub-picture attribute block at offset of writer.
void writeAttributeBlock(ByteWriter& writer, std::size_t offset, const StreamDescription& streams);

// One DVD cell of a PGC in play order.
struct PgcCell {
    const VobDescription* vob = nullptr;
    int cellNumber = 0;  // inside the VOB, 1-based
    int firstVobu = 0;   // indexes into vob->vobus
    int lastVobu = 0;
    int stillTime = 0;
    int command = 0;  // cell command number run at the cell's end, 0 none
    bool startsProgram = false;
};
std::vector<PgcCell> pgcCells(const Pgc& pgc);

// Ticks of playback of one cell: its last VOBU's end - its first VOBU's start.
std::int64_t cellDuration(const PgcCell& cell);
// Ticks of playback: the sum over the PGC's cells.
std::int64_t pgcDuration(const Pgc& pgc);
// A PGC's playback time: the sum of its cells' times, each rounded to frames once, so that it
// equals what a player adds up from the cell playback entries.
std::uint32_t pgcBcdTime(const std::vector<PgcCell>& cells, int frameRateCode);

// The PGC format: header, command table, program map, cell playback and cell position tables.
ByteWriter buildPgc(const Pgc& pgc, const StreamDescription& streams);

// Search pointer categories: titles 0x80 + title number (PGC index + 1); menus 0x80 + the
// lowest entry number of the PGC, 0 without entries.
ByteWriter buildPgcTable(const std::vector<Pgc*>& pgcs, const StreamDescription& streams,
                         bool titles);

// One PGC information table per language of menus.
ByteWriter buildPgciUt(const MenuGroup& menus);

ByteWriter buildCellAddressTable(const StreamDescription& streams);
ByteWriter buildVobuAddressMap(const StreamDescription& streams);

// What stands at a table's name already. A titleset's tables go under a number no file has, so
// anything there is refused; the manager's table of contents of an earlier run into the same
// folder is replaced whole (a new file renamed over it, never written through).
enum class ExistingTable { Refuse, Replace };

// Writes path and then the same bytes to the backup path; fatal when either cannot be written.
void writeFileAndBackup(const std::string& path, const std::string& backupPath,
                        const std::vector<std::uint8_t>& bytes,
                        ExistingTable existing = ExistingTable::Refuse);

}  // namespace tavrel::author
