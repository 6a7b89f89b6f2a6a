// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The program's folders. Every folder text ends with "/"; nothing here throws.
//  - data folder (read-only: backgrounds, tips, help, version.ini, link.ini): TAVREL_DATA_DIR,
//    else ../share/tavrel beside the program, else the build tree's res/.
//  - config folder (writable: option.ini and the like): TAVREL_CONFIG_DIR, else
//    $XDG_CONFIG_HOME/tavrel/ (default ~/.config/tavrel/).
#include <string>

namespace tavrel::base {

std::string dataFolder();
std::string configFolder();    // created on first use
std::string homeFolder();      // $HOME/, or the user database's home

// Appends "/" unless the text already ends with one (an empty text stays empty).
std::string withTrailingSlash(std::string folder);

// Creates folder and its parents; true when it exists afterwards.
bool createFolders(const std::string& folder);

}  // namespace tavrel::base
