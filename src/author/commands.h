// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The 8-byte DVD-Video virtual machine commands the disc needs, built directly as byte patterns
// (byte 0 first, multi-byte parameters big-endian). Builders return the bytes by value; they
// never throw. Parameters stored in one byte keep their low 8 bits; callers keep them in range.
#include <array>
#include <cstdint>

namespace tavrel::author {

using Command = std::array<std::uint8_t, 8>;

// The all-zero no-operation command.
inline constexpr Command kNoOperation{};

// LinkPGCN: the PGC number keeps its low 15 bits.
Command linkPgcn(int pgc);
// LinkPGN and LinkCN: the highlight button goes into the top six bits of byte 6.
Command linkPgn(int program, int button = 0);
Command linkCn(int cell, int button = 0);
// JumpVTS_TT: title of the current titleset.
Command jumpVtsTt(int title);
// JumpVTS_PTT: chapter (low 10 bits) of a title of the current titleset.
Command jumpVtsPtt(int chapter, int title);
// CallSS to a video manager menu PGC (low 10 bits); a resume cell other than 0 or 1 is stored as 0.
Command callSsVmgmPgc(int pgc, int resumeCell);
// CallSS to the titleset's root menu; the resume cell rule is the same.
Command callSsVtsmRoot(int resumeCell);
// SetHL_BTNN: selects button (1..36) by an immediate value into system register 8.
Command setHighlightedButton(int button);
// SetHL_BTNN from general register gprm (0..15), which holds the button number times 1024.
Command setHighlightedButtonFrom(int gprm);
// Mov: general register gprm (0..15) = value (16 bits).
Command setGprm(int gprm, int value);
// Goto line (1-based, of the same command list) if general register gprm differs from value.
Command gotoUnlessGprmIs(int gprm, int value, int line);
// LinkPGCN if general register gprm equals value.
Command linkPgcnIfGprmIs(int gprm, int value, int pgc);

// The single pre command of the first-play PGC.
Command firstPlayCommand(bool managerHasMenus, int titlesetCount, bool firstTitlesetHasMenus);

}  // namespace tavrel::author
