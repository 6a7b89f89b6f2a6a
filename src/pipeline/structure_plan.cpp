// SPDX-License-Identifier: GPL-3.0-or-later
#include "pipeline/structure_plan.h"

#include <algorithm>

namespace tavrel::pipeline {

namespace {

using author::MenuButtonKind;
using author::TitleButtonKind;

// Lays out a disc as data: a title for each album, a page, still and VOB for each song, and menu
// pages when there are several albums. planDiscStructure walks the disc in order; pageFlags
// decides which labels a page carries, and shownSlots turns the same flags into the slots that
// titleButtons and menuButtons give targets. Albums, songs and pages are indexed from 0, but the
// targets stored in buttons count from 1.
constexpr int kPerPage = menu::kEntriesPerPage;

// The slots a page of `count` entries starting at `first` shows: its entries, then its labels.
std::vector<int> shownSlots(int first, int count, int flags) {
    std::vector<int> shown;
    for (int k = 0; k < std::min(kPerPage, count - first); ++k) shown.push_back(k);
    if (flags & menu::kPagePrevious) shown.push_back(menu::kSlotPrevious);
    if (flags & menu::kPageNext) shown.push_back(menu::kSlotNext);
    if (flags & menu::kPageMenu) shown.push_back(menu::kSlotMenu);
    return shown;
}

// If kPerPage were 6, the page with first = 6 would send Previous to program 6, Next to program 13
// and its first entry to program 7.
std::vector<TitleButtonPlan> titleButtons(int album, int first, int songs, int flags) {
    std::vector<TitleButtonPlan> buttons;
    for (int slot : shownSlots(first, songs, flags)) {
        TitleButtonPlan b;
        b.slot = slot;
        if (slot == menu::kSlotPrevious) {
            b.program = first;  // the last song of the page before
        } else if (slot == menu::kSlotNext) {
            b.program = first + kPerPage + 1;  // the first song of the page after
        } else if (slot == menu::kSlotMenu) {
            b.kind = TitleButtonKind::CallRootMenu;
            // The menu page that lists this album: with 6 to a page, album index 7 is on page 2.
            b.menuPage = album / kPerPage + 1;
        } else {
            b.program = first + slot + 1;
        }
        buttons.push_back(b);
    }
    return buttons;
}

std::vector<MenuButtonPlan> menuButtons(int first, int albums, int flags) {
    // Counted from 0 while menuPage counts from 1, hence `page` for the page before and `page + 2`
    // for the one after: from index 1, the second page, they are 1 and 3.
    const int page = first / kPerPage;
    std::vector<MenuButtonPlan> buttons;
    for (int slot : shownSlots(first, albums, flags)) {
        MenuButtonPlan b;
        b.slot = slot;
        if (slot == menu::kSlotPrevious) {
            b.kind = MenuButtonKind::LinkMenu;
            b.menuPage = page;
        } else if (slot == menu::kSlotNext) {
            b.kind = MenuButtonKind::LinkMenu;
            b.menuPage = page + 2;
        } else {
            b.title = first + slot + 1;
        }
        buttons.push_back(b);
    }
    return buttons;
}

}  // namespace

// Expects `first` to be a multiple of kPerPage. With 6 to a page and 13 entries, first = 0 gets
// Next, 6 gets both and 12 gets Previous; with 12 entries, first = 6 gets no Next.
int pageFlags(int first, int count, bool withMenu) {
    int flags = 0;
    if (first > kPerPage - 1) flags |= menu::kPagePrevious;
    if (first + kPerPage < count) flags |= menu::kPageNext;
    if (withMenu) flags |= menu::kPageMenu;
    return flags;
}

StructurePlan planDiscStructure(const BuildDisc& disc, const TempNames& names,
                                const StructureOptions& options) {
    StructurePlan plan;
    const int albums = static_cast<int>(disc.albums.size());
    for (int a = 0; a < albums; ++a) {
        const BuildAlbum& album = disc.albums[static_cast<size_t>(a)];
        const int songs = static_cast<int>(album.songs.size());
        // Must come before the album's songs are added, as the size of plan.songs is then the
        // index of its first song. An album without songs still gets a title, with a count of 0.
        plan.titles.push_back(
            {a + 1, author::PostKind::PlayTitle, static_cast<int>(plan.songs.size()), songs});
        for (int s = 0; s < songs; ++s) {
            const std::string& title = album.songs[static_cast<size_t>(s)].title;
            SongPlan song;
            song.album = a;
            song.song = s;
            song.duration = album.songs[static_cast<size_t>(s)].duration;
            const int first = s - s % kPerPage;
            // The song is not yet in the plan, so the size is its own index; going back by its
            // place on the page gives the page's first song. With 6 to a page, size 18 and s = 8,
            // first is 6 and the writer is 16.
            song.subpictureWriter = static_cast<int>(plan.songs.size()) - (s - first);
            song.page.albumIndex = a;
            song.page.flags = pageFlags(first, songs, albums > 1);
            song.page.first = first;
            song.page.current = s;
            song.page.tvMode = options.tvMode;
            song.page.subpicturePath = names.pageSubpicture(album.title, first / kPerPage + 1);
            song.video = names.songVideo(a, s, title);
            song.source = {album.songs[static_cast<size_t>(s)].path,
                           album.songs[static_cast<size_t>(s)].range};
            song.vob = names.songVob(a, s, title);
            song.buttons = titleButtons(a, first, songs, song.page.flags);
            plan.songs.push_back(std::move(song));
        }
    }
    // A single album has no menu to return to, which matches `albums > 1` above leaving the Menu
    // label off its pages.
    if (albums < 2) return plan;

    const std::vector<std::string> menuTitles = menuPageTitles(disc);
    for (int i = 0; i < albums; i += kPerPage) {
        const int p = i / kPerPage;
        // Relies on menuPageTitles giving a title for each group of kPerPage albums, in the same
        // order.
        const std::string& firstTitle = menuTitles[static_cast<size_t>(p)];
        MenuPagePlan menu;
        menu.page.albumList = true;
        menu.page.flags = pageFlags(i, albums, false);
        menu.page.first = i;
        // Equal to `first`, so makePageStill passes the sub-picture path for every menu page.
        menu.page.current = i;
        menu.page.tvMode = options.tvMode;
        menu.page.subpicturePath = names.pageSubpicture(disc.title, p + 1);
        menu.video = names.menuVideo(firstTitle);
        menu.vob = names.menuVob(firstTitle);
        menu.buttons = menuButtons(i, albums, menu.page.flags);
        plan.menus.push_back(std::move(menu));
    }
    return plan;
}

}  // namespace tavrel::pipeline
