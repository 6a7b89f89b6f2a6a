// SPDX-License-Identifier: GPL-3.0-or-later
// Every writer of a build creates its file itself: where anything stands at its name already (a
// file, or a link to the user's file), it refuses, and neither the name nor what a link leads to
// changes.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <string>
#include <vector>

#include "author/ifo_tables.h"
#include "author/subpicture_file.h"
#include "base/fatal_error.h"
#include "base/log.h"
#include "media/still_encoder.h"
#include "menu/image.h"
#include "mux/pack_output.h"
#include "support/temp_folder.h"

namespace tavrel::pipeline {
namespace {

using tavrel::testing::readFile;
using tavrel::testing::TempFolder;
using tavrel::testing::writeFile;

// True when the writer reported success.
using Writer = std::function<bool(const std::string& path)>;

// Gives true when the call returns normally and false when it throws FatalError, so writers that
// throw fit the same yes-or-no signature as the others. Another kind of exception passes through
// and fails the test.
bool thrown(const std::function<void()>& call) {
    try {
        call();
    } catch (const base::FatalError&) {
        return false;
    }
    return true;
}

TEST(BuildWriters, RefuseWhatStandsAtTheirNamesAndLeaveItAsItWas) {
    const struct {
        const char* name;
        Writer write;
    } writers[] = {
        {"still",
         [](const std::string& path) {
             // Three bytes a pixel without row padding: 720 * 480 * 3 = 1,036,800 bytes.
             media::BgrPicture picture{720, 480, std::vector<uint8_t>(720 * 480 * 3, 0x40)};
             return media::encodeStill(picture, path, base::TvMode::Ntsc).ok;
         }},
        {"song VOB",
         [](const std::string& path) {
             return thrown([&] {
                 // Opening and finishing both happen inside the guarded call, so a refusal at
                 // either point counts.
                 mux::PackOutput out(path);
                 out.finish(0);
             });
         }},
        {"sub-picture file",
         [](const std::string& path) {
             const author::ButtonRect rect{10, 10, 100, 30};
             // This writer reports by return code, with 0 for success, hence the comparison.
             return author::WriteSubPictureFile(path, {&rect, 1}, 480) == 0;
         }},
        {"information file",
         [](const std::string& path) {
             return thrown([&] {
                 // Nothing is placed at the ".BUP" name beforehand, so a refusal here is owed to
                 // the main path.
                 author::writeFileAndBackup(path, path + ".BUP", std::vector<uint8_t>(2048));
             });
         }},
        {"page bitmap",
         [](const std::string& path) {
             menu::Image page;
             return page.create(720, 480, 24) && page.saveBmp24(path);
         }},
    };
    const base::ScopedLogSink quiet([](const std::string&) {});
    for (const auto& writer : writers) {
        SCOPED_TRACE(writer.name);
        TempFolder folder;
        writeFile(folder.file("precious"), "the user's");
        ASSERT_EQ(::symlink(folder.file("precious").c_str(), folder.file("link").c_str()), 0);
        writeFile(folder.file("existing"), "old");
        for (const char* name : {"link", "existing"}) {
            SCOPED_TRACE(name);
            const std::string path = folder.file(name);
            struct stat before {};
            // lstat describes the link itself. With stat, the figures would be those of the file
            // it leads to, and a replaced link could go unnoticed.
            ASSERT_EQ(::lstat(path.c_str(), &before), 0);
            EXPECT_FALSE(writer.write(path));
            struct stat after {};
            ASSERT_EQ(::lstat(path.c_str(), &after), 0);
            // An unchanged inode speaks against a file deleted and made anew under the same name.
            // The mode includes the type bits, so a link must still be a link. The contents are
            // compared after both names have been tried.
            EXPECT_EQ(after.st_ino, before.st_ino);
            EXPECT_EQ(after.st_mode, before.st_mode);
            EXPECT_EQ(after.st_size, before.st_size);
        }
        EXPECT_EQ(readFile(folder.file("precious")), "the user's");
        EXPECT_EQ(readFile(folder.file("existing")), "old");
        // Where nothing stands, each of them writes.
        EXPECT_TRUE(writer.write(folder.file("fresh")));
        struct stat fresh {};
        ASSERT_EQ(::lstat(folder.file("fresh").c_str(), &fresh), 0);
        EXPECT_TRUE(S_ISREG(fresh.st_mode));
    }
}

}  // namespace
}  // namespace tavrel::pipeline
