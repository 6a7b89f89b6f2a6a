// SPDX-License-Identifier: GPL-3.0-or-later
#include "author/commands.h"

namespace tavrel::author {

namespace {

// Each builder fills a fixed eight-byte pattern with its operands, and this helper cuts every
// operand to the byte it lands in. Values wider than a byte are split by the builders, high part
// first and masked to the width of the field. Nothing is checked or reported, so an operand that
// is too large silently becomes a different one.
std::uint8_t byteOf(int value) { return static_cast<std::uint8_t>(value & 0xFF); }

std::uint8_t resumeCellByte(int resumeCell) {
    return resumeCell == 0 || resumeCell == 1 ? byteOf(resumeCell) : 0;
}

}  // namespace

Command linkPgcn(int pgc) {
    return {0x20, 0x04, 0x00, 0x00, 0x00, 0x00, byteOf((pgc >> 8) & 0x7F), byteOf(pgc)};
}

Command linkPgn(int program, int button) {
    // Shifting by two leaves the low two bits of the byte clear: button 2 is stored as 0x08.
    return {0x20, 0x06, 0x00, 0x00, 0x00, 0x00, byteOf(button << 2), byteOf(program)};
}

Command setHighlightedButton(int button) {
    // Register 8 holds the button number times 1024.
    const int value = (button & 0x3F) << 10;
    // Button 3 gives 3072, or 0x0C00, stored as bytes 0x0C and 0x00.
    return {0x56, 0x00, 0x00, 0x00, byteOf(value >> 8), byteOf(value), 0x00, 0x00};
}

Command setHighlightedButtonFrom(int gprm) {
    return {0x46, 0x00, 0x00, 0x00, 0x00, byteOf(gprm & 0x0F), 0x00, 0x00};
}

Command setGprm(int gprm, int value) {
    return {0x71, 0x00, 0x00, byteOf(gprm & 0x0F), byteOf(value >> 8), byteOf(value), 0x00, 0x00};
}

// Byte 1 of a compared command: immediate operand, comparison (2 equal, 3 not equal), operation.
Command gotoUnlessGprmIs(int gprm, int value, int line) {
    return {0x00, 0xB1, 0x00, byteOf(gprm & 0x0F), byteOf(value >> 8), byteOf(value), 0x00,
            byteOf(line)};
}

Command linkPgcnIfGprmIs(int gprm, int value, int pgc) {
    return {0x20, 0xA4, 0x00, byteOf(gprm & 0x0F), byteOf(value >> 8), byteOf(value),
            byteOf((pgc >> 8) & 0x7F), byteOf(pgc)};
}

Command linkCn(int cell, int button) {
    return {0x20, 0x07, 0x00, 0x00, 0x00, 0x00, byteOf(button << 2), byteOf(cell)};
}

Command jumpVtsTt(int title) { return {0x30, 0x03, 0x00, 0x00, 0x00, byteOf(title), 0x00, 0x00}; }

Command jumpVtsPtt(int chapter, int title) {
    // Chapter 300 is split into 0x01 and 0x2C.
    return {0x30, 0x05, byteOf((chapter >> 8) & 0x03), byteOf(chapter), 0x00, byteOf(title),
            0x00, 0x00};
}

Command callSsVmgmPgc(int pgc, int resumeCell) {
    return {0x30, 0x08, byteOf((pgc >> 8) & 0x03), byteOf(pgc), resumeCellByte(resumeCell), 0xC0,
            0x00, 0x00};
}

Command callSsVtsmRoot(int resumeCell) {
    return {0x30, 0x08, 0x00, 0x00, resumeCellByte(resumeCell), 0x83, 0x00, 0x00};
}

Command firstPlayCommand(bool managerHasMenus, int titlesetCount, bool firstTitlesetHasMenus) {
    // The manager's own menus win over those of the first titleset, and title 1 is the last
    // resort, chosen even when titlesetCount is 0.
    if (managerHasMenus)
        return {0x30, 0x06, 0x00, 0x00, 0x00, 0x42, 0x00, 0x00};  // JumpSS VMGM title menu
    if (titlesetCount >= 1 && firstTitlesetHasMenus)
        return {0x30, 0x06, 0x00, 0x01, 0x01, 0x83, 0x00, 0x00};  // JumpSS VTSM 1, title 1, root
    return {0x30, 0x02, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00};      // JumpTT 1
}

}  // namespace tavrel::author
