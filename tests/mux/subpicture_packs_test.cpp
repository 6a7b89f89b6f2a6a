// SPDX-License-Identifier: GPL-3.0-or-later
#include "mux/subpicture_packs.h"

#include <gtest/gtest.h>

#include <string>

#include "base/disc_layout.h"
#include "mux_fixtures.h"
#include "support/log_capture.h"
#include "support/temp_folder.h"

using namespace tavrel::mux;
using namespace tavrel::mux::testing;
using tavrel::testing::LogCapture;
using tavrel::testing::TempFolder;
using tavrel::testing::writeFile;

namespace {

using Bytes = std::vector<uint8_t>;

// Parses one 2048-byte pack by ISO/IEC 13818-1 and appends its sub-picture bytes to unit.
void checkPack(const Pack& pack, bool first, uint8_t substream, Bytes& unit) {
    // The packer must leave the 14 pack header bytes zero, so a packet can only start at offset
    // 14.
    EXPECT_EQ(Bytes(pack.begin(), pack.begin() + 14), Bytes(14, 0)) << "the header is left";
    const uint8_t* pes = pack.data() + 14;
    EXPECT_EQ(Bytes(pes, pes + 4), (Bytes{0x00, 0x00, 0x01, 0xBD}));
    // Big-endian, and counted from the byte after this field, so the packet ends at 14 + 6 +
    // pesLength within the pack.
    const int pesLength = pes[4] << 8 | pes[5];
    EXPECT_EQ(pes[6], 0x80);
    const int headerLength = pes[8];
    if (first) {
        EXPECT_EQ(pes[7], 0x81);
        // PTS 15,876 = 0x3E04 at 90 kHz, then the PES extension with only the P-STD buffer
        // flag (reserved bits clear) and 58 units of 1024 bytes.
        EXPECT_EQ(Bytes(pes + 9, pes + 17),
                  (Bytes{0x21, 0x00, 0x01, 0x7C, 0x09, 0x10, 0x60, 0x3A}));
        // A fatal check leaves only this helper; the caller goes on to its next pack.
        ASSERT_GE(headerLength, 8);
    } else {
        EXPECT_EQ(pes[7], 0x00);
    }
    // Five PTS bytes, one extension flag byte and two buffer size bytes; header bytes beyond these
    // must be stuffing.
    const int optional = first ? 8 : 0;
    for (int i = 9 + optional; i < 9 + headerLength; ++i)
        EXPECT_EQ(pes[i], 0xFF) << "stuffing byte " << i;
    // A gap of 1 to 7 bytes is closed by stuffing in the header, since the padding packet checked
    // below takes at least 8. A 2010-byte unit leaves 2016 - 2010 = 6 bytes, hence six stuffing
    // bytes; a 2008-byte unit leaves 8, hence a padding packet.
    EXPECT_LE(headerLength - optional, 7) << "more stuffing than a padding packet would need";
    EXPECT_EQ(pes[9 + headerLength], substream);
    const int pesEnd = 14 + 6 + pesLength;
    ASSERT_LE(pesEnd, int(tavrel::base::kSectorBytes));
    // The substream byte sits at 9 + headerLength and is not part of the unit, so the copy starts
    // one byte later.
    unit.insert(unit.end(), pes + 10 + headerLength, pack.data() + pesEnd);
    if (pesEnd < int(tavrel::base::kSectorBytes)) {
        const uint8_t* padding = pack.data() + pesEnd;
        ASSERT_GE(int(tavrel::base::kSectorBytes) - pesEnd, 8);
        EXPECT_EQ(Bytes(padding, padding + 4), (Bytes{0x00, 0x00, 0x01, 0xBE}));
        EXPECT_EQ((padding[4] << 8 | padding[5]), int(tavrel::base::kSectorBytes) - pesEnd - 6);
        for (const uint8_t* p = padding + 6; p < pack.data() + tavrel::base::kSectorBytes; ++p) ASSERT_EQ(*p, 0xFF);
    }
}

}  // namespace

TEST(SubpicturePacks, PacksCarryTheUnitPieceByPiece) {
    // The first pack carries up to 2048 - 14 - 9 - 8 - 1 = 2016 bytes, later ones 2024.
    struct Case {
        size_t unitSize;
        size_t packs;
    };
    // Sizes sit around the pack limits: 2016 just fits one pack, 2018 spills 2 bytes into a
    // second, and 4040 = 2016 + 2024 fills two. For 53218, 51202 bytes remain after the first
    // pack; 25 full packs take 50600 and the last 602 need a 27th.
    const Case cases[] = {
        {4, 1},    {980, 1},  {1100, 1}, {2008, 1},        {2010, 1},        {2014, 1},
        {2016, 1}, {2018, 2}, {4040, 2}, {2016 + 2020, 2}, {2016 + 2026, 3}, {53218, 27},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.unitSize);
        tavrel::mpeg::SubpictureUnit unit{0x21, 15876, Bytes(c.unitSize)};
        // The pattern repeats every 256 bytes, which divides neither 2016 nor 2024, so swapped or
        // repeated full pieces show up in the final comparison.
        for (size_t i = 0; i < c.unitSize; ++i) unit.bytes[i] = uint8_t(i * 7 + 3);
        const std::vector<Pack> packs = packSubpictureUnit(unit);
        // Must be fatal, because the loop below indexes packs by the expected count.
        ASSERT_EQ(packs.size(), c.packs);
        Bytes carried;
        for (size_t p = 0; p < c.packs; ++p) checkPack(packs[p], p == 0, 0x21, carried);
        EXPECT_EQ(carried, unit.bytes);
    }
}

TEST(SubpicturePacks, PacksEveryUnitUntilABadRecordOrTheLimit) {
    LogCapture capture;
    TempFolder folder;
    // 3,000 bytes take two packs, 16 one.
    const std::string wide = subpictureRecord(3000, 0x20) + subpictureRecord(3000, 0x21);
    std::string small;
    // One pack each makes 70, six over the limit of 64.
    for (int i = 0; i < 70; ++i) small += subpictureRecord(16);
    struct Case {
        const char* name;
        std::string bytes;
        size_t packs;
        const char* warning;  // nullptr: none
    } cases[] = {
        {"wide_page", wide, 4, nullptr},
        {"junk_after_a_unit", subpictureFile(3000) + std::string(100, '\x47'), 2,
         "record 2 is no sub-picture unit; the rest is left out"},
        {"cut_short", wide.substr(0, wide.size() - 1), 2,
         "the unit of record 2 has a wrong size; the rest is left out"},
        {"old_pack_file", std::string("\0\0\1\xBA", 4) + std::string(2044, '\0'), 0,
         "record 1 is no sub-picture unit"},
        {"over_the_limit", small, 64, "more than 64 packs; the rest are left out"},
    };
    // Packs of the units before a bad record are kept: cut_short loses the last byte of its second
    // record, yet the first still yields its two packs.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Without this, warnings from earlier cases would count towards this one.
        capture.clear();
        const std::string path = folder.file(c.name);
        writeFile(path, c.bytes);
        const std::vector<Pack> packs = loadSubpicturePacks(path);
        EXPECT_EQ(packs.size(), c.packs);
        if (c.warning)
            EXPECT_EQ(capture.count(c.warning), 1) << capture.log();
        else
            EXPECT_EQ(capture.log(), "");
    }
    capture.clear();
    // A file that can't be opened gives an empty result and one warning, not a failure the caller
    // must catch.
    EXPECT_TRUE(loadSubpicturePacks(folder.file("missing")).empty());
    EXPECT_EQ(capture.count("WARN: fail to open file"), 1);
}
