// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Plays a DVD-Video folder or image through libdvdnav the way a person with a remote control
// would: follow first play, stop at stills, look at the buttons of the current NAV pack, pick
// one, skip a still, jump to a chapter. The tables come from libdvdread, so what it sees is what
// a player reads. Read-only; times are 90 kHz ticks. Throws nothing but std::bad_alloc.
#include <dvdread/nav_types.h>

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace tavrel::verify {

enum class NavDomain { None, FirstPlay, Title, ManagerMenu, TitlesetMenu };

// Why playUntil() came back.
enum class NavEvent { Still, NavPack, CellChange, Stop, BlockLimit, Error };

// One button of a NAV pack's highlight information, as libdvdread parsed it (1-based numbers).
struct NavButton {
    int number = 0;
    int colourGroup = 0;
    bool autoAction = false;
    int x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    int up = 0, down = 0, left = 0, right = 0;
    std::array<uint8_t, 8> command{};
};

struct NavLocation {
    NavDomain domain = NavDomain::None;
    int titleset = 0;
    int title = 0;    // disc title number in the title domain, else 0
    int part = 0;     // chapter in the title domain; the menu id in a menu domain
    int pgc = 0;      // 1-based PGC number inside its domain (language unit for menus)
    int program = 0;  // 1-based program number inside the PGC
    int cell = 0;     // 1-based cell number inside the PGC
};

class DvdNavigator {
public:
    DvdNavigator();
    ~DvdNavigator();
    DvdNavigator(const DvdNavigator&) = delete;
    DvdNavigator& operator=(const DvdNavigator&) = delete;

    // folder holds VIDEO_TS (or is it), or is a disc image. False with error() set when
    // libdvdnav refuses the disc.
    bool open(const std::string& folder);
    const std::string& error() const { return m_error; }
    // libdvdnav's own warnings and errors so far, one per line.
    const std::string& libraryLog() const;

    // Reads blocks until the wanted event; a still frame and the end of playback always stop the
    // walk, and maxBlocks bounds it (a disc whose titles repeat never stops by itself).
    NavEvent playUntil(NavEvent wanted, int maxBlocks = 100000);
    NavEvent playToStill(int maxBlocks = 100000) { return playUntil(NavEvent::Still, maxBlocks); }
    // Plays to the next NAV pack, and on to the one after it when a title's NAV pack carries no
    // buttons: a song's page may show its buttons from its second VOBU on.
    NavEvent playToButtons(int maxBlocks = 100000);
    // Plays until a cell change leads to another title, program, PGC or domain than the cell
    // entered before it, or back to the start of the same program.
    NavEvent playToNextProgram(int maxBlocks = 100000);

    // Leaves the current still (libdvdnav's still_skip).
    bool skipStill();
    // Starts chapter part of title (disc numbers, 1-based).
    bool playChapter(int title, int part);
    // The remote's "next chapter" and "previous chapter" keys (libdvdnav's program searches).
    bool nextChapter();
    bool previousChapter();
    bool selectButton(int number);
    // Selects and activates button number (1-based) of the current NAV pack.
    bool activateButton(int number);

    NavLocation location() const;
    // The disc title of title vtsTitle of titleset (0 when there is none), from the information
    // files.
    int discTitle(int titleset, int vtsTitle) const;
    // Seconds of the still met last (255 = infinite).
    int stillLength() const { return m_stillLength; }
    int highlightedButton() const;

    // The current NAV pack as libdvdread parsed it; zeroed before the first one.
    const pci_t& pci() const { return m_pci; }
    const dsi_t& dsi() const { return m_dsi; }
    // The buttons of the current NAV pack (empty when its highlight status is 0).
    std::vector<NavButton> buttons() const;
    // How many NAV packs were read so far.
    int navPacksSeen() const { return m_navPacks; }
    // One line for each NAV pack read whose VOBU ends before it starts or starts before the
    // VOBU read just before it (in the same VOB) ended.
    const std::vector<std::string>& timeFaults() const { return m_timeFaults; }

private:
    int menuPgcOf(uint32_t sector) const;
    struct PreviousVobu {
        pci_t pci;
        uint16_t vob = 0;
        uint32_t lastPack = 0;  // relative to its NAV pack
    };
    void checkTimes(const PreviousVobu& previous);

    struct Handles;
    std::unique_ptr<Handles> m_handles;
    std::string m_error;
    pci_t m_pci{};
    dsi_t m_dsi{};
    int m_stillLength = 0;
    int m_navPacks = 0;
    int m_cell = 0;
    int m_program = 0;
    NavLocation m_entered;  // where the last cell change led
    std::vector<std::string> m_timeFaults;
};

std::string toString(NavDomain domain);
std::string toString(NavEvent event);

}  // namespace tavrel::verify
