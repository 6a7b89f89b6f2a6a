// SPDX-License-Identifier: GPL-3.0-or-later
#include "author/authoring_project.h"

#include <algorithm>

#include "author/commands.h"

namespace tavrel::author {

struct AuthoringProject::Slot {
    std::unique_ptr<MenuGroup> menus = std::make_unique<MenuGroup>();
    std::unique_ptr<PgcGroup> titles;
    // Owned here until endMenus() hands it to the menu group.
    std::unique_ptr<PgcGroup> menuPgcs;
    std::unique_ptr<Pgc> openTitle;
    // The open menu PGC is owned here until endMenu() appends it; the pointer stays afterwards.
    std::unique_ptr<Pgc> pendingMenu;
    Pgc* openMenu = nullptr;
    bool rootAssigned = false;
    std::unique_ptr<Source> openVob;
};

namespace {

constexpr std::size_t kMaxFolderLength = 255;

void applyPalette(Pgc& pgc, const Palette* palette) {
    if (!palette) return;
    auto map = std::make_shared<ColourMap>();
    map->fill(kUnsetColour);
    static const int kEntries[6] = {9, 10, 11, 13, 14, 15};
    for (int t = 0; t < 6; ++t) {
        const Palette& p = *palette;
        (*map)[kEntries[t]] = paletteEntry(p[3 * t], p[3 * t + 1], p[3 * t + 2]);
    }
    pgc.colourMap = std::move(map);
}

std::unique_ptr<Pgc> newPgc(const Palette* palette) {
    auto pgc = std::make_unique<Pgc>();
    applyPalette(*pgc, palette);
    pgc->buttonColourTable = kProjectButtonColours;
    return pgc;
}

std::unique_ptr<Source> wholeFileSource(const std::string& vobFile, int stillTime) {
    auto source = std::make_unique<Source>();
    source->fileName = vobFile;
    CellDescription cell;
    cell.startTime = 0;
    cell.endTime = -1;
    cell.chapterKind = kChapterCell;
    cell.stillTime = stillTime;
    source->cells.push_back(cell);
    return source;
}

// The 1-based entry of command in the PGC's cell commands, added when it is not there yet.
int cellCommandNumber(Pgc& pgc, const Command& command) {
    auto found = std::find(pgc.cellCommands.begin(), pgc.cellCommands.end(), command);
    if (found == pgc.cellCommands.end())
        found = pgc.cellCommands.insert(pgc.cellCommands.end(), command);
    return static_cast<int>(found - pgc.cellCommands.begin()) + 1;
}

// Every way into a song's page selects the song's own button (a player keeps the button number
// it had, which the new page may not have): links to the song carry it, the title's pre command
// sets it for the first song, and each song's cell command sets it for the song after it. A
// player's next and previous chapter keys run no command (VLC's run the pre command), so each
// song's first VOBU is a cell of its own whose command selects the song's button. The NAV packs
// force no selection, since libdvdnav would apply the value of the page before.
void selectOwnButtons(Pgc& title) {
    const int programs = static_cast<int>(title.sources.size());
    auto ownButton = [&](int program) {
        const int button = title.sources[program - 1]->firstButton;
        return button > 0 ? button : 1;
    };
    if (programs == 0) return;
    for (const auto& source : title.sources)
        for (ButtonDescription& b : source->buttons)
            for (CommandBytes& c : b.commands)
                if (c[0] == 0x20 && c[1] == 0x06 && c[7] >= 1 && c[7] <= programs)
                    c = linkPgn(c[7], ownButton(c[7]));
    title.preCommands.push_back(setHighlightedButton(ownButton(1)));
    for (int program = 1; program <= programs; ++program) {
        Source& song = *title.sources[program - 1];
        song.firstVobuCommand = cellCommandNumber(title, setHighlightedButton(ownButton(program)));
        if (program < programs)
            song.cells.back().command =
                cellCommandNumber(title, setHighlightedButton(ownButton(program + 1)));
    }
}

// "menu" on a song page leads back to the album just left: each title's pre command notes the
// menu page and the button that start it (GPRM 1 and GPRM 0, the button times 1024); the root
// menu goes on to that page and the page selects that button once, so that "next" and
// "previous" still arrive on button 1.
void returnToTheAlbumLeft(PgcGroup& titles, PgcGroup& menus) {
    constexpr int kButtonRegister = 0, kPageRegister = 1;
    std::vector<int> pagesWithAlbums;
    for (std::size_t p = 0; p < menus.pgcs.size(); ++p) {
        const Pgc& page = *menus.pgcs[p];
        for (std::size_t b = 0; b < page.buttons.size(); ++b) {
            if (page.buttons[b].commands.empty()) continue;
            const CommandBytes& c = page.buttons[b].commands.front();
            const int title = c[5];
            if (c[0] != 0x30 || c[1] != 0x03 || title < 1 || title > int(titles.pgcs.size()))
                continue;
            auto& pre = titles.pgcs[size_t(title) - 1]->preCommands;
            pre.insert(pre.begin(), {setGprm(kButtonRegister, int(b + 1) << 10),
                                     setGprm(kPageRegister, int(p + 1))});
            if (pagesWithAlbums.empty() || pagesWithAlbums.back() != int(p + 1))
                pagesWithAlbums.push_back(int(p + 1));
        }
    }
    if (pagesWithAlbums.empty()) return;
    for (int number : pagesWithAlbums) {
        auto& pre = menus.pgcs[size_t(number) - 1]->preCommands;
        if (number == 1)
            for (int other : pagesWithAlbums)
                if (other != 1)
                    pre.insert(pre.begin(), linkPgcnIfGprmIs(kPageRegister, other, other));
        const int clearLine = static_cast<int>(pre.size()) + 3;
        pre.push_back(gotoUnlessGprmIs(kPageRegister, number, clearLine));
        pre.push_back(setHighlightedButtonFrom(kButtonRegister));
        pre.push_back(setGprm(kPageRegister, 0));
    }
}

ButtonDescription button(int x1, int y1, int x2, int y2, const Command& command) {
    ButtonDescription b;
    b.name = "button";
    b.x1 = x1;
    b.y1 = y1;
    b.x2 = x2;
    b.y2 = y2;
    b.colourGroup = 1;
    b.commands.push_back(command);
    return b;
}

}  // namespace

std::uint32_t paletteEntry(int red, int green, int blue) {
    // ITU-R BT.601 studio range, rounded: Y 16..235, Cr and Cb 16..240 around 128.
    const int y = (257 * red + 504 * green + 98 * blue + 16500) / 1000;
    const int cr = (439 * red - 368 * green - 71 * blue + 128500) / 1000;
    const int cb = (-148 * red - 291 * green + 439 * blue + 128500) / 1000;
    return std::uint32_t(y) << 16 | std::uint32_t(cr) << 8 | std::uint32_t(cb);
}

std::int64_t secondsToTicks(double seconds) {
    if (seconds < 0) return -1;
    return static_cast<std::int64_t>(seconds * 90000.0 + 0.5);
}

AuthoringProject::AuthoringProject() = default;
AuthoringProject::~AuthoringProject() = default;

AuthoringProject::Slot* AuthoringProject::current() {
    return m_titlesetCount > 0 ? m_slots[m_titlesetCount - 1].get() : nullptr;
}

Outcome AuthoringProject::setOutputFolder(const std::string& folder) {
    // A cut path would author into some other folder, so a long one is refused instead.
    if (folder.empty() || folder.size() > kMaxFolderLength) return Outcome::Refused;
    m_outputFolder = folder;
    return Outcome::Done;
}

Outcome AuthoringProject::beginTitleset() {
    if (m_titlesetCount >= kMaxTitlesets) return Outcome::Refused;
    m_slots[m_titlesetCount] = std::make_unique<Slot>();
    ++m_titlesetCount;
    return Outcome::Done;
}

Outcome AuthoringProject::beginTitle(const Palette* palette, PostKind postKind, int titleNumber) {
    Slot* slot = current();
    if (!slot) return Outcome::Refused;
    if (!slot->titles) slot->titles = std::make_unique<PgcGroup>(DomainKind::Titles);
    auto pgc = newPgc(palette);
    switch (postKind) {
        case PostKind::PlayTitle:
            pgc->postCommands.push_back(jumpVtsTt(titleNumber == 0 ? 1 : titleNumber));
            break;
        case PostKind::CallManager:
            pgc->postCommands.push_back(callSsVmgmPgc(0, 0));
            break;
        case PostKind::CallRootMenu:
            pgc->postCommands.push_back(callSsVtsmRoot(0));
            break;
        case PostKind::None:
        default:
            pgc->postCommands.push_back(kNoOperation);
            break;
    }
    slot->openTitle = std::move(pgc);
    return Outcome::Done;
}

Outcome AuthoringProject::beginTitleVob(const std::string& vobFile,
                                        const std::string& subpictureFile) {
    Slot* slot = current();
    if (!slot || vobFile.empty() || subpictureFile.empty() || !slot->openTitle)
        return Outcome::Refused;
    slot->openVob = wholeFileSource(vobFile, 0);
    slot->openVob->subpictureFileName = subpictureFile;
    return Outcome::Done;
}

Outcome AuthoringProject::addTitleButton(TitleButtonKind kind, int x1, int y1, int x2, int y2,
                                         int title, int program, int /*pgcNumber*/) {
    Slot* slot = current();
    if (!slot || !slot->openTitle || !slot->openVob) return Outcome::Refused;
    Command command = kNoOperation;
    switch (kind) {
        case TitleButtonKind::LinkProgram:
            command = linkPgn(program, 0);
            break;
        case TitleButtonKind::PlayTitle:
            command = jumpVtsTt(title);
            break;
        case TitleButtonKind::CallRootMenu:
            command = callSsVtsmRoot(0);
            break;
        case TitleButtonKind::CallManager:
            command = callSsVmgmPgc(0, 0);
            break;
        default:
            break;
    }
    Source& vob = *slot->openVob;
    addButton(vob, button(x1, y1, x2, y2, command));
    // The page of a song starts with the song's own button: the one that plays this VOB, which
    // becomes the next program of the title.
    const int ownProgram = static_cast<int>(slot->openTitle->sources.size()) + 1;
    if (kind == TitleButtonKind::LinkProgram && program == ownProgram && vob.firstButton == 0)
        vob.firstButton = static_cast<int>(vob.buttons.size());
    return Outcome::Done;
}

Outcome AuthoringProject::endTitleVob() {
    Slot* slot = current();
    if (!slot || !slot->openTitle || !slot->openVob) return Outcome::Refused;
    slot->openTitle->sources.push_back(std::move(slot->openVob));
    return Outcome::Done;
}

Outcome AuthoringProject::endTitle() {
    Slot* slot = current();
    if (!slot || !slot->titles || !slot->openTitle) return Outcome::Refused;
    selectOwnButtons(*slot->openTitle);
    slot->titles->pgcs.push_back(std::move(slot->openTitle));
    return Outcome::Done;
}

Outcome AuthoringProject::beginMenu(bool still, const std::string& vobFile,
                                    const Palette* palette) {
    Slot* slot = current();
    if (!slot || vobFile.empty()) return Outcome::Refused;
    if (!slot->menuPgcs) slot->menuPgcs = std::make_unique<PgcGroup>(DomainKind::TitlesetMenus);
    auto pgc = newPgc(palette);
    pgc->sources.push_back(wholeFileSource(vobFile, still ? 255 : 0));
    if (!slot->rootAssigned) {
        addEntry(*pgc, "root");
        slot->rootAssigned = true;
    }
    if (!still) pgc->postCommands.push_back(linkCn(1, 0));
    slot->openMenu = pgc.get();
    slot->pendingMenu = std::move(pgc);
    return Outcome::Done;
}

Outcome AuthoringProject::addMenuButton(MenuButtonKind kind, int x1, int y1, int x2, int y2,
                                        int title, int chapter, int pgcNumber) {
    Slot* slot = current();
    if (!slot || !slot->openMenu) return Outcome::Refused;
    Command command = kNoOperation;
    switch (kind) {
        case MenuButtonKind::PlayTitle:
            command = jumpVtsTt(title);
            break;
        case MenuButtonKind::PlayChapter:
            command = jumpVtsPtt(chapter, title);
            break;
        case MenuButtonKind::LinkMenu:
            command = linkPgcn(pgcNumber);
            break;
        default:
            break;
    }
    addButton(*slot->openMenu, button(x1, y1, x2, y2, command));
    return Outcome::Done;
}

Outcome AuthoringProject::endMenu() {
    Slot* slot = current();
    // Appending only what is still pending keeps a repeated endMenu() from listing a PGC twice.
    if (!slot || !slot->menuPgcs || !slot->pendingMenu) return Outcome::Done;
    // A menu page starts on its first button, whatever number the page before had selected.
    if (!slot->pendingMenu->buttons.empty())
        slot->pendingMenu->preCommands.push_back(setHighlightedButton(1));
    slot->menuPgcs->pgcs.push_back(std::move(slot->pendingMenu));
    return Outcome::Done;
}

Outcome AuthoringProject::endMenus() {
    Slot* slot = current();
    if (!slot || !slot->menuPgcs) return Outcome::Done;
    addLanguage(*slot->menus, "en", std::move(slot->menuPgcs));
    return Outcome::Done;
}

Outcome AuthoringProject::run(const AuthoringProgress& progress,
                              const std::function<void(const std::string& vobFile)>& vobRead) {
    if (m_ran || m_outputFolder.empty() || m_titlesetCount == 0) return Outcome::Refused;
    m_ran = true;
    AuthoringRun engine(progress, vobRead);
    // The manager lists titlesets up to the highest number written: with an earlier titleset in
    // the folder, the new ones would otherwise be left out of the title table.
    int highest = m_titlesetCount;
    for (int i = 0; i < m_titlesetCount; ++i) {
        Slot& slot = *m_slots[i];
        if (!slot.titles) slot.titles = std::make_unique<PgcGroup>(DomainKind::Titles);
        if (!slot.menus->languages.empty() && slot.menus->languages.front().group)
            returnToTheAlbumLeft(*slot.titles, *slot.menus->languages.front().group);
        highest =
            std::max(highest, engine.createTitleset(*slot.menus, *slot.titles, m_outputFolder));
        m_slots[i].reset();
    }
    if (!m_managerMenus) m_managerMenus = std::make_unique<MenuGroup>();
    engine.createManager(m_firstPlay.get(), *m_managerMenus, m_outputFolder, highest);
    m_managerMenus.reset();
    return Outcome::Done;
}

const MenuGroup* AuthoringProject::menuGroup(int slot) const {
    if (slot < 0 || slot >= m_titlesetCount || !m_slots[slot]) return nullptr;
    return m_slots[slot]->menus.get();
}

const PgcGroup* AuthoringProject::titleGroup(int slot) const {
    if (slot < 0 || slot >= m_titlesetCount || !m_slots[slot]) return nullptr;
    return m_slots[slot]->titles.get();
}

const PgcGroup* AuthoringProject::menuPgcGroup(int slot) const {
    if (slot < 0 || slot >= m_titlesetCount || !m_slots[slot]) return nullptr;
    const Slot& s = *m_slots[slot];
    if (s.menuPgcs) return s.menuPgcs.get();
    if (!s.menus->languages.empty()) return s.menus->languages.front().group.get();
    return nullptr;
}

}  // namespace tavrel::author
