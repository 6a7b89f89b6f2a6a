// SPDX-License-Identifier: GPL-3.0-or-later
#include "base/file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "support/temp_folder.h"

using tavrel::base::File;
using tavrel::testing::readFile;
using tavrel::testing::TempFolder;
using tavrel::testing::writeFile;

TEST(File, WritesAndReadsBackWholeRequests) {
    TempFolder folder;
    const std::string path = folder.file("data.bin");
    std::vector<std::uint8_t> bytes(100000);
    for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(i * 7);
    File out = File::create(path);
    ASSERT_TRUE(out) << out.error();
    ASSERT_TRUE(out.write(bytes));
    ASSERT_TRUE(out.close()) << out.error();
    EXPECT_TRUE(out.close());  // closing twice is harmless

    File in = File::openForReading(path);
    ASSERT_TRUE(in) << in.error();
    EXPECT_EQ(in.regularFileSize(), bytes.size());
    std::vector<std::uint8_t> back(bytes.size() + 10);
    EXPECT_EQ(in.read(back.data(), back.size()), bytes.size());  // stops at the end
    back.resize(bytes.size());
    EXPECT_EQ(back, bytes);
    std::uint8_t two[2] = {};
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

    ASSERT_TRUE(tavrel::base::writeWholeFile(
        path, std::vector<std::uint8_t>{'n', 'e', 'w'}));  // replaces the whole content
    EXPECT_EQ(readFile(path), "new");
}

TEST(File, FailuresNameThePathAndTheReason) {
    TempFolder folder;
    const std::string missing = folder.file("no/such/file");
    struct Case {
        const char* what;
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
             File full = File::create("/dev/full");
             EXPECT_FALSE(full.write("x", 1));
             return full.error();
         },
         "/dev/full: No space left on device"},
        {"a folder is no regular file",
         [&] { return File::openForReading(folder.path()).error(); },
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
        {"a whole file on a full disc",
         [] {
             std::string error;
             EXPECT_FALSE(
                 tavrel::base::writeWholeFile("/dev/full", std::vector<std::uint8_t>(9), &error));
             return error;
         },
         "/dev/full: No space left on device"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.failure(), c.expected);
    }
}
