// SPDX-License-Identifier: GPL-3.0-or-later
#include "author/nav_pack.h"

#include <dvdread/nav_read.h>
#include <dvdread/nav_types.h>
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace tavrel::author {
namespace {

NavPackValues sampleValues() {
    NavPackValues v;
    // The pattern repeats every 16 bytes, so byte 37, the last before the first packet, is 0xA0 +
    // 5.
    for (int i = 0; i < kNavHeaderSize; ++i) v.header[i] = static_cast<uint8_t>(0xA0 + i % 16);
    v.sector = 0x12345;
    // Start, end and sequence end are all different, as are most later values, so a field written
    // to its neighbour's place is noticed.
    v.vobuStart = 90000;
    v.vobuEnd = 135045;
    v.sequenceEnd = 135000;
    v.cellElapsed = 0x000102C5;  // 00:01:02, frame 5 at 30 fps
    v.highlight = true;
    v.highlightStart = 90000;
    const uint8_t colours[8] = {0xBA, 0x98, 0xFF, 0xF0, 0xFE, 0xDC, 0xFF, 0xF0};
    std::memcpy(v.colourTable.data(), colours, 8);
    NavButtonEntry first;
    first.x1 = 100;
    first.y1 = 200;
    first.x2 = 300;
    first.y2 = 263;
    first.command = {0x20, 0x06, 0, 0, 0, 0, 0, 3};
    NavButtonEntry second = first;
    second.x1 = 719;
    // 719 and 575 are the last column and line of a PAL picture, so the fields are tried near the
    // top of their range.
    second.x2 = 719;
    second.y1 = 575;
    second.y2 = 575;
    NavButtonEntry third;
    third.autoAction = true;
    third.x1 = 10;
    third.command = {0x30, 0x03, 0, 0, 0, 2, 0, 0};
    v.buttons = {first, second, third};
    // The links depend on the number of buttons, so the list must be complete before they are
    // made.
    linkButtonsInRing(v.buttons);
    v.scr = 0x01020304;
    v.lastSectorOffset = 40;
    v.referenceOffsets = {3, 9, 12};
    v.vobId = 2;
    v.cellNumber = 5;
    v.vobStart = 0;
    v.vobEnd = 5400000;
    v.nextVideo = 0x80000010;
    // Forward and backward steps use separate number ranges, which shows up a swapped table or a
    // reversed order.
    for (int k = 0; k < kSearchSteps; ++k) v.forward[k] = 1000 + k;
    v.next = 0x80000011;
    v.previous = kNoVobu;
    for (int k = 0; k < kSearchSteps; ++k) v.backward[k] = 2000 + k;
    v.previousVideo = kNoVideoVobu;
    v.audioSync = {0x0004, 0x8002};
    v.subpictureSync = {kNoSubpictureSync};
    return v;
}

uint32_t be32(const uint8_t* p) {
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}

TEST(NavPack, PlacesPacketHeadersAndFieldsAtTheirOffsets) {
    // The buffer starts out as 0xEE, so the zero checks further down prove that the writer clears
    // the bytes it does not fill.
    std::vector<uint8_t> pack(base::kSectorBytes, 0xEE);
    writeNavPack(sampleValues(), pack.data());
    EXPECT_EQ(pack[0], 0xA0);
    EXPECT_EQ(pack[37], 0xA5);
    // The lengths tile the sector. The first packet starts at 38 and has 6 header bytes and 0x3D4
    // = 980 more, ending at 1024 where the second begins. That one has 6 + 0x3FA = 1024 bytes and
    // ends at 2048. The seventh byte is the substream number, so the fields start at 45 and 1031.
    const uint8_t pci[] = {0x00, 0x00, 0x01, 0xBF, 0x03, 0xD4, 0x00};
    const uint8_t dsi[] = {0x00, 0x00, 0x01, 0xBF, 0x03, 0xFA, 0x01};
    EXPECT_EQ(std::memcmp(pack.data() + 38, pci, 7), 0);
    EXPECT_EQ(std::memcmp(pack.data() + 1024, dsi, 7), 0);
    struct Field {
        int offset;
        uint32_t value;
    };
    // The two words of all ones at 147 and 151 leave the end of the highlight and of button
    // selection without a limit. The 19 forward steps run from 1269 to 1341, four bytes apart, and
    // the backward ones from 1353 to 1425.
    const Field fields[] = {
        {45, 0x12345},     {57, 90000},        {61, 135045},       {65, 135000},
        {69, 0x000102C5},  {143, 90000},       {147, 0xFFFFFFFF},  {151, 0xFFFFFFFF},
        {163, 0xBA98FFF0}, {1031, 0x01020304}, {1035, 0x12345},    {1039, 40},
        {1043, 3},         {1047, 9},          {1051, 12},         {1059, 0x000102C5},
        {1075, 0},         {1079, 5400000},    {1265, 0x80000010}, {1269, 1000},
        {1341, 1018},      {1345, 0x80000011}, {1349, 0x3FFFFFFF}, {1353, 2000},
        {1425, 2018},      {1429, 0xBFFFFFFF}, {1449, 0x7FFFFFFF},
    };
    for (const Field& f : fields) {
        SCOPED_TRACE(f.offset);
        EXPECT_EQ(be32(pack.data() + f.offset), f.value);
    }
    EXPECT_EQ(pack[141], 0x00);
    EXPECT_EQ(pack[142], 0x01);
    EXPECT_EQ(pack[155], 0x10);
    EXPECT_EQ(pack[156], 0x00);
    EXPECT_EQ(pack[158], 3);
    EXPECT_EQ(pack[159], 3);
    // No forced select: libdvdnav would apply the value of the page before at a cell change.
    EXPECT_EQ(pack[161], 0x00);
    EXPECT_EQ(pack[1055], 0x00);
    EXPECT_EQ(pack[1056], 0x02);
    EXPECT_EQ(pack[1058], 5);
    // Audio entries take two bytes each from 1433 and subpicture entries four from 1449, so 1437
    // and 1453 below are the first unused slots.
    EXPECT_EQ(pack[1433], 0x00);
    EXPECT_EQ(pack[1434], 0x04);
    EXPECT_EQ(pack[1435], 0x80);
    EXPECT_EQ(pack[1436], 0x02);
    // Unused slots and the space between the packets stay zero.
    EXPECT_EQ(be32(pack.data() + 1437), 0u);
    EXPECT_EQ(be32(pack.data() + 1453), 0u);
    EXPECT_EQ(pack[2047], 0);
    EXPECT_EQ(pack[1000], 0);
}

TEST(NavPack, ButtonEntriesMatchWorkedOutBytes) {
    std::vector<uint8_t> pack(base::kSectorBytes);
    // The 10-bit positions are packed across bytes. For x1 = 0x064 the upper six bits are 6, which
    // with colour group 1 above them gives 0x46. The remaining 4 shares the next byte with the top
    // of x2 = 0x12C, giving 0x41, and 0x2C follows.
    writeNavPack(sampleValues(), pack.data());
    // x1 = 100 (0x064), x2 = 300 (0x12C), y1 = 200 (0x0C8), y2 = 263 (0x107), colour group 1,
    // neighbours in a ring of three: up/left 3, down/right 2.
    const uint8_t first[18] = {0x46, 0x41, 0x2C, 0x0C, 0x81, 0x07, 3, 2, 3,
                               2,    0x20, 0x06, 0,    0,    0,    0, 0, 3};
    EXPECT_EQ(std::memcmp(pack.data() + 187, first, 18), 0);
    // x = 719 (0x2CF), y = 575 (0x23F): up/left 1, down/right 3.
    const uint8_t second[10] = {0x6C, 0xF2, 0xCF, 0x23, 0xF2, 0x3F, 1, 3, 1, 3};
    // Button entries are 18 bytes apart, so the second is at 187 + 18 and the third at 187 + 36.
    EXPECT_EQ(std::memcmp(pack.data() + 205, second, 10), 0);
    // Auto action: mode bits only, no position, no neighbours.
    const uint8_t third[18] = {0, 0, 0, 0x40, 0, 0, 0, 0, 0, 0, 0x30, 0x03, 0, 0, 0, 2, 0, 0};
    // The third button was given x1 = 10 and ring neighbours in the sample, and the writer has to
    // drop both.
    EXPECT_EQ(std::memcmp(pack.data() + 223, third, 18), 0);
    EXPECT_EQ(pack[241], 0);
}

TEST(NavPack, LibdvdreadParsesWhatWasWritten) {
    NavPackValues values = sampleValues();
    std::vector<uint8_t> pack(base::kSectorBytes);
    writeNavPack(values, pack.data());
    pci_t pci;
    dsi_t dsi;
    // The parsers expect the data after the packet header and substream byte, 7 bytes past 38 and
    // 1024.
    navRead_PCI(&pci, pack.data() + 45);
    navRead_DSI(&dsi, pack.data() + 1031);
    EXPECT_EQ(pci.pci_gi.nv_pck_lbn, 0x12345u);
    EXPECT_EQ(pci.pci_gi.vobu_s_ptm, 90000u);
    EXPECT_EQ(pci.pci_gi.vobu_e_ptm, 135045u);
    EXPECT_EQ(pci.pci_gi.e_eltm.minute, 0x01);
    EXPECT_EQ(pci.pci_gi.e_eltm.second, 0x02);
    EXPECT_EQ(pci.pci_gi.e_eltm.frame_u, 0xC5);
    EXPECT_EQ(pci.hli.hl_gi.hli_ss, 1);
    EXPECT_EQ(pci.hli.hl_gi.btn_ns, 3);
    EXPECT_EQ(pci.hli.hl_gi.nsl_btn_ns, 3);
    EXPECT_EQ(pci.hli.hl_gi.btngr_ns, 1);
    EXPECT_EQ(pci.hli.btn_colit.btn_coli[0][0], 0xBA98FFF0u);
    EXPECT_EQ(pci.hli.btn_colit.btn_coli[0][1], 0xFEDCFFF0u);
    const btni_t& b = pci.hli.btnit[0];
    EXPECT_EQ(b.btn_coln, 1u);
    EXPECT_EQ(b.x_start, 100u);
    EXPECT_EQ(b.x_end, 300u);
    EXPECT_EQ(b.y_start, 200u);
    EXPECT_EQ(b.y_end, 263u);
    EXPECT_EQ(b.up, 3u);
    EXPECT_EQ(b.down, 2u);
    EXPECT_EQ(pci.hli.btnit[2].auto_action_mode, 1u);
    EXPECT_EQ(dsi.dsi_gi.nv_pck_scr, 0x01020304u);
    EXPECT_EQ(dsi.dsi_gi.vobu_ea, 40u);
    EXPECT_EQ(dsi.dsi_gi.vobu_3rdref_ea, 12u);
    EXPECT_EQ(dsi.dsi_gi.vobu_vob_idn, 2);
    EXPECT_EQ(dsi.dsi_gi.vobu_c_idn, 5);
    EXPECT_EQ(dsi.sml_pbi.vob_v_e_e_ptm, 5400000u);
    EXPECT_EQ(dsi.vobu_sri.next_video, 0x80000010u);
    EXPECT_EQ(dsi.vobu_sri.fwda[0], 1000u);   // 120 s
    EXPECT_EQ(dsi.vobu_sri.fwda[18], 1018u);  // 0.5 s
    EXPECT_EQ(dsi.vobu_sri.next_vobu, 0x80000011u);
    EXPECT_EQ(dsi.vobu_sri.prev_vobu, 0x3FFFFFFFu);
    EXPECT_EQ(dsi.vobu_sri.bwda[0], 2000u);  // 0.5 s
    EXPECT_EQ(dsi.vobu_sri.prev_video, 0xBFFFFFFFu);
    EXPECT_EQ(dsi.synci.a_synca[1], 0x8002);
    EXPECT_EQ(dsi.synci.sp_synca[0], 0x7FFFFFFFu);
}

TEST(NavPack, WidePictureButtonsGetALetterboxGroup) {
    NavPackValues values = sampleValues();
    values.buttons.resize(2);
    values.buttons[1].y1 = 0;
    values.buttons[1].y2 = 479;
    // The height sets the size of the bars: an eighth of 480 lines is 60.
    values.letterboxHeight = 480;
    std::vector<uint8_t> pack(base::kSectorBytes);
    writeNavPack(values, pack.data());
    pci_t pci;
    navRead_PCI(&pci, pack.data() + 45);
    const hl_gi_t& info = pci.hli.hl_gi;
    EXPECT_EQ(info.btngr_ns, 2);
    EXPECT_EQ(info.btngr1_dsp_ty, 1);  // wide
    EXPECT_EQ(info.btngr2_dsp_ty, 2);  // letterbox
    EXPECT_EQ(info.btn_ns, 2);
    EXPECT_EQ(pci.hli.btnit[0].y_start, 200u);
    // Letterboxed, line L shows wide line (L - 60) * 4 / 3: lines 210 .. 257 show 200 .. 263,
    // and the whole frame lands on 60 .. 419.
    const btni_t& first = pci.hli.btnit[18];
    EXPECT_EQ(first.x_start, 100u);
    EXPECT_EQ(first.x_end, 300u);
    EXPECT_EQ(first.y_start, 210u);
    EXPECT_EQ(first.y_end, 257u);
    // Neighbours and command must match the first group, so that a button acts the same in either
    // display mode.
    EXPECT_EQ(first.up, pci.hli.btnit[0].up);
    EXPECT_EQ(first.down, pci.hli.btnit[0].down);
    EXPECT_EQ(std::memcmp(first.cmd.bytes, pci.hli.btnit[0].cmd.bytes, 8), 0);
    EXPECT_EQ(pci.hli.btnit[19].y_start, 60u);
    EXPECT_EQ(pci.hli.btnit[19].y_end, 419u);

    // With two groups sharing the slots, 20 buttons do not fit and the last two are left out.
    values.buttons.resize(20, values.buttons[0]);
    writeNavPack(values, pack.data());
    navRead_PCI(&pci, pack.data() + 45);
    EXPECT_EQ(pci.hli.hl_gi.btn_ns, 18);  // a group holds 18
}

TEST(NavPack, NoHighlightLeavesTheHighlightAreaZero) {
    NavPackValues values = sampleValues();
    values.highlight = false;
    std::vector<uint8_t> pack(base::kSectorBytes, 0xEE);
    writeNavPack(values, pack.data());
    // The highlight area is 22 bytes of general data, 24 of colours and 36 * 18 of buttons, 694 in
    // all from byte 141 to 834.
    for (int i = 141; i < 835; ++i) {
        SCOPED_TRACE(i);
        // The ASSERT stops at the first wrong byte and so avoids a failure for every one after it.
        ASSERT_EQ(pack[i], 0);
    }
}

TEST(NavPack, RingOfNeighboursWraps) {
    // A single button is its own neighbour in every direction, as both the first and the last of
    // its ring.
    const int counts[] = {1, 2, 8};
    for (int n : counts) {
        SCOPED_TRACE(n);
        std::vector<NavButtonEntry> buttons(n);
        linkButtonsInRing(buttons);
        EXPECT_EQ(buttons.front().up, n);
        EXPECT_EQ(buttons.front().left, n);
        EXPECT_EQ(buttons.back().down, 1);
        EXPECT_EQ(buttons.back().right, 1);
        // With two buttons the second is also the last and its down link wraps to 1, so a link to
        // 3 needs a longer ring.
        if (n > 2) {
            EXPECT_EQ(buttons[1].up, 1);
            EXPECT_EQ(buttons[1].down, 3);
        }
    }
}

}  // namespace
}  // namespace tavrel::author
