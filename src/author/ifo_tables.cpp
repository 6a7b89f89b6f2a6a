// SPDX-License-Identifier: GPL-3.0-or-later
#include "author/ifo_tables.h"

#include <algorithm>
#include <string_view>

#include "base/file.h"
#include "base/log.h"
#include "base/text.h"

namespace tavrel::author {
namespace {

using base::LogLevel;
using base::logMessage;

// Turns the numbered cells of a domain into the tables of an IFO file. pgcCells flattens a PGC's
// sources into one list of DVD cells, and buildPgc takes the program map, the cell tables and the
// playing time from that list, so they agree on order and count. buildPgcTable wraps PGCs behind a
// search table and buildPgciUt wraps such tables by menu language; each level stores offsets from
// its own start, so a finished block can be appended unchanged. Cell ids and sectors must be set
// in the VOBU records beforehand.
std::uint32_t bcd(int value) { return static_cast<std::uint32_t>((value / 10) << 4 | value % 10); }

// Gives the track's slot in a VOB's channels: format index 2 with stream number 3 gives 8 + 3 - 1
// = 10. The stream number must be at least 1, so the caller skips tracks with 0.
int audioChannel(const AudioAttributes& track) {
    static constexpr int kBase[] = {0, 0, 8, 16, 24};  // by format index
    return kBase[std::clamp(track.format.index, 0, 4)] + track.streamNumber - 1;
}

// First and last VOBU of every DVD cell of vob, indexed by cell number (index 0 unused).
std::vector<std::pair<int, int>> cellVobus(const VobDescription& vob) {
    // A second value of -1 marks a cell for which no VOBU was found; pgcCells tests for it.
    std::vector<std::pair<int, int>> cells(vob.cellCount + 1, {0, -1});
    for (int i = 0; i < static_cast<int>(vob.vobus.size()); ++i) {
        const int cell = vob.vobus[i].cellId & 255;
        if (cell < 1 || cell > vob.cellCount) continue;
        if (cells[cell].second < 0) cells[cell].first = i;
        cells[cell].second = i;
    }
    return cells;
}

bool audioDiscontinuity(const PgcCell* previous, const PgcCell& cell,
                        const StreamDescription& streams) {
    if (!previous) return false;
    // Neighbouring cells of one VOB play on as they were multiplexed, so their audio needs no
    // check.
    if (previous->vob == cell.vob && previous->cellNumber + 1 == cell.cellNumber) return false;
    bool discontinuity = false;
    for (const auto& track : streams.audio) {
        if (track.streamNumber == 0) continue;
        const int channel = audioChannel(track);
        const bool previousIsLast = previous->cellNumber == previous->vob->cellCount;
        // The gap can be worked out only from the end of one VOB to the start of another, where
        // the channel's last and first entries lie at the cell boundary.
        if (previousIsLast && cell.cellNumber == 1 && previous->vob != cell.vob) {
            const auto& before = previous->vob->channels[channel];
            const auto& after = cell.vob->channels[channel];
            // A channel that is silent in the new VOB has nothing to join, so it cannot break
            // continuity.
            if (after.empty()) continue;
            if (before.empty()) {
                logMessage(LogLevel::Warning,
                           "WARN: Transition from non-audio to audio VOB; assumjing "
                           "discontinuity.\n");
                discontinuity = true;
                continue;
            }
            const std::int64_t gapBefore = previous->vob->vobus.back().endTime - before.back().end;
            const std::int64_t gapAfter = cell.vob->vobus.front().startTime - after.front().start;
            // Audio joins up when it stops as far ahead of the video's end as the next audio
            // starts ahead of its video. Ending at 89000 against 90000 gives 1000, which matches a
            // start at 1000 against 2000.
            if (gapBefore != gapAfter) discontinuity = true;
            continue;
        }
        logMessage(LogLevel::Warning,
                   "WARN: Do not know how to compute the audio gap, assuming discontinuity.\n");
        // The loop runs on after a discontinuity is found, so later tracks still log their
        // warnings.
        discontinuity = true;
    }
    return discontinuity;
}

}  // namespace

namespace {

// BCD times count 30 frames a second on 1001-based rates, else 25.
int bcdFramesPerSecond(int frameRateCode) {
    return ticksPerSecond(frameRateCode) == 90090 ? 30 : 25;
}

// Packs hours, minutes, seconds and frames into one byte each. Frames stay below 30, which leaves
// the top two bits of the last byte free for the rate flag: 3750 frames at 25 a second are 2
// minutes 30 seconds, or 0x00023040.
std::uint32_t bcdOfFrames(std::int64_t frames, int perSecond) {
    const std::int64_t seconds = frames / perSecond;
    const int frame = static_cast<int>(frames % perSecond);
    // Two BCD digits hold at most 99 hours.
    const int hours = static_cast<int>(std::min<std::int64_t>(seconds / 3600, 99));
    return bcd(hours) << 24 | bcd(static_cast<int>(seconds / 60 % 60)) << 16 |
           bcd(static_cast<int>(seconds % 60)) << 8 | bcd(frame) | (perSecond == 30 ? 0xC0 : 0x40);
}

}  // namespace

std::int64_t frameCount(std::int64_t ticks, int frameRateCode) {
    const std::int64_t perSecond = ticksPerSecond(frameRateCode);
    const int frames = bcdFramesPerSecond(frameRateCode);
    if (ticks < 0) ticks = 0;
    // Adds half a frame and one tick so that the division below rounds to the nearest frame. At
    // 90090 ticks and 30 frames a second this adds 1502, so 1501 ticks count as one frame and 1500
    // as none.
    const std::int64_t rounded = ticks + perSecond / (2 * frames) + 1;
    return rounded / perSecond * frames + (rounded % perSecond) * frames / perSecond;
}

std::uint32_t bcdTime(std::int64_t ticks, int frameRateCode) {
    return bcdOfFrames(frameCount(ticks, frameRateCode), bcdFramesPerSecond(frameRateCode));
}

// Rounds each cell before adding, so the total equals the sum of the cell times that buildPgc
// writes. Two cells of 1501 ticks at 90090 a second give two frames, whereas their 3002 ticks
// rounded together would give one.
std::uint32_t pgcBcdTime(const std::vector<PgcCell>& cells, int frameRateCode) {
    std::int64_t frames = 0;
    for (const PgcCell& cell : cells) frames += frameCount(cellDuration(cell), frameRateCode);
    return bcdOfFrames(frames, bcdFramesPerSecond(frameRateCode));
}

void writeVideoAttributes(ByteWriter& writer, std::size_t offset, const VideoAttributes& video) {
    std::uint32_t word = 0;
    if (video.mpegFormat.index == kMpeg2) word |= 1u << 14;
    if (video.tvFormat.index == kPal) word |= 1u << 12;
    if (video.aspectRatio.index == kAspect16x9) word |= 3u << 10;
    word |= static_cast<std::uint32_t>(video.disallow.index & 3) << 8;
    word |= static_cast<std::uint32_t>(video.line21 & 3) << 6;
    // A set index counts from 1 and the disc field from 0, so an unset one must not reach the
    // subtraction. The audio fields in writeAttributeBlock follow the same rule.
    if (video.resolution.isSet())
        word |= static_cast<std::uint32_t>(video.resolution.index - 1) << 2;
    writer.put16(offset, word);
}

// Unset attributes are simply not written, so the block relies on the target bytes being zero
// already. Audio entries take 8 bytes from offset + 4 and subpicture entries 6 bytes from offset +
// 0x56: the third audio track lands at offset + 20.
void writeAttributeBlock(ByteWriter& writer, std::size_t offset, const StreamDescription& streams) {
    writeVideoAttributes(writer, offset, streams.video);

    const int audioCount = std::min<int>(static_cast<int>(streams.audio.size()), 8);
    writer.put8(offset + 3, audioCount);
    for (int i = 0; i < audioCount; ++i) {
        const AudioAttributes& track = streams.audio[i];
        const std::size_t at = offset + 4 + 8 * i;
        // The language flag and the two letters go together; a code of any other length is dropped
        // along with its flag.
        const bool language = track.languageMode.index == kLanguage && track.language.size() == 2;
        const bool surround = track.surround.isSet();
        std::uint32_t first = track.format.isSet() ? (track.format.index - 1) << 6 : 0;
        if (language) first |= 0x04;
        if (surround) first |= 0x02;
        writer.put8(at, first);
        std::uint32_t second = 0;
        if (track.quantization.isSet()) second |= (track.quantization.index - 1) << 6;
        if (track.samplingRate.isSet()) second |= (track.samplingRate.index - 1) << 4;
        if (track.channels.isSet()) second |= (track.channels.index - 1) & 7;
        writer.put8(at + 1, second);
        if (language) writer.putBytes(at + 2, track.language.data(), 2);
        if (surround) writer.put8(at + 7, 0x08);
    }

    const int subpictureCount = std::min<int>(static_cast<int>(streams.subpictures.size()), 32);
    writer.put8(offset + 0x55, subpictureCount);
    for (int i = 0; i < subpictureCount; ++i) {
        const SubpictureAttributes& sub = streams.subpictures[i];
        const std::size_t at = offset + 0x56 + 6 * i;
        if (sub.languageMode.index == kLanguage && sub.language.size() == 2) {
            writer.put8(at, 0x01);
            writer.putBytes(at + 2, sub.language.data(), 2);
        }
    }
}

// Expands each described cell into its DVD cells, in source order. The entries point into the VOB
// descriptions, which must outlive the list.
std::vector<PgcCell> pgcCells(const Pgc& pgc) {
    std::vector<PgcCell> cells;
    for (const auto& source : pgc.sources) {
        const VobDescription* vob = source->vob;
        if (!vob) continue;
        const auto vobus = cellVobus(*vob);
        for (const CellDescription& cell : source->cells) {
            if (cell.lastCellPlusOne <= cell.firstCell) continue;
            const std::size_t before = cells.size();
            for (int number = cell.firstCell; number < cell.lastCellPlusOne; ++number) {
                // Numbers outside the VOB's cells or without VOBUs are passed over, since the
                // entry's VOBU indexes are used unchecked later.
                if (number < 1 || number > vob->cellCount || vobus[number].second < 0) continue;
                PgcCell& entry = cells.emplace_back();
                entry.vob = vob;
                entry.cellNumber = number;
                entry.firstVobu = vobus[number].first;
                entry.lastVobu = vobus[number].second;
            }
            // If nothing was added, cells[before] would lie past the end and back() would be an
            // earlier cell or not exist.
            if (cells.size() == before) continue;
            // The program starts at the first DVD cell, while the still time and command take
            // effect at the end and so go to the last. A chapter covering DVD cells 3 to 5 starts
            // its program at 3 and holds its still at 5.
            cells[before].startsProgram = cell.chapterKind != kPlainCell;
            if (cell.stillTime > 0) cells.back().stillTime = cell.stillTime;
            cells.back().command = cell.command;
        }
    }
    return cells;
}

std::int64_t cellDuration(const PgcCell& cell) {
    return cell.vob->vobus[cell.lastVobu].endTime - cell.vob->vobus[cell.firstVobu].startTime;
}

// Adds up plain ticks, without the rounding to frames that pgcBcdTime applies to each cell.
std::int64_t pgcDuration(const Pgc& pgc) {
    std::int64_t total = 0;
    for (const PgcCell& cell : pgcCells(pgc)) total += cellDuration(cell);
    return total;
}

// Lays out a fixed 0xEC-byte header, then the command table, program map, cell playback table and
// cell position table. Each section begins at the current end of the buffer, and its offset is
// stored in the header at 0xE4 to 0xEA just before it is written, so the order of these steps must
// stay.
ByteWriter buildPgc(const Pgc& pgc, const StreamDescription& streams) {
    const int rate = frameRateCodeOf(streams.video);
    const std::vector<PgcCell> cells = pgcCells(pgc);
    ByteWriter w(0xEC);

    int programs = 0;
    for (const PgcCell& cell : cells) programs += cell.startsProgram ? 1 : 0;
    w.put8(0x02, std::min(programs, 255));
    w.put8(0x03, std::min<int>(static_cast<int>(cells.size()), 255));
    w.put32(0x04, pgcBcdTime(cells, rate));

    // Tracks without a stream number keep a zero entry; the others set the top bit above their
    // zero-based number.
    for (std::size_t i = 0; i < streams.audio.size() && i < 8; ++i)
        if (streams.audio[i].streamNumber > 0)
            w.put8(0x0C + 2 * i, 0x80 | (streams.audio[i].streamNumber - 1));
    for (std::size_t i = 0; i < streams.subpictures.size() && i < 32; ++i) {
        // 4:3, wide, letterbox and pan-scan stream numbers.
        const SubpictureAttributes& sub = streams.subpictures[i];
        // Stream ids count from 1, so 0 would wrap round and fill the entry with ones.
        const std::uint32_t s = static_cast<std::uint32_t>(sub.streamId - 1);
        const std::uint32_t letterbox =
            sub.letterboxId > 0 ? static_cast<std::uint32_t>(sub.letterboxId - 1) : s;
        // Stream 3 with letterbox stream 4 gives 0x82020302.
        w.put32(0x1C + 4 * i, (0x80 | s) << 24 | s << 16 | letterbox << 8 | s);
    }
    w.put8(0xA3, pgc.stillTime);
    for (int i = 0; i < 16; ++i) {
        const std::uint32_t colour = pgc.colourMap ? (*pgc.colourMap)[i] : kUnsetColour;
        w.put32(0xA4 + 4 * i, colour >= kUnsetColour ? 0x108080 : colour);
    }

    // The three counts are cut before use, so the stored counts, the end address and the copied
    // commands all match.
    const std::size_t pre = std::min<std::size_t>(pgc.preCommands.size(), 255);
    const std::size_t post = std::min<std::size_t>(pgc.postCommands.size(), 255);
    const std::size_t cellCommands = std::min<std::size_t>(pgc.cellCommands.size(), 255);
    w.put16(0xE4, 0xEC);
    w.put16(0xEC, pre);
    w.put16(0xEE, post);
    w.put16(0xF0, cellCommands);
    // This is the last byte counted from the start of the command table: 8 header bytes plus 8 per
    // command, less 1. Two commands give 23.
    w.put16(0xF2, 8 * (pre + post + cellCommands) + 7);
    std::size_t at = 0xF4;
    for (std::size_t i = 0; i < pre; ++i, at += 8) w.putBytes(at, pgc.preCommands[i].data(), 8);
    for (std::size_t i = 0; i < post; ++i, at += 8) w.putBytes(at, pgc.postCommands[i].data(), 8);
    for (std::size_t i = 0; i < cellCommands; ++i, at += 8)
        w.putBytes(at, pgc.cellCommands[i].data(), 8);
    w.resize(at);
    // A PGC without sources ends after its commands, and its other three section offsets stay
    // zero.
    if (pgc.sources.empty()) return w;

    w.put16(0xE6, at);
    // One byte per program holds the 1-based number of its first cell: programs starting at cells
    // 1 and 3 give the bytes 1 and 3.
    for (std::size_t i = 0; i < cells.size(); ++i)
        if (cells[i].startsProgram) w.append8(i + 1);
    // An odd number of programs is padded so that the cell tables start at an even offset.
    if (w.size() % 2) w.append8(0);

    w.put16(0xE8, w.size());
    const PgcCell* previous = nullptr;
    for (const PgcCell& cell : cells) {
        const auto& vobus = cell.vob->vobus;
        const std::size_t entry = w.size();
        w.resize(entry + 24);
        std::uint32_t flags = 0;
        // Only the next cell of the same VOB continues the clock; any other cell, including the
        // first, gets the 0x02 discontinuity flag.
        const bool successor =
            previous && previous->vob == cell.vob && previous->cellNumber + 1 == cell.cellNumber;
        if (!successor) flags |= 0x02;
        // Seamless play needs a previous cell that does not hold a still. Testing the still first
        // also keeps audioDiscontinuity from logging warnings about a join that pauses anyway.
        if (previous && previous->stillTime == 0 && !audioDiscontinuity(previous, cell, streams))
            flags |= 0x08;
        w.put8(entry, flags);
        w.put8(entry + 2, cell.stillTime);
        w.put8(entry + 3, cell.command);
        w.put32(entry + 4, bcdTime(cellDuration(cell), rate));
        w.put32(entry + 8, vobus[cell.firstVobu].sector);
        // The entry closes with the start of the last VOBU and that VOBU's final sector; the four
        // bytes at entry + 12 stay zero.
        w.put32(entry + 16, vobus[cell.lastVobu].sector);
        w.put32(entry + 20, vobus[cell.lastVobu].lastSector);
        previous = &cell;
    }

    // The position table repeats the cells in the same order, naming each by VOB id and cell
    // number.
    w.put16(0xEA, w.size());
    for (const PgcCell& cell : cells) {
        w.append16(cell.vob->vobId);
        w.append8(0);
        w.append8(cell.cellNumber);
    }
    return w;
}

ByteWriter buildPgcTable(const std::vector<Pgc*>& pgcs, const StreamDescription& streams,
                         bool titles) {
    // Room for all search entries is reserved first, so each PGC can be appended behind them and
    // its offset filled in.
    ByteWriter w(8 + 8 * pgcs.size());
    w.put16(0, pgcs.size());
    for (std::size_t i = 0; i < pgcs.size(); ++i) {
        std::uint32_t category = 0;
        if (titles) {
            // Titles are numbered by position, so the third PGC gets 0x83.
            category = 0x80 + static_cast<std::uint32_t>(i + 1);
        } else {
            for (int entry = kEntryTitle; entry <= kEntryPtt; ++entry)
                if (pgcs[i]->entries & (1u << entry)) {
                    category = 0x80 + entry;
                    // The byte holds a single menu entry, so for a PGC flagged with several the
                    // lowest one wins.
                    break;
                }
        }
        w.put8(8 + 8 * i, category);
        // The size before appending is where this PGC will begin, so the offset has to be taken
        // first.
        w.put32(8 + 8 * i + 4, w.size());
        const ByteWriter pgc = buildPgc(*pgcs[i], streams);
        w.appendBytes(pgc.bytes().data(), pgc.size());
    }
    // The end address names the last byte, not the one after it.
    w.put32(4, w.size() - 1);
    return w;
}

ByteWriter buildPgciUt(const MenuGroup& menus) {
    const std::size_t count = menus.languages.size();
    ByteWriter w(8 + 8 * count);
    w.put16(0, count);
    for (std::size_t i = 0; i < count; ++i) {
        const MenuLanguage& language = menus.languages[i];
        const std::size_t at = 8 + 8 * i;
        w.putBytes(at, language.code.data(), std::min<std::size_t>(language.code.size(), 2));
        w.put8(at + 3, 0x80);
        w.put32(at + 4, w.size());
        std::vector<Pgc*> pgcs;
        // A language without a group still gets a table, of 8 bytes and no PGCs. If it is the only
        // language, that table starts at 16 and the end address is 23.
        if (language.group)
            for (const auto& pgc : language.group->pgcs) pgcs.push_back(pgc.get());
        const ByteWriter table = buildPgcTable(pgcs, menus.streams, false);
        w.appendBytes(table.bytes().data(), table.size());
    }
    w.put32(4, w.size() - 1);
    return w;
}

ByteWriter buildCellAddressTable(const StreamDescription& streams) {
    ByteWriter w(8);
    int count = 0;
    for (const auto& vob : streams.vobs) {
        // No cell has the id -1, so the first VOBU of each VOB opens an entry.
        int current = -1;
        std::size_t entry = 0;
        for (const VobuRecord& vobu : vob->vobus) {
            if (vobu.cellId != current) {
                current = vobu.cellId;
                entry = w.size();
                w.append16(vob->vobId);
                w.append8(vobu.cellId & 255);
                w.append8(0);
                w.append32(vobu.sector);
                w.append32(vobu.lastSector);
                ++count;
            }
            // Each further VOBU of the cell moves the entry's end sector on, which leaves it at
            // the last one. This relies on a cell's VOBUs lying next to each other.
            w.put32(entry + 8, vobu.lastSector);
        }
    }
    w.put16(0, count);
    w.put32(4, w.size() - 1);
    return w;
}

ByteWriter buildVobuAddressMap(const StreamDescription& streams) {
    ByteWriter w(4);
    for (const auto& vob : streams.vobs)
        for (const VobuRecord& vobu : vob->vobus) w.append32(vobu.sector);
    // Two VOBUs make 12 bytes and an end address of 11.
    w.put32(0, w.size() - 1);
    return w;
}

void writeFileAndBackup(const std::string& path, const std::string& backupPath,
                        const std::vector<std::uint8_t>& bytes, ExistingTable existing) {
    // The main file is written before the backup. A failure throws at once, so an error on the
    // backup leaves the new main file in place.
    for (const std::string* name : {&path, &backupPath}) {
        // In this mode each file is replaced atomically, but the pair is not: the two are still
        // replaced one after the other.
        if (existing == ExistingTable::Replace) {
            std::string error;
            const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
            if (!base::writeFileAtomically(*name, text, &error))
                base::fatal("ERR:  Error writing data to %s\n", error.c_str());
            continue;
        }
        base::File file = base::File::create(*name);
        if (!file) base::fatal("ERR:  Error opening %s\n", file.error().c_str());
        // A full disc may only show at closing, so that is checked too.
        if (!file.write(bytes) || !file.close())
            base::fatal("ERR:  Error writing data to %s\n", file.error().c_str());
    }
}

}  // namespace tavrel::author
