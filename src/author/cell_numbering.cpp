// SPDX-License-Identifier: GPL-3.0-or-later
#include "author/cell_numbering.h"

#include <algorithm>

#include "base/log.h"

namespace tavrel::author {
namespace {

using base::LogLevel;
using base::logMessage;

// A cell's VOBUs.
struct Range {
    // Both stay 0 for a source without VOBUs, and countPgcCells skips such a source before it
    // would read them.
    int first = 0;
    int end = 0;  // VOBU index past the range
};
// Per PGC, per source, per cell.
using CellRanges = std::vector<std::vector<std::vector<Range>>>;

// The cell ids and program numbers are one byte on the disc.
constexpr int kMaxCells = 255;
constexpr int kMaxPrograms = 255;

// The VOBU whose start lies nearest to time (earlier on a tie).
int nearestVobu(const std::vector<VobuRecord>& vobus, std::int64_t time) {
    // The binary search needs VOBUs in ascending start time and at least one of them; an empty
    // list would give index -1.
    auto found =
        std::lower_bound(vobus.begin(), vobus.end(), time,
                         [](const VobuRecord& v, std::int64_t t) { return v.startTime < t; });
    int index = static_cast<int>(found - vobus.begin());
    // A time after the last start belongs to the last VOBU.
    if (index == static_cast<int>(vobus.size())) return index - 1;
    // With starts at 0 and 45000, time 22500 is a tie and gives VOBU 0, while 22501 gives VOBU 1.
    if (index > 0 && time - vobus[index - 1].startTime <= vobus[index].startTime - time)
        return index - 1;
    return index;
}

// Marks the VOBUs where cells start and returns every cell's range.
CellRanges findCellRanges(StreamDescription& streams) {
    CellRanges ranges(streams.pgcs.size());
    // These two carry over from source to source and PGC to PGC, so a cell is compared with
    // whichever cell was handled just before it.
    const VobDescription* previousVob = nullptr;
    int previousEnd = -1;
    for (std::size_t p = 0; p < streams.pgcs.size(); ++p) {
        Pgc& pgc = *streams.pgcs[p];
        ranges[p].resize(pgc.sources.size());
        for (std::size_t s = 0; s < pgc.sources.size(); ++s) {
            Source& source = *pgc.sources[s];
            VobDescription* vob = source.vob;
            ranges[p][s].resize(source.cells.size());
            // The ranges are already sized here, so skipping the source keeps the indexes of
            // ranges in step with those of the PGC's cells.
            if (!vob || vob->vobus.empty()) continue;
            auto& vobus = vob->vobus;
            // Cell times count from the start of the source, whereas VOBU times need not begin at
            // 0.
            const std::int64_t origin = vobus.front().startTime;
            for (std::size_t c = 0; c < source.cells.size(); ++c) {
                const CellDescription& cell = source.cells[c];
                Range& range = ranges[p][s][c];
                range.first = nearestVobu(vobus, origin + cell.startTime);
                VobuRecord& start = vobus[range.first];
                start.cellStart = true;
                // Leading fields matter only where playback jumps in. A cell starting exactly
                // where the previous one ended in the same VOB plays straight on and draws no
                // warning.
                if (!(previousVob == vob && previousEnd == range.first) && start.leadingFields > 0)
                    logMessage(LogLevel::Warning,
                               "WARN: GOP is not closed on cell %d of source %s of pgc %d\n",
                               static_cast<int>(c + 1), source.fileName.c_str(),
                               static_cast<int>(p + 1));
                // A negative end time means the cell runs to the end of the VOB, where no further
                // VOBU exists to be marked.
                if (cell.endTime < 0) {
                    range.end = static_cast<int>(vobus.size());
                } else {
                    range.end = nearestVobu(vobus, origin + cell.endTime);
                    // The end must open a new DVD cell too; otherwise the cell before it would run
                    // on past the requested end.
                    vobus[range.end].cellStart = true;
                }
                previousVob = vob;
                previousEnd = range.end;
            }
        }
    }
    return ranges;
}

// Gives every VOBU of the VOB its cell id and the bounds of its cell.
void numberVobCells(VobDescription& vob) {
    auto& vobus = vob.vobus;
    if (vobus.empty()) {
        vob.cellCount = 0;
        return;
    }
    // Numbering has to begin at 1 on the first VOBU even when no described cell starts there.
    vobus.front().cellStart = true;
    int cell = 0;
    int firstInCell = 0;
    for (std::size_t i = 0; i < vobus.size(); ++i) {
        if (vobus[i].cellStart) {
            ++cell;
            firstInCell = static_cast<int>(i);
        }
        // The low byte is the cell number and the rest the VOB id: cell 2 of VOB 3 becomes 770.
        // More than 255 cells would spill into the VOB id, hence the limit checked below.
        vobus[i].cellId = vob.vobId * 256 + cell;
        vobus[i].firstVobuInCell = firstInCell;
    }
    if (cell > kMaxCells)
        base::fatal("ERR:  VOB %s has too many cells (%d, %d allowed)\n", vob.fileName.c_str(),
                    cell, kMaxCells);
    vob.cellCount = cell;
    int lastInCell = static_cast<int>(vobus.size()) - 1;
    // Walking backwards, each VOBU takes the current last index until the cell's first VOBU is
    // reached; the VOBU before that one ends the preceding cell.
    for (int i = lastInCell; i >= 0; --i) {
        vobus[i].lastVobuInCell = lastInCell;
        if (vobus[i].firstVobuInCell == i) lastInCell = i - 1;
    }
}

// The DVD cells of the PGC's cells, and its cell, program and chapter counts.
void countPgcCells(Pgc& pgc, int pgcNumber, const std::vector<std::vector<Range>>& ranges) {
    pgc.cellCount = pgc.programCount = pgc.chapterCount = 0;
    for (std::size_t s = 0; s < pgc.sources.size(); ++s) {
        Source& source = *pgc.sources[s];
        const VobDescription* vob = source.vob;
        for (std::size_t c = 0; c < source.cells.size(); ++c) {
            CellDescription& cell = source.cells[c];
            if (!vob || vob->vobus.empty()) {
                // Equal numbers mark a cell that covers nothing, which pgcCells leaves out.
                cell.firstCell = cell.lastCellPlusOne = 1;
                continue;
            }
            const Range& range = ranges[s][c];
            const int count = static_cast<int>(vob->vobus.size());
            cell.firstCell =
                range.first >= count ? vob->cellCount + 1 : (vob->vobus[range.first].cellId & 255);
            // An end past the last VOBU becomes one more than the VOB's cell count. In a VOB with
            // two DVD cells, a cell covering all of it gets 1 and 3, hence two cells.
            cell.lastCellPlusOne =
                range.end >= count ? vob->cellCount + 1 : (vob->vobus[range.end].cellId & 255);
            // Start and end can snap to the same VOBU when the cell is shorter than the VOBU
            // spacing; it then counts as neither cell, program nor chapter.
            if (cell.lastCellPlusOne <= cell.firstCell) {
                cell.lastCellPlusOne = cell.firstCell;
                continue;
            }
            // A chapter also starts a program, so it raises both counts.
            if (cell.chapterKind == kChapterCell || cell.chapterKind == kProgramCell) {
                ++pgc.programCount;
                if (pgc.programCount > kMaxPrograms)
                    base::fatal("ERR:  PGC %d has too many programs (%d, %d allowed)\n", pgcNumber,
                                pgc.programCount, kMaxPrograms);
            }
            if (cell.chapterKind == kChapterCell) ++pgc.chapterCount;
            // One described cell can span several DVD cells, because marks set by other cells of
            // the same VOB split it.
            pgc.cellCount += cell.lastCellPlusOne - cell.firstCell;
            if (pgc.cellCount > kMaxCells)
                base::fatal("ERR:  PGC %d has too many cells (%d, %d allowed)\n", pgcNumber,
                            pgc.cellCount, kMaxCells);
        }
    }
}

}  // namespace

// The order of the three passes matters. PGCs can share a VOB, so all of them must have marked
// their cell starts before any VOB is numbered, and the counts read the finished cell ids.
void numberCells(StreamDescription& streams) {
    const CellRanges ranges = findCellRanges(streams);
    for (const auto& vob : streams.vobs) numberVobCells(*vob);
    for (std::size_t p = 0; p < streams.pgcs.size(); ++p)
        countPgcCells(*streams.pgcs[p], static_cast<int>(p + 1), ranges[p]);
}

}  // namespace tavrel::author
