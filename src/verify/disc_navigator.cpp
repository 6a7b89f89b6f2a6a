// SPDX-License-Identifier: GPL-3.0-or-later
#include "verify/disc_navigator.h"

#include <dvdnav/dvdnav.h>
#include <dvdread/dvd_reader.h>
#include <dvdread/ifo_read.h>

#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace tavrel::verify {

// Plays a DVD folder through libdvdnav's virtual machine without decoding, and tells where
// playback stands. open() makes fresh handles and opens the folder twice, with libdvdnav for
// playing and with libdvdread for looking things up in the tables. playUntil is the one place that
// reads blocks: it keeps the last navigation pack, cell and program in members, and the queries
// answer from those together with the machine's present state. Jumps and button commands move only
// the machine, so a caller plays on before reading the buttons of the new place.
struct DvdNavigator::Handles {
    dvdnav_t* nav = nullptr;
    dvd_reader_t* reader = nullptr;
    std::string log;
    int vts = 0;
    DVDDomain_t domain = DVD_DOMAIN_FirstPlay;
    // Cached information files, index 0 = the manager.
    mutable std::vector<ifo_handle_t*> ifos;

    // The information files were read through the reader, so they are closed before it. The log is
    // a member and outlives this body, so messages written while closing still have somewhere to
    // go.
    ~Handles() {
        for (ifo_handle_t* ifo : ifos)
            if (ifo) ifoClose(ifo);
        if (reader) DVDClose(reader);
        if (nav) dvdnav_close(nav);
    }

    // Opens an information file on first use and keeps it; the handle belongs to the cache, so
    // callers must not close it. Asking for titleset 3 first grows the list to four entries. A
    // file that fails to open stays null and is tried again at the next call.
    ifo_handle_t* ifo(int number) const {
        if (number < 0 || number > 99 || !reader) return nullptr;
        if (ifos.size() <= static_cast<size_t>(number)) ifos.resize(number + 1, nullptr);
        if (!ifos[number]) ifos[number] = ifoOpen(reader, number);
        return ifos[number];
    }
};

namespace {

void appendLine(void* opaque, const char* format, va_list args) {
    char line[1024];
    // A message longer than the buffer is cut, not overrun.
    std::vsnprintf(line, sizeof line, format, args);
    auto* log = static_cast<std::string*>(opaque);
    *log += line;
    *log += '\n';
}

// Drops debug and info messages, so the log holds only what the library considers worth a warning
// or worse.
void collectLog(void* opaque, dvdnav_logger_level_t level, const char* format, va_list args) {
    if (level == DVDNAV_LOGGER_LEVEL_DEBUG || level == DVDNAV_LOGGER_LEVEL_INFO) return;
    appendLine(opaque, format, args);
}

void collectReaderLog(void* opaque, dvd_logger_level_t level, const char* format, va_list args) {
    if (level == DVD_LOGGER_LEVEL_DEBUG || level == DVD_LOGGER_LEVEL_INFO) return;
    appendLine(opaque, format, args);
}

}  // namespace

DvdNavigator::DvdNavigator() : m_handles(std::make_unique<Handles>()) {}

DvdNavigator::~DvdNavigator() = default;

const std::string& DvdNavigator::libraryLog() const { return m_handles->log; }

bool DvdNavigator::open(const std::string& folder) {
    // Closes the disc opened before and starts an empty log. Pointers taken from the old handles
    // end here, and so does the reference libraryLog() gave.
    m_handles = std::make_unique<Handles>();
    m_error.clear();
    static const dvdnav_logger_cb navLogger = {collectLog};
    static const dvd_logger_cb readerLogger = {collectReaderLog};
    // The library keeps the address of the log for its callbacks, so the string must stay where it
    // is as long as the handle is open.
    if (dvdnav_open2(&m_handles->nav, &m_handles->log, &navLogger, folder.c_str()) !=
        DVDNAV_STATUS_OK) {
        m_handles->nav = nullptr;
        m_error = "libdvdnav cannot open " + folder + ": " + m_handles->log;
        return false;
    }
    dvdnav_set_readahead_flag(m_handles->nav, 0);
    // Positions then refer to the whole program chain and not to the current chapter.
    dvdnav_set_PGC_positioning_flag(m_handles->nav, 1);
    m_handles->reader = DVDOpen2(&m_handles->log, &readerLogger, folder.c_str());
    if (!m_handles->reader) {
        m_error = "libdvdread cannot open " + folder;
        return false;
    }
    // With everything zero, buttons() returns an empty list until the first navigation pack
    // arrives, and the pack count of 0 keeps checkTimes from comparing that pack with one from
    // another disc.
    std::memset(&m_pci, 0, sizeof m_pci);
    std::memset(&m_dsi, 0, sizeof m_dsi);
    m_navPacks = 0;
    m_stillLength = 0;
    m_cell = 0;
    m_program = 0;
    m_entered = NavLocation{};
    m_timeFaults.clear();
    return true;
}

// Still, Stop and Error end the call whatever was wanted; CellChange and NavPack end it only when
// asked for, and are otherwise recorded on the way. BlockLimit means the budget ran out, and
// playback can go on with another call.
NavEvent DvdNavigator::playUntil(NavEvent wanted, int maxBlocks) {
    if (!m_handles->nav) return NavEvent::Error;
    uint8_t block[DVD_VIDEO_LB_LEN];
    // Each turn counts, whether the library delivered data or only an event, so a disc that
    // produces nothing but events also comes to an end.
    for (int blocks = 0; blocks < maxBlocks; ++blocks) {
        int32_t event = 0;
        int32_t length = 0;
        if (dvdnav_get_next_block(m_handles->nav, block, &event, &length) != DVDNAV_STATUS_OK) {
            m_error = dvdnav_err_to_string(m_handles->nav);
            return NavEvent::Error;
        }
        switch (event) {
            case DVDNAV_STILL_FRAME: {
                dvdnav_still_event_t still;
                // The library puts event data into the byte buffer, which is not aligned for the
                // structure, so it is copied out.
                std::memcpy(&still, block, sizeof still);
                m_stillLength = still.length;
                return NavEvent::Still;
            }
            case DVDNAV_WAIT:
                // The wait is for a player to empty its buffers. There are none here, and the
                // library would repeat the event until it is skipped.
                dvdnav_wait_skip(m_handles->nav);
                break;
            case DVDNAV_STOP:
                return NavEvent::Stop;
            case DVDNAV_VTS_CHANGE: {
                dvdnav_vts_change_event_t change;
                std::memcpy(&change, block, sizeof change);
                // menuPgcOf needs both values to choose the information file whose menu table it
                // searches.
                m_handles->vts = change.new_vtsN;
                m_handles->domain = change.new_domain;
                break;
            }
            case DVDNAV_CELL_CHANGE: {
                dvdnav_cell_change_event_t change;
                std::memcpy(&change, block, sizeof change);
                // Cell and program are stored before location() is called, because it reads them
                // from the members.
                m_cell = change.cellN;
                m_program = change.pgN;
                m_entered = location();

                if (wanted == NavEvent::CellChange) return NavEvent::CellChange;
                break;
            }
            case DVDNAV_NAV_PACKET: {
                // Copied before the members are overwritten, because checkTimes compares the new
                // pack with this one.
                const PreviousVobu previous{m_pci, m_dsi.dsi_gi.vobu_vob_idn, m_dsi.dsi_gi.vobu_ea};
                if (const pci_t* pci = dvdnav_get_current_nav_pci(m_handles->nav)) m_pci = *pci;
                if (const dsi_t* dsi = dvdnav_get_current_nav_dsi(m_handles->nav)) m_dsi = *dsi;
                ++m_navPacks;
                checkTimes(previous);

                if (wanted == NavEvent::NavPack) return NavEvent::NavPack;
                break;
            }
            default:
                break;
        }
    }
    return NavEvent::BlockLimit;
}

// Returns at the first navigation pack, except in a title whose first pack shows no buttons, where
// it goes on to one more. That second run has a full budget of its own, so up to twice maxBlocks
// may be read. A NavPack result does not promise buttons; the caller still asks buttons().
NavEvent DvdNavigator::playToButtons(int maxBlocks) {
    const NavEvent first = playUntil(NavEvent::NavPack, maxBlocks);
    if (first != NavEvent::NavPack || !buttons().empty() || location().domain != NavDomain::Title)
        return first;
    return playUntil(NavEvent::NavPack, maxBlocks);
}

NavEvent DvdNavigator::playToNextProgram(int maxBlocks) {
    // Compared with the last cell that playback entered, not with the virtual machine, which an
    // activated button has already moved on.
    NavLocation start = m_entered;
    int left = maxBlocks;
    while (left > 0) {
        NavEvent event = playUntil(NavEvent::CellChange, left);
        if (event != NavEvent::CellChange) return event;
        // A cell change counts against the budget too, so a disc of endless one-cell loops ends.
        --left;
        // A reference, so it shows what the latest playUntil stored, while start is a copy of the
        // cell before.
        const NavLocation& now = m_entered;
        if (now.domain != start.domain || now.title != start.title || now.pgc != start.pgc ||
            now.program != start.program || now.titleset != start.titleset ||
            now.cell <= start.cell)  // the program began again: a post command looped back
            return NavEvent::CellChange;
        // Moving start along makes each cell compare with the one just before it. Cells 1, 2, 3 of
        // one program play on, and a jump from 3 back to 2 is then noticed, which a comparison
        // with cell 1 would miss.
        start = now;
    }
    return NavEvent::BlockLimit;
}

// Records faults in the presentation times without stopping playback; one VOBU can add two lines.
// The predecessor is found by sector: a pack at 1000 whose VOBU ends 249 sectors later is followed
// by the pack at 1250. After a jump the sectors do not join up, and the times are not compared.
void DvdNavigator::checkTimes(const PreviousVobu& previous) {
    const pci_gi_t& now = m_pci.pci_gi;
    auto describe = [&](const char* what) {
        char line[200];
        std::snprintf(line, sizeof line, "VOBU at sector %u %s (start %u, end %u; before: %u..%u)",
                      now.nv_pck_lbn, what, now.vobu_s_ptm, now.vobu_e_ptm,
                      previous.pci.pci_gi.vobu_s_ptm, previous.pci.pci_gi.vobu_e_ptm);
        m_timeFaults.emplace_back(line);
    };
    // Equal times pass, so a VOBU without length is not recorded.
    if (now.vobu_e_ptm < now.vobu_s_ptm) describe("ends before it starts");
    // Only the VOBU right before it in the same VOB is its predecessor in time; the VOBUs of one
    // VOB lie one after the other, whichever cell they belong to.
    const bool follows = m_navPacks > 1 && m_dsi.dsi_gi.vobu_vob_idn == previous.vob &&
                         previous.pci.pci_gi.nv_pck_lbn + previous.lastPack + 1 == now.nv_pck_lbn;
    // Only an overlap counts; a gap between the two is accepted.
    if (follows && now.vobu_s_ptm < previous.pci.pci_gi.vobu_e_ptm)
        describe("starts before the VOBU before it ends");
}

// Moves the machine to the chapter, but the stored pack and cell stay those of the old place until
// playUntil runs.
bool DvdNavigator::playChapter(int title, int part) {
    return m_handles->nav && dvdnav_part_play(m_handles->nav, title, part) == DVDNAV_STATUS_OK;
}

// The library reports the same still again and again until it is skipped, so this comes between a
// Still result and the next playUntil.
bool DvdNavigator::skipStill() {
    return m_handles->nav && dvdnav_still_skip(m_handles->nav) == DVDNAV_STATUS_OK;
}

// Goes by programs of the current chain, as the library's search does, and not by the part numbers
// playChapter takes.
bool DvdNavigator::nextChapter() {
    return m_handles->nav && dvdnav_next_pg_search(m_handles->nav) == DVDNAV_STATUS_OK;
}

bool DvdNavigator::previousChapter() {
    return m_handles->nav && dvdnav_prev_pg_search(m_handles->nav) == DVDNAV_STATUS_OK;
}

bool DvdNavigator::selectButton(int number) {
    if (!m_handles->nav) return false;
    // The library's own current pack is used here, not the copy in m_pci that buttons() reads.
    pci_t* pci = dvdnav_get_current_nav_pci(m_handles->nav);
    return pci && dvdnav_button_select(m_handles->nav, pci, number) == DVDNAV_STATUS_OK;
}

// Selects the button and runs its command at once, whereas selectButton only moves the highlight.
bool DvdNavigator::activateButton(int number) {
    if (!m_handles->nav) return false;
    pci_t* pci = dvdnav_get_current_nav_pci(m_handles->nav);
    return pci &&
           dvdnav_button_select_and_activate(m_handles->nav, pci, number) == DVDNAV_STATUS_OK;
}

// Buttons count from 1, so 0 can stand for no highlight as well as for a failed query.
int DvdNavigator::highlightedButton() const {
    int32_t button = 0;
    if (!m_handles->nav ||
        dvdnav_get_current_highlight(m_handles->nav, &button) != DVDNAV_STATUS_OK)
        return 0;
    return button;
}

// Finds the menu's program chain by the sector of a navigation pack, searching the cells of the
// first language only. If chain 1 covers sectors 0 to 499 and chain 2 covers 500 to 900, sector
// 620 gives 2. The first chain that holds the sector wins, and 0 means none does.
int DvdNavigator::menuPgcOf(uint32_t sector) const {
    const bool manager = m_handles->domain == DVD_DOMAIN_VMGM;
    ifo_handle_t* ifo = m_handles->ifo(manager ? 0 : m_handles->vts);
    if (!ifo) return 0;
    const pgci_ut_t* unitTable = ifo->pgci_ut;
    if (!unitTable || unitTable->nr_of_lus == 0 || !unitTable->lu[0].pgcit) return 0;
    const pgcit_t* table = unitTable->lu[0].pgcit;
    for (int i = 0; i < table->nr_of_pgci_srp; ++i) {
        const pgc_t* pgc = table->pgci_srp[i].pgc;
        if (!pgc || !pgc->cell_playback) continue;
        for (int c = 0; c < pgc->nr_of_cells; ++c) {
            const cell_playback_t& cell = pgc->cell_playback[c];
            if (sector >= cell.first_sector && sector <= cell.last_sector) return i + 1;
        }
    }
    return 0;
}

// Translates a title's number inside its titleset to its number on the disc. With entries (1, 1),
// (1, 2) and (2, 1) in the manager's table, titleset 2 and title 1 give 3; 0 means there is no
// such entry.
int DvdNavigator::discTitle(int titleset, int vtsTitle) const {
    ifo_handle_t* manager = m_handles->ifo(0);
    if (!manager || !manager->tt_srpt) return 0;
    for (int t = 0; t < manager->tt_srpt->nr_of_srpts; ++t) {
        const title_info_t& info = manager->tt_srpt->title[t];
        if (info.title_set_nr == titleset && info.vts_ttn == vtsTitle) return t + 1;
    }
    return 0;
}

// Joins two sources: the domain, title and part are asked of the machine now, while titleset and
// cell are those of the last events playUntil saw. After a jump they can differ until playback
// goes on.
NavLocation DvdNavigator::location() const {
    NavLocation where;
    if (!m_handles->nav) return where;
    if (dvdnav_is_domain_fp(m_handles->nav))
        where.domain = NavDomain::FirstPlay;
    else if (dvdnav_is_domain_vts(m_handles->nav))
        where.domain = NavDomain::Title;
    else if (dvdnav_is_domain_vmgm(m_handles->nav))
        where.domain = NavDomain::ManagerMenu;
    else if (dvdnav_is_domain_vtsm(m_handles->nav))
        where.domain = NavDomain::TitlesetMenu;
    where.titleset = m_handles->vts;
    where.cell = m_cell;
    where.program = m_program;
    int32_t title = 0, part = 0;
    if (dvdnav_current_title_info(m_handles->nav, &title, &part) == DVDNAV_STATUS_OK) {
        where.title = title;
        where.part = part;
    }
    // In a title the library knows the chain and program, and its program replaces the one from
    // the last cell change. In a menu the chain is looked up from the stored navigation pack, so
    // it follows the blocks played and not the machine.
    if (where.domain == NavDomain::Title) {
        int32_t pgcn = 0, pgn = 0;
        if (dvdnav_current_title_program(m_handles->nav, &title, &pgcn, &pgn) == DVDNAV_STATUS_OK) {
            where.pgc = pgcn;
            where.program = pgn;
        }
    } else if (where.domain == NavDomain::ManagerMenu || where.domain == NavDomain::TitlesetMenu) {
        where.pgc = menuPgcOf(m_pci.pci_gi.nv_pck_lbn);
    }
    return where;
}

// Reads the copy of the last navigation pack, so it works without a call to the library. The
// numbers from 1 are those that selectButton and activateButton take.
std::vector<NavButton> DvdNavigator::buttons() const {
    std::vector<NavButton> list;
    const hl_gi_t& info = m_pci.hli.hl_gi;
    if (info.hli_ss == 0) return list;
    // The pack has room for 36 buttons, so a larger count in the data is cut there.
    for (int i = 0; i < info.btn_ns && i < 36; ++i) {
        const btni_t& entry = m_pci.hli.btnit[i];
        NavButton button;
        button.number = i + 1;
        button.colourGroup = entry.btn_coln;
        button.autoAction = entry.auto_action_mode != 0;
        button.x1 = entry.x_start;
        button.y1 = entry.y_start;
        button.x2 = entry.x_end;
        button.y2 = entry.y_end;
        button.up = entry.up;
        button.down = entry.down;
        button.left = entry.left;
        button.right = entry.right;
        // The command stays as the eight raw bytes from the disc, not decoded.
        std::memcpy(button.command.data(), entry.cmd.bytes, 8);
        list.push_back(button);
    }
    return list;
}

std::string toString(NavDomain domain) {
    switch (domain) {
        case NavDomain::None:
            return "none";
        case NavDomain::FirstPlay:
            return "first play";
        case NavDomain::Title:
            return "title";
        case NavDomain::ManagerMenu:
            return "manager menu";
        case NavDomain::TitlesetMenu:
            return "titleset menu";
    }
    // Reached only by a value that none of the cases names.
    return "?";
}

std::string toString(NavEvent event) {
    switch (event) {
        case NavEvent::Still:
            return "still";
        case NavEvent::NavPack:
            return "nav pack";
        case NavEvent::CellChange:
            return "cell change";
        case NavEvent::Stop:
            return "stop";
        case NavEvent::BlockLimit:
            return "block limit";
        case NavEvent::Error:
            return "error";
    }
    return "?";
}

}  // namespace tavrel::verify
