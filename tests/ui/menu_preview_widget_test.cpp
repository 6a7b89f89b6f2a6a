// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/menu_preview_widget.h"

#include <gtest/gtest.h>

#include <QSignalSpy>

#include "menu/image.h"
#include "project/audio_list.h"
#include "support/scripted_host.h"
#include "support/temp_folder.h"

namespace tavrel::ui {
namespace {

// Columns of rows 50..69 holding text (anything but the plain background).
int textPixels(const QImage& page) {
    int n = 0;
    for (int y = 50; y < 70; ++y)
        for (int x = 0; x < page.width(); ++x) n += page.pixel(x, y) != page.pixel(0, 0);
    return n;
}

TEST(MenuPreviewWidget, FollowsTheAudioListAndKeepsItsBackgroundOnAFailedLoad) {
    testing::TempFolder folder;
    menu::Image plain;
    ASSERT_TRUE(plain.create(518, 360, 24));
    ASSERT_TRUE(plain.saveBmp24(folder.file("black.bmp")));
    testing::ScriptedHost host;
    project::AudioList list(host);
    MenuPreviewWidget preview(host);
    EXPECT_EQ(preview.sizeHint(), QSize(513, 360));  // it may grow, keeping its shape
    EXPECT_EQ(preview.minimumSize(), QSize(513, 360));
    // No background yet: white, no text.
    EXPECT_EQ(preview.pageCopy().pixel(10, 60), qRgb(255, 255, 255));
    EXPECT_EQ(textPixels(preview.pageCopy()), 0);

    ASSERT_TRUE(preview.loadBackground(folder.file("black.bmp")));
    preview.setAudioList(&list);
    const int empty = textPixels(preview.pageCopy());  // "Tavrel"
    EXPECT_GT(empty, 0);

    QSignalSpy redrawn(&preview, &MenuPreviewWidget::redrawn);
    list.AddAlbum();
    list.AddAlbum();  // two albums: "Album 1 - ..." becomes the album's name alone
    EXPECT_GE(redrawn.count(), 2);
    EXPECT_NE(textPixels(preview.pageCopy()), empty);

    EXPECT_FALSE(preview.loadBackground(folder.file("missing.jpg")));
    ASSERT_EQ(host.messages.size(), 1u);
    EXPECT_EQ(host.messages[0].text, "Can not load file " + folder.file("missing.jpg"));
    EXPECT_EQ(preview.pageCopy().pixel(5, 5), qRgb(0, 0, 0));
    preview.setAudioList(nullptr);
    list.AddAlbum();  // no listener left: nothing to redraw
}

}  // namespace
}  // namespace tavrel::ui
