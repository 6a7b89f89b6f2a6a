// SPDX-License-Identifier: GPL-3.0-or-later
// The xmcd entry, the local database and Cdplayer.ini, with entries written out by hand.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "cd/cd_player_file.h"
#include "cd/local_cddb.h"
#include "cd/xmcd_entry.h"
#include "disc_fixtures.h"
#include "support/temp_folder.h"

namespace tavrel::cd {
namespace {

using testing::readFile;
using testing::TempFolder;
using testing::writeFile;

// Parses and writes xmcd text, then stores it in and finds it again in a database folder and a
// Cdplayer.ini file. The tests start from the same three-track disc, whose id 1802d003 follows
// from the CDDB rule: the start seconds 2, 242 and 482 have the digit sum 2 + 8 + 14 = 24 = 0x18,
// the playing time is 722 - 2 = 720 = 0x2d0 seconds, and there are 3 tracks. The first byte of
// that id, 0x18, decides which range file of the database can hold the entry. Parsing changes a
// record in place, so tests that read back begin with a fresh one.
const char* const kEntry =
    "#FILENAME=1802d003\n"
    "# xmcd CD database file\n"
    "#\n"
    "# Track frame offsets:\n"
    "#\t150\n"
    "#\t18150\n"
    "#\t36150\n"
    "#\n"
    "# Disc length: 722 seconds\n"
    "#\n"
    "# Revision: 4\n"
    "# Submitted via: someone 2.0\n"
    "#\n"
    "DISCID=1802d003\n"
    "DTITLE=AC/DC / Back in\n"
    "DTITLE= Black\n"
    "TTITLE0=Hells Bells\n"
    "TTITLE1=Shoot to \r\n"
    "TTITLE1=Thrill\n"
    "TTITLE2=What Do You\x07 Do\n"
    "TTITLE9=past the last track\n"
    "EXTD=Live\\nYEAR: 1980  ID3G:  17\n"
    "EXTT1=single\n"
    "PLAYORDER=\n";

TEST(XmcdEntry, ParsesTitlesYearAndGenre) {
    DiscRecord disc = threeTrackDisc();
    ParseEntry(kEntry, disc);
    EXPECT_EQ(disc.artist, "AC/DC");
    // The two DTITLE lines are joined before the split, and the split is at " / ", so the slash
    // inside "AC/DC" stays in the artist.
    EXPECT_EQ(disc.title, "Back in Black");
    EXPECT_EQ(disc.entries[0].title, "Hells Bells");
    // The carriage return at the end of the first half is removed but the space before it is kept,
    // otherwise the words would run together.
    EXPECT_EQ(disc.entries[1].title, "Shoot to Thrill");
    EXPECT_EQ(disc.entries[2].title, "What Do You Do");  // the bell character is dropped
    EXPECT_EQ(disc.entries[1].extendedData, "single");
    EXPECT_EQ(disc.year, "1980");
    EXPECT_EQ(disc.genreCode, 17);
    // The backslash and "n" in EXTD are two literal characters. What follows them is taken apart
    // into year and genre and does not stay in the text.
    EXPECT_EQ(disc.extendedData, "Live");
    EXPECT_EQ(disc.revision, 4);
    EXPECT_EQ(disc.submittedVia, "someone 2.0");
}

// A bare slash also separates when there is no " / ". Without a separator, or with nothing before
// it, neither half is taken and both texts read as the placeholders.
TEST(XmcdEntry, DiscTitleCases) {
    const struct {
        const char* dtitle;
        const char* artist;
        const char* title;
    } cases[] = {
        {"Artist / Album", "Artist", "Album"},
        {"A/B", "A", "B"},
        {"No separator", "no artist", "no title"},
        {"/Leading", "no artist", "no title"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.dtitle);
        DiscRecord disc = threeTrackDisc();
        ParseEntry(std::string("DTITLE=") + c.dtitle + "\n", disc);
        EXPECT_EQ(disc.artist, c.artist);
        EXPECT_EQ(disc.title, c.title);
    }
}

TEST(XmcdEntry, TwoDigitTrackKeysAndAnUnendedLastLine) {
    DiscRecord disc = threeTrackDisc();
    // The eight copies go in before index 3, so whatever followed the third track stays behind the
    // new ones: 3 + 8 = 11 tracks.
    disc.entries.insert(disc.entries.begin() + 3, 8, disc.entries[2]);  // 11 tracks
    ParseEntry("TTITLE10=Eleventh\nTTITLE0=First\nTTITLE1=cut off", disc);
    // The whole number has to be read from the key; a parser that took one digit would put this
    // title on track index 1.
    EXPECT_EQ(disc.entries[10].title, "Eleventh");
    EXPECT_EQ(disc.entries[0].title, "First");
    // The last line has no newline and counts as cut off, so its text is dropped and the default
    // title stays.
    EXPECT_EQ(disc.entries[1].title, "AudioTrack 02");
}

TEST(XmcdEntry, LongValuesAreSplitAndReadBackWhole) {
    DiscRecord disc = threeTrackDisc();
    disc.artist = std::string(100, 'a');
    disc.title = std::string(95, 'b');  // DTITLE value: 100 + 3 + 95 = 198 bytes
    // The second line takes the remaining 31 a's, the 3 bytes of " / " and 35 b's, 69 in all,
    // which leaves 95 - 35 = 60 b's for the third.
    const std::string text = WriteEntry(disc);
    // 75 - 6 = 69 bytes after "DTITLE=": lines of 69, 69 and 60.
    EXPECT_NE(text.find("DTITLE=" + std::string(69, 'a') + "\nDTITLE=" + std::string(31, 'a') +
                        " / " + std::string(35, 'b') + "\nDTITLE=" + std::string(60, 'b') + "\n"),
              std::string::npos);
    DiscRecord back = threeTrackDisc();
    ParseEntry(text, back);
    EXPECT_EQ(back.artist, disc.artist);
    EXPECT_EQ(back.title, disc.title);
    // Per-track texts too; the "ä" straddles the 68-byte line end of "TTITLE1=" and moves whole
    // to the next line.
    disc.entries[1].title = std::string(67, 't') + "\xc3\xa4" + std::string(100, 'u');
    disc.entries[2].extendedData = std::string(300, 'e');
    back = threeTrackDisc();
    const std::string split = WriteEntry(disc);
    // The first line stops at 67 bytes, one short of the limit, because cutting at 68 would leave
    // half of a two-byte UTF-8 character on each line.
    EXPECT_NE(split.find("TTITLE1=" + std::string(67, 't') + "\nTTITLE1=\xc3\xa4"),
              std::string::npos);
    ParseEntry(split, back);
    EXPECT_EQ(back.entries[1].title, disc.entries[1].title);
    EXPECT_EQ(back.entries[2].extendedData, disc.entries[2].extendedData);
}

TEST(XmcdEntry, WritesTheDatabaseLayout) {
    DiscRecord disc = threeTrackDisc();
    disc.artist = "Band";
    disc.title = "Album";
    disc.year = "1999";
    disc.extendedData = "Live";
    // Compared as a whole, so a change to the layout in WriteEntry has to be made here too. Year
    // and genre are written as a suffix of EXTD, and tracks without extended data still get an
    // empty EXTT line.
    const std::string expected =
        "#FILENAME=1802d003\n"
        "# xmcd CD database file\n"
        "# Written by Tavrel from a CDDB server's answer\n"
        "#\n"
        "# Track frame offsets:\n"
        "#\t150\n#\t18150\n#\t36150\n"
        "#\n"
        "# Disc length: 722 seconds\n"
        "#\n"
        "# Revision: 1\n"
        "# Submitted via: Tavrel(CDDB) 1.0\n"
        "#\n"
        "DISCID=1802d003\n"
        "DTITLE=Band / Album\n"
        "TTITLE0=AudioTrack 01\nTTITLE1=AudioTrack 02\nTTITLE2=AudioTrack 03\n"
        "EXTD=Live\\nYEAR: 1999  ID3G:  17\n"
        "EXTT0=\nEXTT1=\nEXTT2=\n"
        "PLAYORDER=\n";
    EXPECT_EQ(WriteEntry(disc), expected);
    // Read back, the suffix does not leave another "\n" behind each time.
    DiscRecord back = threeTrackDisc();
    ParseEntry(expected, back);
    EXPECT_EQ(back.extendedData, "Live");
    EXPECT_EQ(back.year, "1999");
}

TEST(LocalCddb, FindsAStoredEntryAndReplacesIt) {
    TempFolder folder;
    LocalCddb database(folder.path() + "LocalCDDB");
    DiscRecord disc = threeTrackDisc();
    disc.categoryIndex = 5;  // jazz
    disc.artist = "First";
    // The database folder does not exist yet; a search then finds nothing, and the first store
    // creates it.
    EXPECT_FALSE(database.FindLocalEntry(disc));
    ASSERT_TRUE(database.StoreLocalEntry(disc));
    const std::string file = folder.path() + "LocalCDDB/jazz/18TO18";
    // Storing one jazz entry creates the folders of other categories as well.
    EXPECT_TRUE(std::filesystem::is_directory(folder.path() + "LocalCDDB/soundtrack"));
    EXPECT_EQ(readFile(file), WriteEntry(disc));

    disc.artist = "Second";
    ASSERT_TRUE(database.StoreLocalEntry(disc));
    const std::string text = readFile(file);
    EXPECT_EQ(text, WriteEntry(disc));  // one entry, not two

    // This record has no category set by the test; the search has to find the entry's folder and
    // report it in the location.
    DiscRecord found = threeTrackDisc();
    auto location = database.FindLocalEntry(found);
    ASSERT_TRUE(location);
    EXPECT_EQ(location->category, 5);
    ASSERT_TRUE(database.ReadLocalEntry(*location, found));
    EXPECT_EQ(found.artist, "Second");
    EXPECT_EQ(found.categoryIndex, 5);
}

TEST(LocalCddb, SearchesRangeFilesAndChecksTheOffsets) {
    TempFolder folder;
    const std::string root = folder.path() + "db/";
    std::filesystem::create_directories(root + "rock");
    std::filesystem::create_directories(root + "blues");
    // Another disc with the same id but other offsets comes first; then ours.
    std::string other = kEntry;
    // Seven bytes replace seven, and five replace five below, so the other entry is as long as
    // ours. One frame more still lies in second 242, so its disc id would be the same and the
    // offsets alone tell the two apart.
    other.replace(other.find("#\t18150"), 7, "#\t18151");
    other.replace(other.find("AC/DC"), 5, "Other");
    writeFile(root + "rock/10to1f", other + kEntry);
    // This file holds a matching entry under a range that excludes it, so the search must go by
    // the file name before it looks inside.
    writeFile(root + "blues/00to0f", kEntry);  // a range that does not cover 0x18
    LocalCddb database(root);
    DiscRecord disc = threeTrackDisc();
    auto location = database.FindLocalEntry(disc);
    ASSERT_TRUE(location);
    EXPECT_EQ(location->category, 9);
    // The position is the byte offset of the entry within the range file; ours starts right behind
    // the other one.
    EXPECT_EQ(location->position, other.size());
    ASSERT_TRUE(database.ReadLocalEntry(*location, disc));
    EXPECT_EQ(disc.artist, "AC/DC");

    // Storing again replaces just that entry.
    disc.title = "Highway";
    ASSERT_TRUE(database.StoreLocalEntry(disc));
    // The existing 10to1f file is reused, and the entry in front of ours keeps its bytes.
    EXPECT_EQ(readFile(root + "rock/10to1f"), other + WriteEntry(disc));
}

TEST(LocalCddb, TheSameEntryAgainAndALinkLeaveTheFileAsItIs) {
    TempFolder folder;
    const std::string root = folder.path() + "db/";
    LocalCddb database(root);
    DiscRecord disc = threeTrackDisc();
    disc.artist = "Band";
    ASSERT_TRUE(database.StoreLocalEntry(disc));
    const std::string file = root + "rock/18TO18";
    struct stat before {}, after {};
    ASSERT_EQ(::lstat(file.c_str(), &before), 0);
    EXPECT_TRUE(database.StoreLocalEntry(disc));
    ASSERT_EQ(::lstat(file.c_str(), &after), 0);
    // A file replaced by a new one would normally have another inode, and one rewritten in place
    // another modification time, so both are compared. lstat looks at the path itself and does not
    // follow a link.
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);

    // A range file that is a link is neither read nor replaced by a file.
    const std::string elsewhere = folder.file("elsewhere");
    std::filesystem::rename(file, elsewhere);
    std::filesystem::create_symlink(elsewhere, file);
    disc.artist = "Other";
    EXPECT_FALSE(database.FindLocalEntry(disc));
    EXPECT_FALSE(database.StoreLocalEntry(disc));
    EXPECT_TRUE(std::filesystem::is_symlink(file));
    EXPECT_EQ(readFile(elsewhere), readFile(file));
    // The record now says "Other", so the first state is rebuilt to show that the target of the
    // link still holds what was stored before.
    DiscRecord first = threeTrackDisc();
    first.artist = "Band";
    EXPECT_EQ(readFile(elsewhere), WriteEntry(first));
}

TEST(LocalCddb, AnUnwritableFolderStoresNothing) {
    TempFolder folder;
    writeFile(folder.file("file"), "x");
    // A folder cannot be created below a plain file whatever the user's rights, so this fails for
    // root too, which removed write permission would not ensure.
    LocalCddb database(folder.file("file") + "/LocalCDDB");  // below a plain file
    DiscRecord disc = threeTrackDisc();
    EXPECT_FALSE(database.StoreLocalEntry(disc));
    EXPECT_FALSE(database.FindLocalEntry(disc));
}

TEST(CdPlayerFile, WrittenAndReadBack) {
    TempFolder folder;
    const std::string path = folder.file("Cdplayer.ini");
    DiscRecord disc = threeTrackDisc();
    EXPECT_FALSE(ReadCdPlayerFile(path, disc));
    disc.artist = "Band";
    disc.title = "Album";
    disc.genreCode = 8;
    disc.year = "2001";
    disc.entries[1].title = "Second";
    ASSERT_TRUE(WriteCdPlayerFile(path, disc));
    // The section name is the disc id in upper case. Track keys count from 0, so "1=" is the
    // second track, and the two tracks that still have their default titles are left out.
    EXPECT_EQ(readFile(path),
              "[1802D003]\nEntryType=1\nArtist=Band\nTitle=Album\nCategory=8\nNumTracks=3\n"
              "1=Second\nnumplay=3\nYear=2001\n");
    DiscRecord back = threeTrackDisc();
    ASSERT_TRUE(ReadCdPlayerFile(path, back));
    EXPECT_EQ(back.artist, "Band");
    EXPECT_EQ(back.title, "Album");
    EXPECT_EQ(back.genreCode, 8);
    EXPECT_EQ(back.year, "2001");
    EXPECT_EQ(back.entries[1].title, "Second");
}

}  // namespace
}  // namespace tavrel::cd
