// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <memory>

#include "menu/thumbnail_loader.h"
#include "support/temp_folder.h"
#include "thumbnail_fixtures.h"

// The loader's threads: this file is also built with ThreadSanitizer into a test of its own
// (tests/menu/CMakeLists.txt), so a data race in the loader fails CTest.
namespace tavrel::menu {
namespace {

using testing::CollectingList;
using testing::makeJpeg;

TEST(ThumbnailLoaderThreads, StartedStoppedAndRestartedFiftyTimes) {
    testing::TempFolder pictures;
    for (const char* name : {"a.jpg", "b.jpg", "c.jpg"})
        makeJpeg(pictures.file(name), 640, 480, "red");
    testing::writeFile(pictures.file("notes.txt"), "not a picture");
    testing::TempFolder other;
    makeJpeg(other.file("only.jpg"), 300, 200, "white");
    CollectingList list;
    {
        ThumbnailLoader loader(140, list.receiver());
        for (int i = 0; i < 50; ++i) {
            loader.load(i % 2 ? other.path() : pictures.path());
            if (i % 3 == 0) loader.stop();
        }
        loader.load(pictures.path());
        loader.waitUntilIdle();
        EXPECT_EQ(list.items().size(), 3u);
        // Waiting loads of the same folder run to the end; dropped ones never begin.
        EXPECT_EQ(list.clears(), list.finished());
    }
    // Loaders destroyed while they work never call their receiver afterwards.
    for (int i = 0; i < 50; ++i) {
        auto collected = std::make_unique<CollectingList>();
        {
            ThumbnailLoader loader(140, collected->receiver());
            loader.load(pictures.path());
            if (i % 2) loader.load(other.path());
        }
        collected.reset();
    }
}

}  // namespace
}  // namespace tavrel::menu
