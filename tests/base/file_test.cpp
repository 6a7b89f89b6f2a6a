// SPDX-License-Identifier: GPL-3.0-or-later
#include "base/file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "support/temp_folder.h"

using tavrel::base::File;
using tavrel::testing::readFile;
using tavrel::testing::TempFolder;
using tavrel::testing::writeFile;

// Checks File and its helpers against real files, links, FIFOs and devices. Most tests work in a
// TempFolder of their own, set a file up, act on it through File and read the result back by
// separate means. A File that could not be opened tests as false, and error() then gives the path,
// a colon and the reason, which the tests compare word for word. Creating, writing in place and
// reading each have their own rules about what may already stand at the path.
TEST(File, WritesAndReadsBackWholeRequests) {
    TempFolder folder;
    const std::string path = folder.file("data.bin");
    std::vector<std::uint8_t> bytes(100000);
    // The cast keeps the low byte, and since 7 is odd the pattern repeats only after 256 bytes, so
    // a shifted block would not match.
    for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(i * 7);
    File out = File::create(path);
    ASSERT_TRUE(out) << out.error();
    ASSERT_TRUE(out.write(bytes));
    ASSERT_TRUE(out.close()) << out.error();
    EXPECT_TRUE(out.close());  // closing twice is harmless

    File in = File::openForReading(path);
    ASSERT_TRUE(in) << in.error();
    EXPECT_EQ(in.regularFileSize(), bytes.size());
    // Ten bytes more than the file holds, so the read has to end early and report 100000.
    std::vector<std::uint8_t> back(bytes.size() + 10);
    EXPECT_EQ(in.read(back.data(), back.size()), bytes.size());  // stops at the end
    back.resize(bytes.size());
    EXPECT_EQ(back, bytes);
    std::uint8_t two[2] = {};
    // Offset 99999 is the last byte, so only one of the two requested can be read; from 200000,
    // past the end, the count is 0 and not a failure.
    EXPECT_EQ(in.readAt(99999, two, 2), 1u);
    EXPECT_EQ(two[0], bytes[99999]);
    EXPECT_EQ(in.readAt(200000, two, 2), 0u);
}

TEST(File, WritesInPlaceWithoutCutting) {
    TempFolder folder;
    const std::string path = folder.file("pack.bin");
    writeFile(path, "abcdefgh");
    File file = File::openForWriting(path);
    ASSERT_TRUE(file) << file.error();
    ASSERT_TRUE(file.writeAt(2, "XY", 2));
    ASSERT_TRUE(file.close());
    EXPECT_EQ(readFile(path), "abXYefgh");
}

// A writer creates its files itself: what stands at the name already (the user's file, a link
// to one, a link that leads nowhere yet, a FIFO) stays exactly as it was, and so does whatever a
// link leads to.
TEST(File, CreatingNeverReplacesOrFollowsWhatIsThere) {
    TempFolder folder;
    writeFile(folder.file("precious"), "the user's");
    ASSERT_EQ(::symlink(folder.file("precious").c_str(), folder.file("link").c_str()), 0);
    ASSERT_EQ(::symlink(folder.file("not-yet").c_str(), folder.file("dangling").c_str()), 0);
    ASSERT_EQ(::mkfifo(folder.file("pipe").c_str(), 0600), 0);
    const std::vector<std::uint8_t> bytes{'n', 'e', 'w'};
    for (const char* name : {"precious", "link", "dangling", "pipe"}) {
        SCOPED_TRACE(name);
        const std::string path = folder.file(name);
        struct stat before {};
        // lstat looks at the link itself where stat would follow it, and would fail on the
        // dangling one.
        ASSERT_EQ(::lstat(path.c_str(), &before), 0);
        File file = File::create(path);
        EXPECT_FALSE(file);
        EXPECT_EQ(file.error(), path + ": File exists");
        std::string error;
        EXPECT_FALSE(tavrel::base::writeWholeFile(path, bytes, &error));
        EXPECT_EQ(error, path + ": File exists");
        struct stat after {};
        ASSERT_EQ(::lstat(path.c_str(), &after), 0);
        EXPECT_EQ(after.st_mode, before.st_mode);
        // The same inode shows that the entry was not removed and made anew under its name.
        EXPECT_EQ(after.st_ino, before.st_ino);
    }
    EXPECT_EQ(readFile(folder.file("precious")), "the user's");
    struct stat nothing {};
    // Creating through the dangling link would have made its target, so that name must still be
    // absent.
    EXPECT_NE(::lstat(folder.file("not-yet").c_str(), &nothing), 0);
    // Writing in place never goes through a link either.
    EXPECT_EQ(File::openForWriting(folder.file("link")).error(),
              folder.file("link") + ": Too many levels of symbolic links");
    EXPECT_EQ(readFile(folder.file("precious")), "the user's");

    ASSERT_TRUE(tavrel::base::writeWholeFile(folder.file("fresh"), bytes));
    EXPECT_EQ(readFile(folder.file("fresh")), "new");
}

TEST(File, SyncsFilesAndFolders) {
    TempFolder folder;
    File file = File::create(folder.file("disc.vob"));
    ASSERT_TRUE(file.write("data", 4));
    EXPECT_TRUE(file.sync()) << file.error();
    EXPECT_TRUE(file.close());
    // An empty optional means success; otherwise it holds the message, as for the absent folder
    // below.
    EXPECT_EQ(tavrel::base::syncFolder(folder.path()), std::nullopt);
    EXPECT_EQ(tavrel::base::syncFolder(folder.file("absent")),
              folder.file("absent") + ": No such file or directory");
}

TEST(File, FailuresNameThePathAndTheReason) {
    TempFolder folder;
    const std::string missing = folder.file("no/such/file");
    struct Case {
        const char* what;
        // Run inside the loop and not while the table is built, so that checks within a lambda
        // also report the name of their case.
        std::function<std::string()> failure;
        std::string expected;
    };
    const Case cases[] = {
        {"reading a missing file", [&] { return File::openForReading(missing).error(); },
         missing + ": No such file or directory"},
        {"writing a missing file does not create it",
         [&] { return File::openForWriting(folder.file("absent")).error(); },
         folder.file("absent") + ": No such file or directory"},
        {"creating in a missing folder", [&] { return File::create(missing).error(); },
         missing + ": No such file or directory"},
        {"a full disc",
         [] {
             // /dev/full opens normally and refuses the write, so this message comes from write.
             // Opening for writing accepts a device, while opening for reading wants a regular
             // file.
             File full = File::openForWriting("/dev/full");
             EXPECT_FALSE(full.write("x", 1));
             return full.error();
         },
         "/dev/full: No space left on device"},
        {"a folder is no regular file", [&] { return File::openForReading(folder.path()).error(); },
         folder.path() + ": not a regular file"},
        // Opening a FIFO for reading would wait for a writer; it is refused at once.
        {"a FIFO is no regular file",
         [&] {
             EXPECT_EQ(::mkfifo(folder.file("pipe").c_str(), 0600), 0);
             return File::openForReading(folder.file("pipe")).error();
         },
         folder.file("pipe") + ": not a regular file"},
        {"a device is no regular file", [] { return File::openForReading("/dev/zero").error(); },
         "/dev/zero: not a regular file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.failure(), c.expected);
    }
}
