// SPDX-License-Identifier: GPL-3.0-or-later
#include "author/ifo_tables.h"

#include <gtest/gtest.h>

#include "support/log_capture.h"

using namespace tavrel::author;
using namespace tavrel::testing;

namespace {

using Bytes = std::vector<std::uint8_t>;

// The range must lie inside the bytes already written, because the iterators are advanced without
// a bounds check.
Bytes slice(const ByteWriter& w, std::size_t at, std::size_t count) {
    return Bytes(w.bytes().begin() + at, w.bytes().begin() + at + count);
}

// A numbered VOB: cells[i] VOBUs of half a second in DVD cell i + 1, 10 sectors each.
std::unique_ptr<VobDescription> numberedVob(int vobId, std::vector<int> cells, int firstSector) {
    auto vob = std::make_unique<VobDescription>();
    vob->vobId = vobId;
    vob->cellCount = static_cast<int>(cells.size());
    // The index runs on across cells and is not reset for a new one, so sectors and times stay
    // continuous. With cells {2, 1, 1} and first sector 0, the VOBUs start at sectors 0, 10, 20
    // and 30, and firstVobuInCell reads 0, 0, 2, 3.
    int index = 0;
    for (std::size_t c = 0; c < cells.size(); ++c) {
        const int first = index;
        for (int k = 0; k < cells[c]; ++k, ++index) {
            VobuRecord& v = vob->vobus.emplace_back();
            v.sector = firstSector + 10 * index;
            v.lastSector = v.sector + 9;
            v.startTime = 45000 * index;
            v.endTime = 45000 * (index + 1);
            // The VOB number goes above the low byte and the 1-based cell number into it, so cell
            // 2 of VOB 1 is 258.
            v.cellId = vobId * 256 + static_cast<int>(c) + 1;
            v.firstVobuInCell = first;
        }
    }
    return vob;
}

}  // namespace

TEST(IfoTables, BcdTimes) {
    struct Case {
        std::int64_t ticks;
        int rate;
        std::uint32_t bcd;
    };
    // The low byte packs BCD frames into six bits under a two-bit rate code, 0xC0 for rate 4 and
    // 0x40 for rate 3. For 5400000 ticks, adding 1502 gives 5401502, which is 59 times 90090 with
    // 86192 left over. That is 28 whole frames, so the byte is 0x28 | 0xC0 = 0xE8.
    const Case cases[] = {
        // t' = t + 90090 / 60 + 1; frames = (t' mod T) * 30 / T.
        {0, 4, 0x000000C0},
        {5400000, 4, 0x000059E8},               // 59 s and 28.7 frames of NTSC
        {3600 * 90000 + 45000, 3, 0x01000053},  // one hour and 13 PAL frames
        {90000 * 61, 3, 0x00010140},            // 1:01 exactly
        {-5, 3, 0x00000040},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ticks);
        EXPECT_EQ(bcdTime(c.ticks, c.rate), c.bcd);
    }
}

TEST(IfoTables, PgcWithOneProgramOfThreeCells) {
    LogCapture log;
    StreamDescription streams;
    streams.video.frameRate.index = 3;
    streams.vobs.push_back(numberedVob(1, {2, 1, 1}, 0));
    AudioAttributes track;
    track.format.index = kAudioPcm;
    // Stream numbers are 1-based here, while the PGC stores them from 0.
    track.streamNumber = 1;
    streams.audio.push_back(track);
    streams.subpictures.push_back({{}, {}, 1});
    Pgc pgc;
    auto source = std::make_unique<Source>();
    // The source holds a plain pointer into streams.vobs, so streams has to outlive the PGC's use.
    source->vob = streams.vobs[0].get();
    // The cell range is half open: from 1 up to but not including 4 takes in the three cells. They
    // share one chapter start, which is why one program is expected below.
    source->cells.push_back({.startTime = 0,
                             .endTime = -1,
                             .chapterKind = 1,
                             .stillTime = 5,
                             .firstCell = 1,
                             .lastCellPlusOne = 4});
    pgc.sources.push_back(std::move(source));
    pgc.postCommands.push_back({1, 2, 3, 4, 5, 6, 7, 8});
    pgc.colourMap = std::make_shared<ColourMap>();
    // Filling the map with the unset marker first lets the test tell an entry without a colour
    // from one that was given.
    pgc.colourMap->fill(kUnsetColour);
    (*pgc.colourMap)[9] = 0x525252;
    const ByteWriter w = buildPgc(pgc, streams);

    EXPECT_EQ(w.bytes()[2], 1);                              // programs
    EXPECT_EQ(w.bytes()[3], 3);                              // cells
    // The sum of the cells' times as their entries give them: 1.0 s is 25 frames, each 0.5 s
    // (12.5 frames) 13, so 2.0 s of PAL reads "00:00:02.01".
    EXPECT_EQ(readBe32(w.bytes().data() + 4), 0x00000241u);
    // A stream that is present has 0x80 set, with its 0-based number in the low bits.
    EXPECT_EQ(slice(w, 0x0C, 4), (Bytes{0x80, 0x00, 0, 0}));
    EXPECT_EQ(slice(w, 0x1C, 8), (Bytes{0x80, 0, 0, 0, 0, 0, 0, 0}));
    // An unset colour is written as video black, luma 0x10 with both chroma values at the neutral
    // 0x80. Entries are four bytes long, so entry 9 is found 36 bytes further on.
    EXPECT_EQ(slice(w, 0xA4, 4), (Bytes{0x00, 0x10, 0x80, 0x80}));
    EXPECT_EQ(slice(w, 0xA4 + 36, 4), (Bytes{0x00, 0x52, 0x52, 0x52}));
    // Commands at 0xEC: no pre, one post, end byte 15; program map at 0xFC: 01 and a pad byte.
    EXPECT_EQ(slice(w, 0xE4, 8), (Bytes{0x00, 0xEC, 0x00, 0xFC, 0x00, 0xFE, 0x01, 0x46}));
    EXPECT_EQ(slice(w, 0xEC, 8), (Bytes{0, 0, 0, 1, 0, 0, 0, 15}));
    EXPECT_EQ(slice(w, 0xF4, 8), (Bytes{1, 2, 3, 4, 5, 6, 7, 8}));
    EXPECT_EQ(slice(w, 0xFC, 2), (Bytes{0x01, 0x00}));
    // Cell 1: not a successor, not seamless; 2 and 3 follow it seamlessly; the still time goes
    // on the last cell.
    const std::size_t cells = 0xFE;
    // An entry is 24 bytes. Bytes 4 to 7 hold the playing time, here one second of PAL, bytes 8 to
    // 11 the first sector, bytes 16 to 19 the start of the last VOBU and bytes 20 to 23 the last
    // sector. Cell 1 has VOBUs at 0 to 9 and 10 to 19, which gives 0, 10 and 19.
    EXPECT_EQ(slice(w, cells, 24), (Bytes{0x02, 0, 0, 0, 0x00, 0x00, 0x01, 0x40, 0, 0, 0, 0,
                                          0,    0, 0, 0, 0,    0,    0,    10,   0, 0, 0, 19}));
    EXPECT_EQ(w.bytes()[cells + 24], 0x08);
    EXPECT_EQ(slice(w, cells + 24 + 8, 4), (Bytes{0, 0, 0, 20}));
    EXPECT_EQ(w.bytes()[cells + 48], 0x08);
    EXPECT_EQ(w.bytes()[cells + 48 + 2], 5);
    EXPECT_EQ(w.bytes()[cells + 2], 0);
    // The position table follows the three cell entries, at 0xFE + 3 * 24 = 0x146. It has four
    // bytes per cell, the VOB number and then the cell number.
    EXPECT_EQ(slice(w, 0x146, 12), (Bytes{0, 1, 0, 1, 0, 1, 0, 2, 0, 1, 0, 3}));
    EXPECT_EQ(w.size(), 0x146u + 12);
}

TEST(IfoTables, SeamlessFlagNeedsMatchingAudioGaps) {
    struct Case {
        const char* name;
        std::int64_t secondAudioStart;
        bool secondHasAudio;
        bool firstHasAudio;
        std::uint8_t flags;
        const char* warning;
    };
    // Both 0x02 and 0x0A carry the discontinuity bit 0x02, since the second VOB's clock starts
    // again at zero. What the cases decide is the seamless bit 0x08.
    const Case cases[] = {
        {"same gap", 0, true, true, 0x0A, nullptr},
        {"other gap", 300, true, true, 0x02, nullptr},
        {"no audio after", 0, false, true, 0x0A, nullptr},
        {"audio starts", 0, true, false, 0x02,
         "WARN: Transition from non-audio to audio VOB; assumjing discontinuity.\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new capture per case empties the shared text, so the count below sees this case's
        // lines and not those of an earlier one.
        LogCapture log;
        StreamDescription streams;
        streams.vobs.push_back(numberedVob(1, {2}, 0));
        // The first VOB takes up sectors 0 to 19, so the second one starts at 20.
        streams.vobs.push_back(numberedVob(2, {2}, 20));
        AudioAttributes track;
        track.format.index = kAudioAc3;
        track.streamNumber = 1;
        streams.audio.push_back(track);
        // The first VOB's audio ends with its last VOBU (gap 0); the second's starts at
        // secondAudioStart after its first VOBU.
        if (c.firstHasAudio) streams.vobs[0]->channels[0].push_back({0, 90000, 1});
        if (c.secondHasAudio)
            streams.vobs[1]->channels[0].push_back({c.secondAudioStart, 90000, 21});
        Pgc pgc;
        for (int v = 0; v < 2; ++v) {
            auto source = std::make_unique<Source>();
            source->vob = streams.vobs[v].get();
            source->cells.push_back({.firstCell = 1, .lastCellPlusOne = 2});
            pgc.sources.push_back(std::move(source));
        }
        const ByteWriter w = buildPgc(pgc, streams);
        // The offset of the cell table is read from the PGC header, as it depends on the sizes of
        // the command table and program map in front of it.
        const std::size_t cells = readBe16(w.bytes().data() + 0xE8);
        EXPECT_EQ(w.bytes()[cells], 0x02);
        EXPECT_EQ(w.bytes()[cells + 24], c.flags);
        if (c.warning) {
            EXPECT_EQ(log.count(c.warning), 1);
        }
    }
}

TEST(IfoTables, SubpictureControlNamesTheLetterboxStream) {
    StreamDescription streams;
    SubpictureAttributes wide;
    wide.streamId = 1;
    wide.letterboxId = 2;
    SubpictureAttributes plain;
    plain.streamId = 3;
    streams.subpictures = {wide, plain};
    // An empty PGC is enough, because the subpicture control words are derived from the stream
    // list. Letterbox id 2 becomes 1 in the third byte, while a stream without a letterbox id of
    // its own repeats its number, 3 - 1 = 2, in all four positions.
    const ByteWriter w = buildPgc(Pgc(), streams);
    // 4:3, wide, letterbox and pan-scan stream numbers, 0-based.
    EXPECT_EQ(slice(w, 0x1C, 8), (Bytes{0x80, 0, 1, 0, 0x82, 2, 2, 2}));
}

TEST(IfoTables, AttributeBlock) {
    StreamDescription streams;
    VideoAttributes& v = streams.video;
    v.mpegFormat.index = kMpeg2;
    v.tvFormat.index = kPal;
    v.aspectRatio.index = kAspect4x3;
    v.disallow.index = kNoBoth;
    v.resolution.index = kRes352Half;
    AudioAttributes pcm;
    pcm.format.index = kAudioPcm;
    pcm.quantization.index = kQuant16;
    pcm.samplingRate.index = kRate48k;
    pcm.channels.index = 2;
    AudioAttributes ac3;
    ac3.format.index = kAudioAc3;
    ac3.quantization.index = kQuantDrc;
    ac3.samplingRate.index = kRate48k;
    ac3.channels.index = 6;
    ac3.surround.index = 1;
    ac3.languageMode.index = kLanguage;
    ac3.language = "de";
    streams.audio = {pcm, ac3};
    streams.subpictures.push_back({{}, {}, 1});
    streams.subpictures.push_back({{kLanguage, 0}, "en", 2});
    ByteWriter w;
    // A start other than zero shows that the offsets inside the block are taken relative to the
    // given position.
    writeAttributeBlock(w, 0x10, streams);
    // 0x53 is 01 01 00 11 in bits: MPEG-2, PAL, 4:3 and both automatic display modes refused. The
    // resolution code 3 sits two bits up in the next byte, giving 0x0C, and the last two bytes
    // count the audio streams.
    EXPECT_EQ(slice(w, 0x10, 4), (Bytes{0x53, 0x0C, 0, 2}));
    EXPECT_EQ(slice(w, 0x14, 8), (Bytes{0x80, 0x01, 0, 0, 0, 0, 0, 0}));
    // In 0xC5 the top two bits are the quantization code 3 and the low three bits the channel
    // count less one, so six channels give 5. The language type contributes 0x04 to the first
    // byte, and surround shows both as 0x02 there and as 0x08 in the last byte.
    EXPECT_EQ(slice(w, 0x1C, 8), (Bytes{0x06, 0xC5, 'd', 'e', 0, 0, 0, 0x08}));
    EXPECT_EQ(w.bytes()[0x10 + 0x55], 2);
    // Subpicture entries are six bytes each. The first stream has no language and stays zero, but
    // it still takes its slot, so "en" is found in the second.
    EXPECT_EQ(slice(w, 0x10 + 0x56, 12), (Bytes{0, 0, 0, 0, 0, 0, 0x01, 0, 'e', 'n', 0, 0}));
}

TEST(IfoTables, AddressTablesAndMenuUnits) {
    StreamDescription streams;
    streams.vobs.push_back(numberedVob(1, {2, 1}, 0));
    streams.vobs.push_back(numberedVob(2, {1}, 30));
    const ByteWriter cells = buildCellAddressTable(streams);
    // The leading count is 3, the number of cells, although there are only two VOBs. A 12-byte
    // entry holds the VOB number, cell number, first sector and last sector.
    EXPECT_EQ(cells.bytes(), (Bytes{0, 3,  0, 0, 0,  0, 0, 8 + 36 - 1, 0, 1,  1, 0, 0,  0, 0,
                                    0, 0,  0, 0, 19, 0, 1, 2,          0, 0,  0, 0, 20, 0, 0,
                                    0, 29, 0, 2, 1,  0, 0, 0,          0, 30, 0, 0, 0,  39}));
    const ByteWriter vobus = buildVobuAddressMap(streams);
    // The first word is the table's last byte, 4 + 4 * 4 - 1 = 19, followed by the first sector of
    // each VOBU across both VOBs.
    EXPECT_EQ(vobus.bytes(),
              (Bytes{0, 0, 0, 19, 0, 0, 0, 0, 0, 0, 0, 10, 0, 0, 0, 20, 0, 0, 0, 30}));

    MenuGroup menus;
    auto group = std::make_unique<PgcGroup>(DomainKind::TitlesetMenus);
    // The reference is to the Pgc itself and not to the vector's slot, so the next emplace_back
    // cannot invalidate it.
    Pgc& plain = *group->pgcs.emplace_back(std::make_unique<Pgc>());
    Pgc& root = *group->pgcs.emplace_back(std::make_unique<Pgc>());
    root.entries = 1u << kEntryRoot | 1u << kEntryPtt;
    (void)plain;
    addLanguage(menus, "en", std::move(group));
    const ByteWriter ut = buildPgciUt(menus);
    // The language entry points at its PGC table at byte 16, just after the 8-byte header and this
    // one 8-byte entry.
    EXPECT_EQ(slice(ut, 0, 16),
              (Bytes{0, 1, 0, 0, 0, 0, 0x02, 0x0F, 'e', 'n', 0, 0x80, 0, 0, 0, 16}));
    // End bytes: 16 + 512 - 1 and, for the language's table, 8 + 16 + 2 * 0xF4 - 1 (two PGCs
    // without sources or commands).
    EXPECT_EQ(slice(ut, 16, 24), (Bytes{0, 2, 0, 0,  0,    0, 0x01, 0xFF, 0, 0, 0, 0,
                                        0, 0, 0, 24, 0x83, 0, 0,    0,    0, 0, 1, 12}));
    EXPECT_EQ(ut.size(), 16u + 24 + 2 * 0xF4);
}
