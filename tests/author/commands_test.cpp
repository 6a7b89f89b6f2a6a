// SPDX-License-Identifier: GPL-3.0-or-later
#include "author/commands.h"

#include <gtest/gtest.h>

#include <string>

namespace tavrel::author {
namespace {

// Compares the command builders with eight-byte patterns written out by hand, without authoring a
// disc. Each row holds a label, the command a builder returned and the bytes expected, and a loop
// compares the two under the row's label. One test covers the single builders, the other the
// choice of the command that runs when a disc starts.
struct CommandCase {
    const char* name;
    Command built;
    Command expected;
};

// Numbers wider than a byte are stored high byte first: PGC 300 is 0x01 0x2C, as 256 + 44. In the
// links a button sits in the upper six bits of byte 6, so button 2 gives 0x08 and button 63 gives
// 0xFC. A highlighted button is multiplied by 1,024, so 6 becomes 0x1800. Of the resume values
// tried, 1 is written to byte 4, while 0, 5 and 7 leave it zero.
TEST(Commands, BuildersWriteTheDvdBytePatterns) {
    // Worked out from the DVD-Video command encoding: group/opcode in bytes 0-1, operands after.
    const CommandCase cases[] = {
        {"LinkPGCN 1", linkPgcn(1), {0x20, 0x04, 0, 0, 0, 0, 0x00, 0x01}},
        {"LinkPGCN 300", linkPgcn(300), {0x20, 0x04, 0, 0, 0, 0, 0x01, 0x2C}},
        {"LinkPGCN 0x8123 keeps 15 bits", linkPgcn(0x8123), {0x20, 0x04, 0, 0, 0, 0, 0x01, 0x23}},
        {"LinkPGN 7", linkPgn(7), {0x20, 0x06, 0, 0, 0, 0, 0x00, 0x07}},
        {"LinkPGN 3 button 2", linkPgn(3, 2), {0x20, 0x06, 0, 0, 0, 0, 0x08, 0x03}},
        {"LinkCN 255", linkCn(255), {0x20, 0x07, 0, 0, 0, 0, 0x00, 0xFF}},
        {"LinkCN 4 button 63", linkCn(4, 63), {0x20, 0x07, 0, 0, 0, 0, 0xFC, 0x04}},
        {"JumpVTS_TT 2", jumpVtsTt(2), {0x30, 0x03, 0, 0, 0, 0x02, 0, 0}},
        {"JumpVTS_TT 99", jumpVtsTt(99), {0x30, 0x03, 0, 0, 0, 0x63, 0, 0}},
        {"JumpVTS_PTT 258 of 3", jumpVtsPtt(258, 3), {0x30, 0x05, 0x01, 0x02, 0, 0x03, 0, 0}},
        {"JumpVTS_PTT 1 of 1", jumpVtsPtt(1, 1), {0x30, 0x05, 0x00, 0x01, 0, 0x01, 0, 0}},
        {"CallSS VMGM PGC 2 resume 5", callSsVmgmPgc(2, 5), {0x30, 0x08, 0, 0x02, 0, 0xC0, 0, 0}},
        {"CallSS VMGM PGC 513 resume 1",
         callSsVmgmPgc(513, 1),
         {0x30, 0x08, 0x02, 0x01, 0x01, 0xC0, 0, 0}},
        {"CallSS root resume 0", callSsVtsmRoot(0), {0x30, 0x08, 0, 0, 0x00, 0x83, 0, 0}},
        {"CallSS root resume 1", callSsVtsmRoot(1), {0x30, 0x08, 0, 0, 0x01, 0x83, 0, 0}},
        {"CallSS root resume 7", callSsVtsmRoot(7), {0x30, 0x08, 0, 0, 0x00, 0x83, 0, 0}},
        // Set system register 8 (0101 0110: system set, immediate, SetHL_BTNN), button x 1024.
        {"SetHL_BTNN 1", setHighlightedButton(1), {0x56, 0, 0, 0, 0x04, 0x00, 0, 0}},
        {"SetHL_BTNN 6", setHighlightedButton(6), {0x56, 0, 0, 0, 0x18, 0x00, 0, 0}},
        {"SetHL_BTNN 36", setHighlightedButton(36), {0x56, 0, 0, 0, 0x90, 0x00, 0, 0}},
        // Type 2 (SetSystem), operand a register: byte 0 = 010 0 0110, the register in byte 5.
        {"SetHL_BTNN GPRM0", setHighlightedButtonFrom(0), {0x46, 0, 0, 0, 0, 0x00, 0, 0}},
        // Type 3 (Set), immediate operand, Mov: byte 0 = 011 1 0001; register in byte 3.
        {"Mov GPRM1, 2048", setGprm(1, 2048), {0x71, 0, 0, 0x01, 0x08, 0x00, 0, 0}},
        // Byte 1 = immediate compare (1), not equal (011), Goto (0001); line in byte 7.
        {"if GPRM1 != 3 Goto 5", gotoUnlessGprmIs(1, 3, 5), {0x00, 0xB1, 0, 0x01, 0, 0x03, 0, 5}},
        // Byte 1 = immediate compare (1), equal (010), LinkPGCN (0100).
        {"if GPRM1 == 2 LinkPGCN 2", linkPgcnIfGprmIs(1, 2, 2),
         {0x20, 0xA4, 0, 0x01, 0, 0x02, 0, 0x02}},
        {"no-operation", kNoOperation, {0, 0, 0, 0, 0, 0, 0, 0}},
    };
    for (const CommandCase& c : cases) {
        SCOPED_TRACE(c.name);
        // An expectation instead of an assertion lets the remaining rows run after a mismatch.
        EXPECT_EQ(c.built, c.expected);
    }
}

TEST(Commands, FirstPlayChoosesManagerMenuThenTitlesetMenuThenTitleOne) {
    const Command jumpManagerTitleMenu{0x30, 0x06, 0, 0x00, 0x00, 0x42, 0, 0};
    const Command jumpTitlesetRoot{0x30, 0x06, 0, 0x01, 0x01, 0x83, 0, 0};
    const Command jumpTitleOne{0x30, 0x02, 0, 0, 0, 0x01, 0, 0};
    // Manager menus win even without a titleset. Titleset menus count only when there is a
    // titleset, so the last row falls back to title one despite its true flag. With two titlesets
    // the jump still goes to the first.
    const CommandCase cases[] = {
        {"manager menus", firstPlayCommand(true, 1, true), jumpManagerTitleMenu},
        {"manager menus, no titleset", firstPlayCommand(true, 0, false), jumpManagerTitleMenu},
        {"titleset 1 menus", firstPlayCommand(false, 2, true), jumpTitlesetRoot},
        {"no menus", firstPlayCommand(false, 1, false), jumpTitleOne},
        {"no titleset", firstPlayCommand(false, 0, true), jumpTitleOne},
    };
    for (const CommandCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.built, c.expected);
    }
}

}  // namespace
}  // namespace tavrel::author
