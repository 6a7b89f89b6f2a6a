// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The DVD sector, and where a disc puts an information file's backup, shared by the authoring
// run (whose pointer fields give the end of each file set) and the image builder (which places
// the files). Units are sectors; nothing here throws.

namespace tavrel::base {

// One logical sector of a DVD: a program-stream pack, an IFO's unit and the image's block.
inline constexpr int kSectorBytes = 2048;

// One error-correction block of a DVD: a scratch that ruins one block must not take an IFO and
// its BUP with it.
inline constexpr int kEccBlockSectors = 16;

// Blank sectors put before a BUP whose IFO ended sectorsBetween sectors earlier (the VOBs of
// the set lie in between), so that at least one whole ECC block separates the two.
inline constexpr int backupGapSectors(long long sectorsBetween) {
    return sectorsBetween >= kEccBlockSectors ? 0
                                              : kEccBlockSectors - static_cast<int>(sectorsBetween);
}

}  // namespace tavrel::base
