// SPDX-License-Identifier: GPL-3.0-or-later
#include "base/folders.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "base/ini_file.h"
#include "support/temp_folder.h"

namespace fs = std::filesystem;
using tavrel::base::MadeFolders;
using tavrel::testing::TempFolder;
using tavrel::testing::writeFile;

// Pins down two behaviours inside a temporary folder: a MadeFolders object takes away, when it is
// destroyed, the folders it created that are still empty, and the config folder appears on disk
// only once a file is saved into it. The inner braces matter, because the checks after them rely
// on the destructor having run.
TEST(MadeFolders, RemovesOnlyTheFoldersItMadeAndLeftEmpty) {
    TempFolder dir;
    fs::create_directory(dir.file("there"));
    {
        MadeFolders made;
        ASSERT_TRUE(made.create(dir.file("there/new/deeper/")));
        ASSERT_TRUE(made.create(dir.file("there/other")));
        EXPECT_TRUE(fs::is_directory(dir.file("there/new/deeper")));
    }
    EXPECT_TRUE(fs::is_directory(dir.file("there")));
    EXPECT_FALSE(fs::exists(dir.file("there/new")));
    EXPECT_FALSE(fs::exists(dir.file("there/other")));

    {
        MadeFolders made;
        // One call makes both kept and inner. The note then holds kept in place, while the empty
        // inner still goes.
        ASSERT_TRUE(made.create(dir.file("kept/inner")));
        writeFile(dir.file("kept/note.txt"), "mine");
    }
    EXPECT_FALSE(fs::exists(dir.file("kept/inner")));
    EXPECT_TRUE(fs::exists(dir.file("kept/note.txt")));

    // A folder that was there, even empty, is not the object's to remove.
    fs::create_directory(dir.file("empty"));
    { EXPECT_TRUE(MadeFolders().create(dir.file("empty"))); }
    EXPECT_TRUE(fs::is_directory(dir.file("empty")));
}

TEST(MadeFolders, SaysWhenTheFolderCannotBeMade) {
    TempFolder dir;
    writeFile(dir.file("file"), "x");
    MadeFolders made;
    EXPECT_FALSE(made.create(dir.file("file/sub")));
    EXPECT_TRUE(fs::is_regular_file(dir.file("file")));
}

TEST(Folders, TheConfigFolderComesWithTheFirstFileWrittenThere) {
    TempFolder dir;
    // The variable belongs to the whole process, so it is unset at the end or later tests would
    // see this folder.
    setenv("TAVREL_CONFIG_DIR", dir.file("config").c_str(), 1);
    EXPECT_EQ(tavrel::base::configFolder(), dir.file("config/"));
    // Asking for the path must not create it.
    EXPECT_FALSE(fs::exists(dir.file("config")));
    tavrel::base::IniFile ini;
    ini.writeInt("S", "k", 1);
    EXPECT_TRUE(ini.saveAs(dir.file("config/option.ini")));
    EXPECT_EQ(tavrel::testing::readFile(dir.file("config/option.ini")), "[S]\nk=1\n");
    unsetenv("TAVREL_CONFIG_DIR");
}
