// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/thumbnail_list.h"

#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QTest>
#include <memory>
#include <set>

#include "base/folders.h"
#include "menu/background_folder.h"
#include "support/process.h"
#include "support/temp_folder.h"
#include "widget_wait.h"

namespace tavrel::ui {
namespace {

// These tests drive the list the way the event loop would: they load a folder, wait and then look
// at items, clicks or sizes. Items are read only after waitFor has seen loading() turn false,
// because loadFolder can return before the thumbnails are in. Two tests use the built-in
// backgrounds, the last a temporary folder of large JPEGs that keeps the loader busy.
QString backgroundFolder() { return QString::fromStdString(base::dataFolder() + "background"); }

TEST(ThumbnailList, ShowsTheBuiltInBackgroundsWithoutTheirExtensions) {
    ThumbnailList list;
    list.resize(300, 400);
    list.show();
    list.loadFolder(backgroundFolder());
    ASSERT_TRUE(testing::waitFor([&] { return !list.loading(); }));
    std::set<QString> labels;
    for (int i = 0; i < list.count(); ++i) {
        labels.insert(list.item(i)->text());
        // value(0) yields an invalid QSize for an icon without sizes, so a missing picture fails
        // here rather than reading past the list.
        EXPECT_EQ(list.item(i)->icon().availableSizes().value(0), QSize(140, 140));
    }
    EXPECT_EQ(labels,
              (std::set<QString>{"aurora", "night", "ocean", "paper", "plasma", "sky", "sunset"}));
}

TEST(ThumbnailList, AClickReportsTheFilesPlaceAmongTheFolderEntries) {
    ThumbnailList list;
    list.resize(320, 800);
    list.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&list));
    list.loadFolder(backgroundFolder());
    ASSERT_TRUE(testing::waitFor([&] { return !list.loading(); }));
    // The reported position is checked as an index into this listing, not against the row i.
    const std::vector<std::string> names =
        menu::listBackgroundFolder(backgroundFolder().toStdString());
    QSignalSpy clicks(&list, &ThumbnailList::thumbnailClicked);
    ASSERT_GE(list.count(), 3);
    for (int i : {0, list.count() - 1}) {
        QListWidgetItem* item = list.item(i);
        // The last item may lie below the visible part; visualItemRect is in viewport coordinates,
        // so it is read only after scrolling.
        list.scrollToItem(item);
        QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, list.visualItemRect(item).center());
        ASSERT_FALSE(clicks.isEmpty());
        const int position = clicks.back()[0].toInt();
        const QString path = clicks.back()[1].toString();
        // The cast turns a negative position into a huge number, so this also stops -1 before it
        // indexes names.
        ASSERT_LT(std::size_t(position), names.size());
        EXPECT_EQ(path,
                  backgroundFolder() + "/" + QString::fromStdString(names[std::size_t(position)]));
        EXPECT_TRUE(path.endsWith(item->text() + ".jpg") || path.endsWith(item->text() + ".gif"));
        EXPECT_TRUE(item->isSelected());
    }
    // Empty space: nothing.
    const int before = int(clicks.size());
    QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, QPoint(315, 795));
    EXPECT_EQ(int(clicks.size()), before);
}

TEST(ThumbnailList, DestroyedWhileLoadingOrResizedNothingArrivesLate) {
    testing::TempFolder folder;
    ASSERT_EQ(testing::runProcess({"ffmpeg", "-nostdin", "-v", "error", "-f", "lavfi", "-i",
                                   "testsrc=s=1600x1200", "-frames:v", "1", folder.file("big.jpg")})
                  .exitStatus,
              0);
    const std::string big = testing::readFile(folder.file("big.jpg"));
    for (int i = 0; i < 20; ++i) testing::writeFile(folder.file(std::to_string(i) + ".jpg"), big);
    for (int round = 0; round < 10; ++round) {
        auto list = std::make_unique<ThumbnailList>();
        list->loadFolder(QString::fromStdString(folder.path()));
        // Waits of 0, 3, up to 27 ms let the destruction land at different stages of loading; odd
        // rounds also change the size just before it.
        QTest::qWait(round * 3);
        if (round % 2) list->setThumbnailSize(64);
        list.reset();
        // Whatever the loader had queued goes with the list.
        QCoreApplication::processEvents();
    }
    ThumbnailList list;
    list.loadFolder(QString::fromStdString(folder.path()));
    list.setThumbnailSize(64);
    ASSERT_TRUE(testing::waitFor([&] { return !list.loading(); }));
    // 20 numbered copies plus big.jpg: resizing during the load must neither drop nor double an
    // item.
    EXPECT_EQ(list.count(), 21);
    EXPECT_EQ(list.iconSize(), QSize(64, 64));
}

}  // namespace
}  // namespace tavrel::ui
