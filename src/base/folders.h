// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The program's folders. Every folder text ends with "/"; nothing here throws.
//  - data folder (read-only: backgrounds, tips, help, version.ini, link.ini): TAVREL_DATA_DIR,
//    else ../share/tavrel beside the program, else the build tree's res/.
//  - config folder (writable: option.ini and the like): TAVREL_CONFIG_DIR, else
//    $XDG_CONFIG_HOME/tavrel/ (default ~/.config/tavrel/); made by the first file written there.
//  - the default temporary folder: $XDG_CACHE_HOME/tavrel/ (default ~/.cache/tavrel/); made by
//    the first build that needs it.
#include <string>
#include <vector>

namespace tavrel::base {

std::string dataFolder();
std::string configFolder();
std::string defaultTemporaryFolder();
std::string homeFolder();  // $HOME/, or the user database's home

// Appends "/" unless the text already ends with one (an empty text stays empty).
std::string withTrailingSlash(std::string folder);

// Creates folder and its parents; true when it exists afterwards.
bool createFolders(const std::string& folder);

// The folders one piece of work made for itself; those it leaves empty go with the object, so
// a build or a rip leaves no empty folder behind. Folders that were there before stay.
class MadeFolders {
public:
    MadeFolders() = default;
    ~MadeFolders();
    MadeFolders(const MadeFolders&) = delete;
    MadeFolders& operator=(const MadeFolders&) = delete;

    // As createFolders, remembering the folders it made.
    bool create(const std::string& folder);

private:
    std::vector<std::string> m_made;  // outermost first
};

}  // namespace tavrel::base
