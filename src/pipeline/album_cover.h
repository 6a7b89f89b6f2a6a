// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// An album's cover as the background of its pages: the picture embedded in its first song, else
// a cover.jpg, folder.jpg or front.jpg (any case; .jpeg and .png too) beside that song, decoded
// by media, cropped to the page's shape and filling the whole canvas. Pictures that cannot be
// used are passed over with the reason; nothing here throws.
#include <optional>
#include <string>
#include <vector>

#include "base/disc_format.h"
#include "menu/page_renderer.h"

namespace tavrel::pipeline {

struct AlbumCover {
    std::optional<menu::PageBackground> background;  // none: the chosen background stays
    std::vector<std::string> problems;               // "path: reason", one per picture passed over
};

// The cover pictures beside a song, in the order they are tried.
std::vector<std::string> coverFilesBeside(const std::string& songPath);

AlbumCover albumCover(const std::string& firstSongPath, bool ntsc, base::PageShape shape);

}  // namespace tavrel::pipeline
