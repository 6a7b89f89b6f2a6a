// SPDX-License-Identifier: GPL-3.0-or-later
#include "menu/thumbnail_loader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

#include "image_test_util.h"
#include "menu/background_folder.h"
#include "support/temp_folder.h"
#include "thumbnail_fixtures.h"

namespace tavrel::menu {
namespace {

using testing::CollectingList;
using testing::makeJpeg;

// Checks ThumbnailLoader from the receiver's side: what it passes to the list, in which order, and
// what the pixels hold. Each loader test gives CollectingList's callbacks to a loader, calls
// load(), then waitUntilIdle(), and only then looks at the collected items, since loading goes on
// in the background. The fixture tests share one folder of pictures made once for the suite, while
// the bad-input test fills a folder of its own. Pixels are taken from packed rows of three bytes
// each and compared as colour values.
std::uint32_t at(const Thumbnail& t, int x, int y) {
    const std::uint8_t* p = t.pixels.data() + (std::size_t(y) * std::size_t(t.size) + x) * 3;
    return colourRef(p[2], p[1], p[0]);
}

// JPEG is lossy, so each channel may be off by up to 8: 250 passes for 255, 246 does not. Red is
// the lowest byte of the value.
bool near(std::uint32_t colour, int red, int green, int blue) {
    auto close = [](int a, int b) { return std::abs(a - b) <= 8; };
    return close(int(colour & 0xFF), red) && close(int(colour >> 8 & 0xFF), green) &&
           close(int(colour >> 16 & 0xFF), blue);
}

// The result points into the caller's vector, so the tests keep items in a local variable while
// they use it.
const Thumbnail* byLabel(const std::vector<Thumbnail>& items, const std::string& label) {
    for (const Thumbnail& t : items)
        if (t.label == label) return &t;
    return nullptr;
}

TEST(ThumbnailFit, KeepsTheAspectRatioAndNeverEnlarges) {
    EXPECT_EQ(fitThumbnail(1000, 500, 140), (FittedSize{140, 70}));
    EXPECT_EQ(fitThumbnail(500, 1000, 140), (FittedSize{70, 140}));
    EXPECT_EQ(fitThumbnail(100, 80, 140), (FittedSize{100, 80}));
    EXPECT_EQ(fitThumbnail(300, 300, 140), (FittedSize{140, 140}));
    // 500 * 140 / 1001 is 69.93: the shorter side is cut down, not rounded to 70.
    EXPECT_EQ(fitThumbnail(1001, 500, 140), (FittedSize{140, 69}));
    EXPECT_EQ(fitThumbnail(140, 140, 140), (FittedSize{140, 140}));
}

class ThumbnailLoaderTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        s_folder = new testing::TempFolder;
        makeJpeg(s_folder->file("wide.jpg"), 1000, 500, "red");
        makeJpeg(s_folder->file("small.jpg"), 100, 80, "lime");
        // Only the last extension may go from the label, and a capital one must count as a
        // picture.
        makeJpeg(s_folder->file("name.with.dots.JPG"), 64, 64, "blue");
        testing::writeFile(s_folder->file("readme.txt"), "not a picture");
        // The bytes are those of a good picture, so only the leading dot can keep it out of the
        // list.
        testing::writeFile(s_folder->file(".hidden.jpg"),
                           testing::readFile(s_folder->file("small.jpg")));
        std::filesystem::create_directory(s_folder->file("folder.jpg"));
    }
    static void TearDownTestSuite() { delete s_folder; }
    static testing::TempFolder* s_folder;
};
testing::TempFolder* ThumbnailLoaderTest::s_folder = nullptr;

TEST_F(ThumbnailLoaderTest, PicturesOfTheFolderBecomeFittedCentredThumbnails) {
    CollectingList list;
    ThumbnailLoader loader(140, list.receiver());
    loader.load(s_folder->path());
    loader.waitUntilIdle();
    const std::vector<Thumbnail> items = list.items();
    std::vector<std::string> labels = list.labels();
    // Sorted so that this check does not depend on the listing order, which is tested below.
    std::sort(labels.begin(), labels.end());
    EXPECT_EQ(labels, (std::vector<std::string>{"name.with.dots", "small", "wide"}));
    EXPECT_EQ(list.finished(), 1);

    // Items come in listing order and know their place among the counted entries.
    const std::vector<std::string> names = listBackgroundFolder(s_folder->path());
    for (const Thumbnail& t : items) {
        ASSERT_LT(std::size_t(t.position), names.size());
        // Folder and name are joined without a separator, so the folder's path has to end in one.
        EXPECT_EQ(t.path, s_folder->path() + names[std::size_t(t.position)]);
        EXPECT_EQ(t.size, 140);
        EXPECT_EQ(t.pixels.size(), 140u * 140u * 3u);
    }
    // Positions rise but may have gaps, as an entry that gives no thumbnail still takes a place.
    for (std::size_t i = 1; i < items.size(); ++i)
        EXPECT_LT(items[i - 1].position, items[i].position);

    // 1000 x 500 becomes 140 x 70 at (0, 35).
    const Thumbnail* wide = byLabel(items, "wide");
    ASSERT_TRUE(wide);
    // (140 - 70) / 2 = 35 white rows lie above, so red fills rows 35 to 104. Columns 0 and 139
    // show that it spans the full width.
    for (int x : {0, 70, 139}) {
        EXPECT_EQ(at(*wide, x, 34), 0xFFFFFFu);
        EXPECT_TRUE(near(at(*wide, x, 35), 255, 0, 0));
        EXPECT_TRUE(near(at(*wide, x, 104), 255, 0, 0));
        EXPECT_EQ(at(*wide, x, 105), 0xFFFFFFu);
    }
    // 100 x 80 stays 100 x 80 at (20, 30).
    const Thumbnail* small = byLabel(items, "small");
    ASSERT_TRUE(small);
    EXPECT_EQ(at(*small, 19, 60), 0xFFFFFFu);
    EXPECT_TRUE(near(at(*small, 20, 30), 0, 255, 0));
    EXPECT_TRUE(near(at(*small, 119, 109), 0, 255, 0));
    EXPECT_EQ(at(*small, 120, 60), 0xFFFFFFu);
    EXPECT_EQ(at(*small, 60, 29), 0xFFFFFFu);
    EXPECT_EQ(at(*small, 60, 110), 0xFFFFFFu);
}

TEST_F(ThumbnailLoaderTest, MissingOrEmptyFolderLeavesTheListEmpty) {
    CollectingList list;
    ThumbnailLoader loader(140, list.receiver());
    for (const std::string& folder : {std::string(), s_folder->file("missing")}) {
        loader.load(folder);
        // Waiting between the loads lets each one run to its end, so that the two clears and two
        // finishes below are certain.
        loader.waitUntilIdle();
        EXPECT_TRUE(list.items().empty());
    }
    EXPECT_EQ(list.clears(), 2);
    EXPECT_EQ(list.finished(), 2);
}

TEST(ThumbnailLoaderBadInput, FiveHundredFilesGiveThumbnailsOfTheGoodOnesOnly) {
    testing::TempFolder folder;
    const std::string model = folder.file("model.jpeg");
    makeJpeg(model, 64, 48, "yellow");
    const std::string good = testing::readFile(model);
    // The model must not count among the 500 entries or show up as a thumbnail.
    std::filesystem::remove(model);
    makeJpeg(folder.file("huge.jpg"), 8000, 8000, "gray");
    // A header that claims 30000 x 30000 pixels: refused before any memory is taken.
    std::string claimed = good;
    // FF C0 opens the baseline frame header: two length bytes and one precision byte follow, then
    // height at +5 and width at +7, high byte first. 30000 is 0x7530.
    const std::size_t sof = claimed.find("\xFF\xC0");
    ASSERT_NE(sof, std::string::npos);
    claimed[sof + 5] = char(30000 >> 8), claimed[sof + 6] = char(30000 & 0xFF);
    claimed[sof + 7] = char(30000 >> 8), claimed[sof + 8] = char(30000 & 0xFF);
    testing::writeFile(folder.file("claims.jpg"), claimed);
    const char* extensions[] = {".jpg", ".gif", ".bmp", ".tga", ".pcx", ".ico", ".wmf"};
    // huge.jpg and claims.jpg are there already, so the loop adds 498 files, with i from 0 to 497.
    int files = 2;
    for (int i = 0; files < 500; ++i) {
        const std::string n = std::to_string(i);
        switch (i % 4) {
            case 0:
                testing::writeFile(folder.file("good" + n + ".jpg"), good);
                break;
            case 1:
                testing::writeFile(folder.file("cut" + n + ".jpg"),
                                   good.substr(0, good.size() / 2));
                break;
            case 2:
                // i % 7 reaches all seven extensions, as i grows by 4 between these files. For i =
                // 2 this writes 102 bytes of value 74 to a ".bmp".
                testing::writeFile(folder.file("noise" + n + extensions[i % 7]),
                                   std::string(std::size_t(100 + i), char(i * 37)));
                break;
            default:
                testing::writeFile(folder.file("text" + n + ".txt"), "words " + n);
        }
        ++files;
    }
    ASSERT_EQ(listBackgroundFolder(folder.path()).size(), 500u);

    CollectingList list;
    ThumbnailLoader loader(140, list.receiver());
    loader.load(folder.path());
    loader.waitUntilIdle();
    std::vector<std::string> labels = list.labels();
    int goods = 0;
    bool huge = false;
    for (const std::string& label : labels) {
        if (label == "huge")
            huge = true;
        else
            EXPECT_EQ(label.rfind("good", 0), 0u) << label;
        goods += label != "huge";
    }
    // i = 0, 4, ... 496 makes 125 good files.
    EXPECT_EQ(goods, 125);
    EXPECT_TRUE(huge);
    const std::vector<Thumbnail> items = list.items();
    const Thumbnail* big = byLabel(items, "huge");
    ASSERT_TRUE(big);
    // A square picture fills all 140 x 140 pixels, so even the corners are grey and not border.
    EXPECT_TRUE(near(at(*big, 0, 0), 128, 128, 128));
    EXPECT_TRUE(near(at(*big, 139, 139), 128, 128, 128));
}

}  // namespace
}  // namespace tavrel::menu
