// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Names of the intermediate files of a build in the temporary folder: still videos, VOBs and
// sub-picture files of song pages and album-menu pages.
// Titles come from outside, so every title passes through base::sanitizeFileNamePart and no
// name can leave the temporary folder; a title part longer than 200 bytes is cut (at a UTF-8
// character boundary) so every name fits a file system. The folder gets a trailing "/".
#include <string>
#include <vector>

#include "pipeline/build_types.h"

namespace tavrel::pipeline {

class TempNames {
public:
    explicit TempNames(const std::string& temporaryFolder);

    const std::string& folder() const { return m_folder; }

    // Song files: "<A>_<S>_<title>" plus ".m2v", ".vob".
    std::string songVideo(int album, int song, const std::string& title) const;
    std::string songVob(int album, int song, const std::string& title) const;

    // "<parent title>_<page>_sub.vob" with the 1-based page number, for album pages (parent =
    // album title) and album-menu pages (parent = disc title).
    std::string pageSubpicture(const std::string& parentTitle, int page) const;

    // Album-menu page files, named from the title of the page's first album.
    std::string menuVideo(const std::string& firstAlbumTitle) const;
    std::string menuVob(const std::string& firstAlbumTitle) const;

private:
    std::string songBase(int album, int song, const std::string& title) const;

    std::string m_folder;
};

// The title each album-menu page's files are named from: the title of the page's first album,
// with " (page P)" added when an earlier page already used that title (a project file keeps
// titles as stored), so one page's VOB never overwrites another's. Empty with one album.
std::vector<std::string> menuPageTitles(const BuildDisc& disc);

// The files of a build that clean-up deletes: every song VOB, every album page's sub-picture
// file and, with more than one album, the album-menu VOBs and their sub-picture files.
std::vector<std::string> cleanupFiles(const BuildDisc& disc, const TempNames& names);

// Every intermediate a build can leave, still videos included; removed when a build fails or
// is cancelled half-way.
std::vector<std::string> allIntermediateFiles(const BuildDisc& disc, const TempNames& names);

}  // namespace tavrel::pipeline
