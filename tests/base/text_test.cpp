// SPDX-License-Identifier: GPL-3.0-or-later
#include "base/text.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/file_size_limit.h"
#include "support/temp_folder.h"

using namespace tavrel::base;

TEST(Text, SanitizedTitlesCannotLeaveTheFolder) {
    EXPECT_EQ(sanitizeFileNamePart("../../etc/passwd"), ".._.._etc_passwd");
    EXPECT_EQ(sanitizeFileNamePart(std::string("a\0b", 3)), "a_b");
    EXPECT_EQ(sanitizeFileNamePart("AC/DC \"Live\""), "AC_DC \"Live\"");
}

TEST(Text, FormatText) { EXPECT_EQ(formatText("%02d:%02d", 1, 5), "01:05"); }

// A replacement that cannot be written whole leaves the old file as it was and no temporary
// file beside it; one that can leaves exactly the new text, with the usual permissions.
TEST(Text, AFileIsReplacedWholeOrNotAtAll) {
    tavrel::testing::TempFolder folder;
    const std::string path = folder.file("option.ini");
    tavrel::testing::writeFile(path, "old");
    std::string error;
    {
        const tavrel::testing::FileSizeLimit full(4);
        EXPECT_FALSE(tavrel::base::writeFileAtomically(path, "new and longer", &error));
    }
    EXPECT_NE(error.find(path + ".tmp-"), std::string::npos) << error;
    EXPECT_NE(error.find("File too large"), std::string::npos) << error;
    EXPECT_EQ(tavrel::testing::readFile(path), "old");
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder.path()))
        names.push_back(entry.path().filename().string());
    EXPECT_EQ(names, std::vector<std::string>{"option.ini"});

    const mode_t mask = ::umask(022);
    EXPECT_TRUE(tavrel::base::writeFileAtomically(path, "new and longer"));
    ::umask(mask);
    EXPECT_EQ(tavrel::testing::readFile(path), "new and longer");
    struct stat info {};
    ASSERT_EQ(::lstat(path.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0644u);
}
