// SPDX-License-Identifier: GPL-3.0-or-later
#include "pipeline/temp_names.h"

#include <algorithm>

#include "base/folders.h"
#include "base/text.h"
#include "menu/page_renderer.h"

namespace tavrel::pipeline {

using base::formatText;

namespace {

// A file name holds at most 255 bytes; the title part leaves room for the index prefix and the
// longest suffix ("_99_sub.vob"). The numbered prefixes keep cut names apart.
constexpr size_t kMaxTitleBytes = 200;

// Once the shared cleaning is done, part[cut] is the first byte to be dropped, so the loop tests
// whether a character straddles the cut. With a three-byte character in bytes 199 to 201,
// part[200] is a continuation byte, cut steps back to 199 and the whole character goes. The early
// return for short names keeps that index inside the string.
std::string sanitizeFileNamePart(const std::string& title) {
    std::string part = base::sanitizeFileNamePart(title);
    if (part.size() <= kMaxTitleBytes) return part;
    size_t cut = kMaxTitleBytes;
    // Never inside a UTF-8 sequence: step back over continuation bytes.
    while (cut > 0 && (static_cast<unsigned char>(part[cut]) & 0xC0) == 0x80) --cut;
    part.resize(cut);
    return part;
}

}  // namespace

TempNames::TempNames(const std::string& temporaryFolder)
    : m_folder(base::withTrailingSlash(temporaryFolder)) {}

// The prefix uses the numbers as passed, and cleanupFiles passes 0-based ones: the third song of
// the first album starts with "0_2_". Two songs with the same title therefore still get different
// files.
std::string TempNames::songBase(int album, int song, const std::string& title) const {
    return m_folder + formatText("%d_%d_", album, song) + sanitizeFileNamePart(title);
}

std::string TempNames::songVideo(int album, int song, const std::string& title) const {
    return songBase(album, song, title) + ".m2v";
}

std::string TempNames::songVob(int album, int song, const std::string& title) const {
    return songBase(album, song, title) + ".vob";
}

std::string TempNames::pageSubpicture(const std::string& parentTitle, int page) const {
    return m_folder + sanitizeFileNamePart(parentTitle) + formatText("_%d", page) + "_sub.vob";
}

std::string TempNames::menuVideo(const std::string& firstAlbumTitle) const {
    return m_folder + sanitizeFileNamePart(firstAlbumTitle) + ".m2v";
}

std::string TempNames::menuVob(const std::string& firstAlbumTitle) const {
    return m_folder + sanitizeFileNamePart(firstAlbumTitle) + ".vob";
}

// Every caller must take the page names from here so that the files written and the files deleted
// agree. With six entries a page, 13 albums give pages starting at albums 0, 6 and 12.
std::vector<std::string> menuPageTitles(const BuildDisc& disc) {
    std::vector<std::string> titles;
    if (disc.albums.size() < 2) return titles;
    for (size_t a = 0; a < disc.albums.size(); a += menu::kEntriesPerPage) {
        std::string title = disc.albums[a].title;
        auto taken = [&](const std::string& name) {
            return std::find(titles.begin(), titles.end(), name) != titles.end();
        };
        // The first page to use a title keeps it plain. A page starting at album 12 that repeats
        // it becomes 12 / 6 + 1, "(page 3)".
        if (taken(title))
            title += formatText(" (page %d)", static_cast<int>(a) / menu::kEntriesPerPage + 1);
        titles.push_back(title);
    }
    return titles;
}

// Only builds names and never looks at the disk, so the disc passed must carry the same titles and
// order as the one that was built.
std::vector<std::string> cleanupFiles(const BuildDisc& disc, const TempNames& names) {
    std::vector<std::string> files;
    const int albums = static_cast<int>(disc.albums.size());
    for (int a = 0; a < albums; ++a) {
        const BuildAlbum& album = disc.albums[a];
        const int songs = static_cast<int>(album.songs.size());
        for (int s = 0; s < songs; ++s) files.push_back(names.songVob(a, s, album.songs[s].title));
        // Seven songs give first = 0 and 6, so pages 1 and 2; an album without songs adds no page.
        for (int first = 0; first < songs; first += menu::kEntriesPerPage)
            files.push_back(names.pageSubpicture(album.title, first / menu::kEntriesPerPage + 1));
    }
    const std::vector<std::string> menus = menuPageTitles(disc);
    for (size_t p = 0; p < menus.size(); ++p) {
        files.push_back(names.menuVob(menus[p]));
        files.push_back(names.pageSubpicture(disc.title, static_cast<int>(p) + 1));
    }
    return files;
}

// Extends cleanupFiles instead of repeating it, so a file added there is covered here too.
std::vector<std::string> allIntermediateFiles(const BuildDisc& disc, const TempNames& names) {
    std::vector<std::string> files = cleanupFiles(disc, names);
    const int albums = static_cast<int>(disc.albums.size());
    for (int a = 0; a < albums; ++a) {
        const BuildAlbum& album = disc.albums[a];
        for (int s = 0; s < static_cast<int>(album.songs.size()); ++s) {
            const std::string& title = album.songs[s].title;
            files.push_back(names.songVideo(a, s, title));
        }
    }
    for (const std::string& menu : menuPageTitles(disc)) {
        files.push_back(names.menuVideo(menu));
    }
    return files;
}

}  // namespace tavrel::pipeline
