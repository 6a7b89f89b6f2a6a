// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The disc's structure worked out from the audio list and the build's options alone, before any
// engine runs: one title per album, every song's page with its buttons and their targets, the
// album-menu pages when there is more than one album, and every intermediate file's name. Plain
// values; disc_structure.h carries a plan out. Throws nothing.
#include <string>
#include <vector>

#include "author/authoring_project.h"
#include "pipeline/build_engines.h"
#include "pipeline/temp_names.h"

namespace tavrel::pipeline {

struct StructureOptions {
    std::string destinationFolder;
    TvMode tvMode = TvMode::Ntsc;
};

// Page flags of the page starting at entry `first` among `count` entries.
int pageFlags(int first, int count, bool withMenu);

// A button the page shows in `slot` (0-5 its entries, then previous, next, menu); it is made
// only when the drawn page has a rectangle there.
struct TitleButtonPlan {
    int slot = 0;
    author::TitleButtonKind kind = author::TitleButtonKind::LinkProgram;
    int program = 0;   // 1-based, for LinkProgram
    int menuPage = 0;  // 1-based page of albums listing this album, for CallRootMenu
};

struct MenuButtonPlan {
    int slot = 0;
    author::MenuButtonKind kind = author::MenuButtonKind::PlayTitle;
    int title = 0;     // 1-based album, for PlayTitle
    int menuPage = 0;  // 1-based, for LinkMenu
};

// One song: its page drawn with the song marked, its still, its VOB, its program's buttons.
struct SongPlan {
    int album = 0;  // 0-based
    int song = 0;   // 0-based within the album
    double duration = 0.0;
    // The song (index into StructurePlan::songs) whose drawing writes page.subpicturePath.
    int subpictureWriter = 0;
    PageRequest page;  // picture and sub-picture paths filled in
    SongSource source;  // the song's own audio, converted into the VOB
    std::string video;
    std::string vob;
    std::vector<TitleButtonPlan> buttons;
};

// One album: a title whose programs are `songCount` songs from `firstSong` on.
struct TitlePlan {
    int titleNumber = 0;  // 1-based
    author::PostKind postKind = author::PostKind::PlayTitle;
    int firstSong = 0;  // index into StructurePlan::songs
    int songCount = 0;
};

// One page of up to six albums, without audio.
struct MenuPagePlan {
    PageRequest page;
    std::string video;
    std::string vob;
    std::vector<MenuButtonPlan> buttons;
};

struct StructurePlan {
    std::vector<SongPlan> songs;  // in disc order
    std::vector<TitlePlan> titles;
    std::vector<MenuPagePlan> menus;  // empty with one album
};

StructurePlan planDiscStructure(const BuildDisc& disc, const TempNames& names,
                                const StructureOptions& options);

}  // namespace tavrel::pipeline
