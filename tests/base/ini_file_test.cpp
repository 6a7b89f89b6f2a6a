// SPDX-License-Identifier: GPL-3.0-or-later
#include "base/ini_file.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "support/temp_folder.h"

using tavrel::base::IniFile;
using tavrel::testing::readFile;
using tavrel::testing::TempFolder;
using tavrel::testing::writeFile;

// Loads IniFile from files in a temporary folder, or fills it in memory, to pin down how text
// becomes entries, when a default is returned and how edits get back to disk. A file that is
// absent or holds too many entries leaves an object that reads as empty, with loaded() false. A
// save that fails returns false and leaves its reason in errorText().
TEST(IniFile, MissingFileReadsAsEmptyWithDefaults) {
    TempFolder dir;
    IniFile ini(dir.file("absent.ini"));
    EXPECT_FALSE(ini.loaded());
    EXPECT_EQ(ini.readString("Destinate", "DVD label", "Audio DVD"), "Audio DVD");
    EXPECT_EQ(ini.readInt("Destinate", "TV mode", 1), 1);
}

TEST(IniFile, ReadsCrlfAndLfCaseInsensitively) {
    TempFolder dir;
    // Both line endings occur in one file, and blanks around the key and the value are dropped, so
    // "1 = Album 1 - Jazz " is found under "1" without its last blank.
    writeFile(dir.file("a.ini"), "[Title]\r\n0=My disc\r\n1 = Album 1 - Jazz \r\n[path]\nKey=x\n");
    IniFile ini(dir.file("a.ini"));
    EXPECT_EQ(ini.readString("Title", "0"), "My disc");
    EXPECT_EQ(ini.readString("title", "1"), "Album 1 - Jazz");
    EXPECT_EQ(ini.readString("PATH", "key"), "x");
    EXPECT_EQ(ini.readString("Path", "other", "d"), "d");
}

TEST(IniFile, NumbersAreLeadingDecimalText) {
    struct Case {
        const char* text;
        int value;
    } cases[] = {{"12", 12}, {"-3", -3}, {"  7", 7}, {"12ab", 12}, {"ab", 0}, {"", 0},
                 {"99999999999", 2147483647}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        IniFile ini;
        ini.writeString("S", "k", c.text);
        // The key exists, so the default 55 must not show up: "ab" and the empty text give 0. A
        // number too large for int stops at 2147483647.
        EXPECT_EQ(ini.readInt("S", "k", 55), c.value);
    }
}

TEST(IniFile, ValuesAreCutAt255Characters) {
    IniFile ini;
    ini.writeString("S", "k", std::string(400, 'x'));
    EXPECT_EQ(ini.readString("S", "k").size(), 255u);
    // The cut applies to a caller's default as well as to stored values.
    EXPECT_EQ(ini.readString("S", "missing", std::string(300, 'y')).size(), 255u);
}

TEST(IniFile, WritingKeepsFileOrderAndSavesAtomically) {
    TempFolder dir;
    std::string path = dir.file("option.ini");
    writeFile(path, "[B]\nz=1\na=2\n[A]\nk=v\n");
    IniFile ini(path);
    ini.writeString("b", "A", "3");  // existing key, other case: replaced in place
    ini.writeString("B", "new", "4");
    ini.writeString("C", "c", "5");
    ASSERT_TRUE(ini.save()) << ini.errorText();
    // The replaced key keeps its place and its spelling "a", a new key goes to the end of its own
    // section, and a new section goes last.
    EXPECT_EQ(readFile(path), "[B]\nz=1\na=3\nnew=4\n[A]\nk=v\n[C]\nc=5\n");
    // Nothing but the target is left beside it.
    int files = 0;
    for ([[maybe_unused]] auto& e : std::filesystem::directory_iterator(dir.path())) ++files;
    EXPECT_EQ(files, 1);
}

TEST(IniFile, SaveIntoMissingFolderFailsWithPath) {
    TempFolder dir;
    IniFile ini;
    ini.writeInt("S", "k", 1);
    EXPECT_FALSE(ini.saveAs(dir.file("no/such/x.ini")));
    EXPECT_NE(ini.errorText().find("x.ini"), std::string::npos);
}

TEST(IniFile, GarbageNeverBreaksReading) {
    TempFolder dir;
    std::string garbage;
    // 7919 is odd, so the remainders run through all 256 byte values, line ends and NUL included,
    // before they repeat.
    for (int i = 0; i < 100000; ++i) garbage += static_cast<char>((i * 7919) % 256);
    garbage += "\n[S]\nk=v\0w\n";
    writeFile(dir.file("g.ini"), std::string(garbage.data(), garbage.size() + 3));
    IniFile ini(dir.file("g.ini"));
    EXPECT_TRUE(ini.loaded());
    EXPECT_EQ(ini.readString("S", "k"), "v");  // NUL ends a value
}

TEST(IniFile, TooManyEntriesReadAsEmpty) {
    // Short lines would otherwise cost many times the file's size in memory.
    TempFolder dir;
    for (size_t count : {size_t{1000}, IniFile::kMaxEntries + 1}) {
        SCOPED_TRACE(count);
        std::string text = "[S]\nfirst=1\n";
        text.reserve(count * 9);
        // The text comes to count lines: the section, "first" and count - 2 numbered keys, 2 to
        // 999 for a count of 1000. The larger case thus has kMaxEntries keys plus the section
        // line, and must be refused.
        for (size_t i = 2; i < count; ++i) text += std::to_string(i) + "=\n";
        writeFile(dir.file("many.ini"), text);
        IniFile ini(dir.file("many.ini"));
        const bool withinBound = count <= IniFile::kMaxEntries;
        EXPECT_EQ(ini.loaded(), withinBound);
        // Past the bound nothing is kept, not even the entry at the top of the file.
        EXPECT_EQ(ini.readString("S", "first", "none"), withinBound ? "1" : "none");
        EXPECT_EQ(ini.sectionNames().size(), withinBound ? 1u : 0u);
    }
}
