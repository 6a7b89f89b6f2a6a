// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Checks a finished DVD-Video folder or image the way a remote control uses it: a folder's
// information files first (structure_check.h; a damaged one ends the check there), then from
// first play, every button of every page reached, the end of every chapter and the next and
// previous chapter keys on every chapter, through libdvdnav. Reports damaged information files
// and backups that differ, dead ends, highlighted buttons a page does not have, buttons that
// lead elsewhere than their command says, and VOBU times that run backwards. Read-only; throws
// nothing but std::bad_alloc.
#include <string>
#include <vector>

namespace tavrel::verify {

struct WalkProblem {
    std::string where;  // "title 1, chapter 3", "menu 2 of titleset 1", ...
    std::string what;   // "dead end: ...", "highlighted button 8 of 3", ...
};

struct WalkReport {
    bool opened = false;
    std::string error;       // why the disc could not be opened
    int pages = 0;           // distinct pages (menu PGCs and title chapters) reached
    int buttons = 0;         // buttons pressed
    int chapters = 0;        // chapter ends played
    int chapterKeys = 0;     // next and previous chapter keys pressed
    bool truncated = false;  // the limit of pages was reached
    std::vector<WalkProblem> problems;
};

struct WalkLimits {
    int maxPages = 5000;
};

WalkReport walkDisc(const std::string& disc, const WalkLimits& limits = {});

}  // namespace tavrel::verify
