// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The object through which a build describes a disc to the authoring engine: titlesets, title
// PGCs with their VOBs and buttons, menu PGCs with buttons, then run(). Rectangles are frame
// pixels (x1, y1, x2, y2), cell times 90 kHz ticks. Calls return Done, or Refused when a
// precondition fails (nothing changes then); engine limits and run() errors throw
// base::FatalError.
#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "author/authoring_run.h"
#include "author/pgc.h"

namespace tavrel::author {

// Six (red, green, blue) triples; t0..t2 become palette entries 9..11, t3..t5 entries 13..15.
using Palette = std::array<std::uint8_t, 18>;

// Stored on every PGC the project makes: colour group 1 selection 11/10/9/8 and action
// 15/14/13/12, contrasts 15, 15, 15, 0.
inline constexpr ButtonColourTable kProjectButtonColours = {0xBA, 0x98, 0xFF, 0xF0,
                                                            0xFE, 0xDC, 0xFF, 0xF0};

// A (red, green, blue) triple as a DVD palette entry 0x00YYCrCb.
std::uint32_t paletteEntry(int red, int green, int blue);
// A cell time in seconds as 90 kHz ticks (rounded); -1 s (the end of the VOB) stays negative.
std::int64_t secondsToTicks(double seconds);

// Refused: a precondition failed and nothing changed. The values are the engine's 0 and -1.
enum class Outcome { Done = 0, Refused = -1 };

// The command after a title's last cell.
enum class PostKind : unsigned {
    PlayTitle = 0,     // JumpVTS_TT the title number (1 when 0): the album repeats
    CallManager = 1,   // CallSS manager PGC 0
    CallRootMenu = 2,  // CallSS the titleset's root menu
    None = 3,          // no operation
};

// The command of a button on a title VOB.
enum class TitleButtonKind {
    LinkProgram = 0,   // LinkPGN program
    PlayTitle = 1,     // JumpVTS_TT title
    CallRootMenu = 2,  // CallSS the titleset's root menu
    CallManager = 3,   // CallSS manager PGC 0
};

// The command of a button on a menu PGC.
enum class MenuButtonKind {
    PlayTitle = 0,    // JumpVTS_TT title
    PlayChapter = 1,  // JumpVTS_PTT title, chapter
    LinkMenu = 2,     // LinkPGCN PGC number
};

class AuthoringProject {
public:
    static constexpr int kMaxTitlesets = 20;

    AuthoringProject();
    ~AuthoringProject();
    AuthoringProject(const AuthoringProject&) = delete;
    AuthoringProject& operator=(const AuthoringProject&) = delete;

    // Refused when folder is empty or longer than 255 characters.
    Outcome setOutputFolder(const std::string& folder);
    // Refused when all 20 slots are used.
    Outcome beginTitleset();
    // palette may be null. A kind outside PostKind gives no operation.
    Outcome beginTitle(const Palette* palette, PostKind postKind, int titleNumber);
    // Refused when a name is empty or no title PGC is open.
    Outcome beginTitleVob(const std::string& vobFile, const std::string& subpictureFile);
    // pgcNumber is not used. A kind outside TitleButtonKind gives no operation.
    Outcome addTitleButton(TitleButtonKind kind, int x1, int y1, int x2, int y2, int title,
                           int program, int pgcNumber);
    Outcome endTitleVob();
    Outcome endTitle();
    // still: the cell stays on screen (255), else the PGC loops with LinkCN 1.
    Outcome beginMenu(bool still, const std::string& vobFile, const Palette* palette);
    // Refused when no menu PGC is open. A kind outside MenuButtonKind gives no operation.
    Outcome addMenuButton(MenuButtonKind kind, int x1, int y1, int x2, int y2, int title,
                          int chapter, int pgcNumber);
    Outcome endMenu();
    Outcome endMenus();
    // Authors every titleset, then the manager. Refused before setOutputFolder, without a
    // titleset, or when run a second time.
    // vobRead is told each VOB described here once the engine has read it whole.
    Outcome run(const AuthoringProgress& progress = {},
                const std::function<void(const std::string& vobFile)>& vobRead = {});

    int titlesetCount() const { return m_titlesetCount; }

    // The records built so far, for tests and tools (slot index 0-based).
    const MenuGroup* menuGroup(int slot) const;
    const PgcGroup* titleGroup(int slot) const;
    const PgcGroup* menuPgcGroup(int slot) const;

private:
    struct Slot;
    Slot* current();

    std::array<std::unique_ptr<Slot>, kMaxTitlesets> m_slots;
    int m_titlesetCount = 0;
    std::unique_ptr<MenuGroup> m_managerMenus;
    std::unique_ptr<Pgc> m_firstPlay;
    std::string m_outputFolder;
    bool m_ran = false;
};

}  // namespace tavrel::author
