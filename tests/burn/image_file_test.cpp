// SPDX-License-Identifier: GPL-3.0-or-later
// Writing the image file: nothing at the image path unless every byte was written, an existing
// file replaced only when asked, and the source folder left as it was.
#include "burn/image_file.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <filesystem>

#include "burn/file_list.h"
#include "support/temp_folder.h"
#include "support/video_ts_folder.h"

namespace tavrel::burn {
namespace {

using testing::TempFolder;
namespace fs = std::filesystem;

class ImageFile : public ::testing::Test {
protected:
    void SetUp() override {
        testing::writeSmallVideoTs(m_video, 6 << 20);
        m_before = snapshot();
    }
    void TearDown() override { EXPECT_EQ(snapshot(), m_before) << "the source folder changed"; }

    // Names, sizes and modification times of everything in the source folder.
    std::vector<std::string> snapshot() const {
        std::vector<std::string> seen;
        for (const auto& e : fs::recursive_directory_iterator(m_t.file("disc")))
            seen.push_back(e.path().string() + " " +
                           std::to_string(e.is_regular_file() ? e.file_size() : 0) + " " +
                           std::to_string(e.last_write_time().time_since_epoch().count()));
        std::sort(seen.begin(), seen.end());
        return seen;
    }
    // Everything in the image's folder but the source.
    std::vector<std::string> imageFolder() const {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(m_t.path()))
            if (e.path().filename() != "disc") names.push_back(e.path().filename());
        return names;
    }

    TempFolder m_t;
    std::string m_video = m_t.file("disc/VIDEO_TS/");
    std::string m_image = m_t.file("disc.iso");
    std::vector<std::string> m_before;
};

TEST_F(ImageFile, CancelLeavesNothing) {
    BurnFileList list = BuildFileList(m_video);
    ImageStream stream(list.files, {"disc", 0});
    int calls = 0;
    const ImageWriteResult r =
        writeImageFile(stream, m_image, false, [&](std::uint64_t written, std::uint64_t total) {
            EXPECT_LE(written, total);
            return ++calls < 2;
        });
    EXPECT_FALSE(r.written);
    EXPECT_TRUE(r.cancelled);
    EXPECT_EQ(r.message, "");
    EXPECT_EQ(imageFolder(), std::vector<std::string>{});
}

TEST_F(ImageFile, AFileThatShrankFailsTheImage) {
    BurnFileList list = BuildFileList(m_video);
    ImageStream stream(list.files, {"disc", 0});
    // Another program cuts the VOB after the list was made.
    fs::resize_file(m_video + "VTS_01_1.VOB", 4096);
    const ImageWriteResult r = writeImageFile(stream, m_image, false, {});
    EXPECT_FALSE(r.written);
    EXPECT_EQ(r.message, "Could not read " + m_video +
                             "VTS_01_1.VOB: it became shorter while the disc was written");
    EXPECT_EQ(imageFolder(), std::vector<std::string>{});
    m_before = snapshot();  // the change is the test's, not the image's
}

TEST_F(ImageFile, AFullDiskLeavesNothing) {
    BurnFileList list = BuildFileList(m_video);
    ImageStream stream(list.files, {"disc", 0});
    // The file size limit stands in for a full disk: the write fails part way.
    rlimit old{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old), 0);
    const sighandler_t oldHandler = ::signal(SIGXFSZ, SIG_IGN);
    rlimit small = old;
    small.rlim_cur = 1 << 20;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    const ImageWriteResult r = writeImageFile(stream, m_image, false, {});
    ::setrlimit(RLIMIT_FSIZE, &old);
    ::signal(SIGXFSZ, oldHandler);
    EXPECT_FALSE(r.written);
    EXPECT_EQ(r.message, "Could not write " + m_image + ": File too large");
    EXPECT_EQ(imageFolder(), std::vector<std::string>{});
}

TEST_F(ImageFile, AnExistingFileIsReplacedOnlyWhenAsked) {
    testing::writeFile(m_image, "mine");
    BurnFileList list = BuildFileList(m_video);
    {
        ImageStream stream(list.files, {"disc", 0});
        const ImageWriteResult r = writeImageFile(stream, m_image, false, {});
        EXPECT_FALSE(r.written);
        EXPECT_EQ(r.message, "Could not create " + m_image + ": File exists");
        EXPECT_EQ(testing::readFile(m_image), "mine");
    }
    // Not even when asked: a link, whose target would go, or anything else that is no file.
    testing::writeFile(m_t.file("target"), "theirs");
    fs::remove(m_image);
    fs::create_symlink(m_t.file("target"), m_image);
    ImageStream stream(list.files, {"disc", 0});
    const ImageWriteResult r = writeImageFile(stream, m_image, true, {});
    EXPECT_FALSE(r.written);
    EXPECT_EQ(r.message, m_image + " is a symbolic link, not a file that may be replaced.");
    EXPECT_TRUE(fs::is_symlink(m_image));
    EXPECT_EQ(testing::readFile(m_t.file("target")), "theirs");
    auto names = imageFolder();
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"disc.iso", "target"}));
}

}  // namespace
}  // namespace tavrel::burn
