// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Real VIDEO_TS folders to make images of: albums of songs authored by the engine from the
// multiplexer's VOBs (one song VOB reused for every song), with one album menu page when there
// is more than one album.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "author/authoring_project.h"
#include "author/disc_media.h"

namespace tavrel::burn {

// Authors the albums (song counts) into output/VIDEO_TS.
inline void authorDisc(const author::DiscMedia& media, const std::string& output,
                       const std::vector<int>& albums) {
    author::AuthoringProject project;
    ASSERT_EQ(project.setOutputFolder(output), author::Outcome::Done);
    ASSERT_EQ(project.beginTitleset(), author::Outcome::Done);
    for (std::size_t album = 0; album < albums.size(); ++album) {
        ASSERT_EQ(project.beginTitle(&author::kPipelinePalette, author::PostKind::PlayTitle,
                                     static_cast<int>(album + 1)),
                  author::Outcome::Done);
        for (int song = 0; song < albums[album]; ++song) {
            ASSERT_EQ(project.beginTitleVob(media.songVob, media.subpicture),
                      author::Outcome::Done);
            ASSERT_EQ(project.endTitleVob(), author::Outcome::Done);
        }
        ASSERT_EQ(project.endTitle(), author::Outcome::Done);
    }
    if (albums.size() > 1) {
        ASSERT_EQ(project.beginMenu(true, media.menuVob, &author::kPipelinePalette),
                  author::Outcome::Done);
        for (std::size_t album = 0; album < albums.size() && album < 6; ++album) {
            const author::Rect r = author::slotRect(static_cast<int>(album));
            ASSERT_EQ(project.addMenuButton(author::MenuButtonKind::PlayTitle, r.x1, r.y1, r.x2,
                                            r.y2 + 3, static_cast<int>(album + 1), 0, 0),
                      author::Outcome::Done);
        }
        ASSERT_EQ(project.endMenu(), author::Outcome::Done);
    }
    ASSERT_EQ(project.endMenus(), author::Outcome::Done);
    ASSERT_EQ(project.run(), author::Outcome::Done);
}

}  // namespace tavrel::burn
