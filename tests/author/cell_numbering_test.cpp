// SPDX-License-Identifier: GPL-3.0-or-later
#include "author/cell_numbering.h"

#include <gtest/gtest.h>

#include "author/pgc.h"
#include "base/fatal_error.h"
#include "support/log_capture.h"

using namespace tavrel::author;
using namespace tavrel::testing;
using tavrel::base::FatalError;

namespace {

// A scanned VOB: VOBUs of half a second (45,000 ticks), 10 sectors each.
VobDescription& addVob(StreamDescription& streams, const std::string& name, int vobus) {
    auto vob = std::make_unique<VobDescription>();
    vob->fileName = name;
    // The size is read before the push below, so ids count from one in the order the VOBs are
    // added.
    vob->vobId = static_cast<int>(streams.vobs.size()) + 1;
    for (int i = 0; i < vobus; ++i) {
        VobuRecord& v = vob->vobus.emplace_back();
        // Sectors and times run on without gaps: VOBU 2 covers sectors 20 to 29 and ticks 90,000
        // to 135,000.
        v.sector = 10 * i;
        v.lastSector = v.sector + 9;
        v.startTime = 45000 * i;
        v.endTime = 45000 * (i + 1);
    }
    streams.vobs.push_back(std::move(vob));
    // The VOB lives on the heap, so this reference stays valid when later calls make the vector
    // grow.
    return *streams.vobs.back();
}

// Holds the input of one numbering run. The member pgcs owns the program chains, while
// streams.pgcs lists the same objects by plain pointer in the same order, so the Domain has to
// outlive every use of its streams.
struct Domain {
    StreamDescription streams;
    std::vector<std::unique_ptr<Pgc>> pgcs;

    Source& addSource(Pgc& pgc, VobDescription& vob, std::vector<CellDescription> cells) {
        auto source = std::make_unique<Source>();
        source->fileName = vob.fileName;
        // The source points at the VOB without owning it, so several sources, even in different
        // PGCs, can play the same one.
        source->vob = &vob;
        source->cells = std::move(cells);
        pgc.sources.push_back(std::move(source));
        return *pgc.sources.back();
    }
    Pgc& addPgc() {
        pgcs.push_back(std::make_unique<Pgc>());
        streams.pgcs.push_back(pgcs.back().get());
        return *pgcs.back();
    }
};

// One cell per VOBU of vob, the last running to the end.
std::vector<CellDescription> cellPerVobu(int count) {
    // A count of 4 gives 0 to 45,000, 45,000 to 90,000, 90,000 to 135,000 and 135,000 to -1, the
    // open end. The chapter kind keeps its default, which makes each of these cells a program.
    std::vector<CellDescription> cells;
    for (int k = 0; k < count; ++k)
        cells.push_back({.startTime = 45000 * k, .endTime = k + 1 == count ? -1 : 45000 * (k + 1)});
    return cells;
}

}  // namespace

TEST(CellNumbering, CellsSnapToTheNearestVobu) {
    LogCapture log;
    Domain d;
    VobDescription& vob = addVob(d.streams, "v.vob", 4);
    Pgc& pgc = d.addPgc();
    // The VOBUs start at 0, 45,000, 90,000 and 135,000. The end at 89,000 snaps to VOBU 2, so the
    // first cell takes VOBUs 0 and 1. Both 90,000 and 91,000 snap to VOBU 2 as well, which leaves
    // the second cell empty and starts the third one there.
    Source& source = d.addSource(pgc, vob,
                                 {{.startTime = 0, .endTime = 89000, .chapterKind = 1},
                                  {.startTime = 90000, .endTime = 91000, .chapterKind = 1},
                                  {.startTime = 91000, .endTime = -1, .chapterKind = 2}});
    numberCells(d.streams);
    EXPECT_EQ(vob.cellCount, 2);
    EXPECT_EQ(source.cells[0].firstCell, 1);
    EXPECT_EQ(source.cells[0].lastCellPlusOne, 2);
    // Start and end on the same VOBU: no DVD cell, no program.
    EXPECT_EQ(source.cells[1].firstCell, source.cells[1].lastCellPlusOne);
    EXPECT_EQ(source.cells[2].firstCell, 2);
    EXPECT_EQ(source.cells[2].lastCellPlusOne, 3);
    EXPECT_EQ(pgc.cellCount, 2);
    // The two cells that survive have different chapter kinds: both make a program, but just one
    // of them adds a chapter.
    EXPECT_EQ(pgc.programCount, 2);
    EXPECT_EQ(pgc.chapterCount, 1);
    // The low byte of a cell id is the cell number, so in this first VOB 257 is cell 1 and 258 is
    // cell 2. The other two arrays are VOBU indexes, both ends included.
    const int ids[] = {257, 257, 258, 258}, firsts[] = {0, 0, 2, 2}, lasts[] = {1, 1, 3, 3};
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(vob.vobus[i].cellId, ids[i]);
        EXPECT_EQ(vob.vobus[i].firstVobuInCell, firsts[i]);
        EXPECT_EQ(vob.vobus[i].lastVobuInCell, lasts[i]);
    }
}

TEST(CellNumbering, TieGoesToTheEarlierVobu) {
    Domain d;
    VobDescription& vob = addVob(d.streams, "v.vob", 3);
    Pgc& pgc = d.addPgc();
    Source& source = d.addSource(pgc, vob, {{.startTime = 22500, .endTime = 67500}});
    numberCells(d.streams);
    // 22,500 lies halfway between VOBUs 0 and 1, 67,500 between 1 and 2: the cell is VOBU 0.
    EXPECT_EQ(vob.cellCount, 2);
    EXPECT_EQ(source.cells[0].firstCell, 1);
    EXPECT_EQ(source.cells[0].lastCellPlusOne, 2);
    EXPECT_EQ(vob.vobus[0].cellId, 257);
    // VOBUs 1 and 2 lie outside the source's cell, yet they still get a cell number, which is why
    // the VOB counts two cells.
    EXPECT_EQ(vob.vobus[1].cellId, 258);
    EXPECT_EQ(vob.vobus[2].cellId, 258);
}

TEST(CellNumbering, ProgramAndCellLimits) {
    {
        Domain d;
        Pgc& pgc = d.addPgc();
        // Splitting the cells over two VOBs, 128 + 127 = 255, reaches the PGC limit while each VOB
        // stays well below its own.
        d.addSource(pgc, addVob(d.streams, "a.vob", 128), cellPerVobu(128));
        d.addSource(pgc, addVob(d.streams, "b.vob", 127), cellPerVobu(127));
        EXPECT_NO_THROW(numberCells(d.streams));
        EXPECT_EQ(pgc.programCount, 255);
        EXPECT_EQ(pgc.cellCount, 255);
    }
    {
        LogCapture log;
        Domain d;
        // An empty PGC goes in front so that the failing one is the second, which shows that the
        // message counts PGCs from one.
        d.addPgc();
        Pgc& pgc = d.addPgc();
        d.addSource(pgc, addVob(d.streams, "a.vob", 128), cellPerVobu(128));
        d.addSource(pgc, addVob(d.streams, "b.vob", 128), cellPerVobu(128));
        EXPECT_THROW(numberCells(d.streams), FatalError);
        EXPECT_EQ(log.count("ERR:  PGC 2 has too many programs (256, 255 allowed)\n"), 1);
    }
    {
        // Plain cells make no programs but still count against the PGC's 255 cells.
        LogCapture log;
        Domain d;
        Pgc& pgc = d.addPgc();
        auto plain = cellPerVobu(128);
        // Leaves 128 programs from the first source, within the limit, against 128 + 128 = 256
        // cells, so the cell limit is the one that trips.
        for (auto& cell : plain) cell.chapterKind = kPlainCell;
        d.addSource(pgc, addVob(d.streams, "a.vob", 128), cellPerVobu(128));
        d.addSource(pgc, addVob(d.streams, "b.vob", 128), plain);
        EXPECT_THROW(numberCells(d.streams), FatalError);
        EXPECT_EQ(log.count("ERR:  PGC 1 has too many cells (256, 255 allowed)\n"), 1);
    }
    {
        LogCapture log;
        Domain d;
        Pgc& pgc = d.addPgc();
        // With all 256 cells in one VOB the limit of the VOB itself is exceeded, and the message
        // names the file instead of the PGC.
        d.addSource(pgc, addVob(d.streams, "v.vob", 256), cellPerVobu(256));
        EXPECT_THROW(numberCells(d.streams), FatalError);
        EXPECT_EQ(log.count("ERR:  VOB v.vob has too many cells (256, 255 allowed)\n"), 1);
    }
}

TEST(CellNumbering, OpenGopWarnsUnlessTheCellContinuesThePreviousOne) {
    LogCapture log;
    Domain d;
    VobDescription& vob = addVob(d.streams, "v.vob", 4);
    // Makes the GOP at 90,000 ticks an open one. The first PGC arrives there straight from its
    // preceding cell and stays silent; the second starts there, without the pictures before it,
    // and gets the warning.
    vob.vobus[2].leadingFields = 2;
    Pgc& first = d.addPgc();
    d.addSource(first, vob, {{.startTime = 0, .endTime = 90000}, {.startTime = 90000}});
    Pgc& second = d.addPgc();
    d.addSource(second, vob, {{.startTime = 90000}});
    numberCells(d.streams);
    EXPECT_EQ(log.count("WARN: GOP is not closed"), 1);
    EXPECT_EQ(log.count("WARN: GOP is not closed on cell 1 of source v.vob of pgc 2\n"), 1);
}

TEST(CellNumbering, TheFirstVobuOfASongBecomesACellOfItsOwn) {
    // The first VOBU lasts 0.6 s (54,000 ticks), the others 0.5 s: the boundary comes from the
    // scan, whatever the multiplexer made.
    struct Case {
        int vobus;
        int firstVobuCommand;
        int audioChannel;  // where the VOB's audio packets are
        // A split needs a second VOBU and a command other than 0, so the third and fourth cases
        // keep one cell. The audio channel makes no difference to the count.
        int cells;         // DVD cells of the VOB afterwards
    } cases[] = {{4, 2, 0, 2}, {4, 2, 16, 2}, {1, 2, 0, 1}, {4, 0, 0, 1}, {4, 2, 8, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.vobus << " VOBUs, command " << c.firstVobuCommand
                                        << ", channel " << c.audioChannel);
        Domain d;
        VobDescription& vob = addVob(d.streams, "song.vob", c.vobus);
        vob.channels[c.audioChannel].push_back({0, 2880, 0});
        // VOBU 1 now starts at 54,000 and VOBU 2 at 99,000.
        for (int i = 1; i < c.vobus; ++i) vob.vobus[i].startTime += 9000;
        Pgc& pgc = d.addPgc();
        Source& song = d.addSource(pgc, vob, {{.startTime = 0, .endTime = -1, .command = 3}});
        song.firstVobuCommand = c.firstVobuCommand;
        // Must run before numberCells, which numbers the source cells as it finds them, including
        // the one added here.
        splitFirstVobus(d.streams);
        numberCells(d.streams);
        EXPECT_EQ(vob.cellCount, c.cells);
        EXPECT_EQ(pgc.programCount, 1);
        EXPECT_EQ(pgc.cellCount, c.cells);
        // Asserted rather than expected, because the lines below index into the cells.
        ASSERT_EQ(song.cells.size(), size_t(c.cells));
        EXPECT_EQ(song.cells.front().chapterKind, kChapterCell);
        // The song's own command stays with its last cell, so after a split it still belongs to
        // the end of the song; the first cell carries firstVobuCommand instead.
        EXPECT_EQ(song.cells.back().command, 3);
        if (c.cells == 2) {
            EXPECT_EQ(song.cells[0].command, c.firstVobuCommand);
            EXPECT_EQ(song.cells[1].chapterKind, kPlainCell);
            EXPECT_EQ(vob.vobus[0].cellId & 255, 1);
            for (int i = 1; i < c.vobus; ++i) EXPECT_EQ(vob.vobus[i].cellId & 255, 2) << i;
        }
    }
}
