#pragma once
// The object through which a build describes a disc to the authoring engine: titlesets, title
// PGCs with their VOBs and buttons, menu PGCs with buttons, then run(). Rectangles are frame
// pixels (x1, y1, x2, y2), cell times 90 kHz ticks. Calls return 0, or -1 when a precondition
// fails (nothing changes then); engine limits and run() errors throw base::FatalError.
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

class AuthoringProject {
public:
    static constexpr int kMaxTitlesets = 20;

    AuthoringProject();
    ~AuthoringProject();
    AuthoringProject(const AuthoringProject&) = delete;
    AuthoringProject& operator=(const AuthoringProject&) = delete;

    // -1 when folder is empty; longer folders are refused too (255 characters at most).
    int setOutputFolder(const std::string& folder);
    // -1 when all 20 slots are used.
    int beginTitleset();
    // postKind 0: JumpVTS_TT titleNumber (1 when 0); 1: CallSS manager PGC 0; 2: CallSS root
    // menu; other: no operation. palette may be null.
    int beginTitle(const Palette* palette, unsigned postKind, int titleNumber);
    // -1 when a name is empty or no title PGC is open.
    int beginTitleVob(const std::string& vobFile, const std::string& subpictureFile);
    // kind 0: LinkPGN program; 1: JumpVTS_TT title; 2: CallSS root menu; 3: CallSS manager PGC
    // 0; other: no operation. pgcNumber is not used.
    int addTitleButton(int kind, int x1, int y1, int x2, int y2, int title, int program,
                       int pgcNumber);
    int endTitleVob();
    int endTitle();
    // still: the cell stays on screen (255), else the PGC loops with LinkCN 1.
    int beginMenu(bool still, const std::string& vobFile, const Palette* palette);
    // kind 0: JumpVTS_TT title; 1: JumpVTS_PTT title, chapter; 2: LinkPGCN pgcNumber; other: no
    // operation. -1 when no menu PGC is open.
    int addMenuButton(int kind, int x1, int y1, int x2, int y2, int title, int chapter,
                      int pgcNumber);
    int endMenu();
    int endMenus();
    // Authors every titleset, then the manager. -1 before setOutputFolder, without a titleset,
    // or when run a second time.
    int run(const AuthoringProgress& progress = {});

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
