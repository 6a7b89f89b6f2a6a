// SPDX-License-Identifier: GPL-3.0-or-later
#include "project/cue_sheet.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "support/temp_folder.h"

using namespace tavrel::project;
using tavrel::testing::TempFolder;
using tavrel::testing::writeFile;

namespace {

// Feeds CUE sheets to the parser and checks either the parsed CueSheet or the exact wording of the
// CueError that comes back in the same variant. Most tests pass text straight to parseCueSheet,
// where the path argument just labels the message; the last one goes through readCueSheet and real
// files in a temporary folder. Track starts are compared as CD frames, 75 to the second. This good
// sheet mixes a byte order mark, CRLF line ends, quoted and bare names, and a last track without
// title or performer.
constexpr const char* kGoodSheet =
    "\xEF\xBB\xBFREM GENRE Jazz\r\n"
    "PERFORMER \"The Band\"\r\n"
    "TITLE \"Live at Home\"\r\n"
    "FILE \"live album.flac\" WAVE\r\n"
    "  TRACK 01 AUDIO\r\n"
    "    TITLE \"Intro\"\r\n"
    "    INDEX 01 00:00:00\r\n"
    "  TRACK 02 AUDIO\r\n"
    "    TITLE Second\r\n"
    "    PERFORMER \"Guest\"\r\n"
    "    FLAGS DCP\r\n"
    "    INDEX 00 00:10:00\r\n"
    "    INDEX 01 00:12:74\r\n"
    "  TRACK 03 AUDIO\r\n"
    "    INDEX 01 01:00:01\r\n";

TEST(CueSheet, ReadsTitlesPerformersAndStartsInFrames) {
    auto parsed = parseCueSheet(kGoodSheet, "a.cue");
    // The streamed part runs only when the assertion fails, so std::get<CueError> cannot throw on
    // a good sheet.
    ASSERT_TRUE(std::holds_alternative<CueSheet>(parsed)) << std::get<CueError>(parsed).message;
    const CueSheet& sheet = std::get<CueSheet>(parsed);
    EXPECT_EQ(sheet.title, "Live at Home");
    EXPECT_EQ(sheet.performer, "The Band");
    EXPECT_EQ(sheet.audioFile, "live album.flac");
    ASSERT_EQ(sheet.tracks.size(), 3u);
    EXPECT_EQ(sheet.tracks[0].title, "Intro");
    // Track 1 has no PERFORMER of its own and takes the sheet's, while track 2 keeps its own
    // "Guest".
    EXPECT_EQ(sheet.tracks[0].performer, "The Band");
    EXPECT_EQ(sheet.tracks[0].startFrame, 0);
    EXPECT_EQ(sheet.tracks[1].title, "Second");
    EXPECT_EQ(sheet.tracks[1].performer, "Guest");
    // The pregap (INDEX 00) stays with the track before.
    EXPECT_EQ(sheet.tracks[1].startFrame, 12 * 75 + 74);
    EXPECT_EQ(sheet.tracks[2].title, "");
    // A track without a TITLE gets an empty one, not the sheet's. Its start 01:00:01 is 60 * 75 +
    // 1 = 4501 frames.
    EXPECT_EQ(sheet.tracks[2].startFrame, 60 * 75 + 1);
}

TEST(CueSheet, ReadsWindows1252WhenNotUtf8) {
    // The byte E9 followed by a blank is not valid UTF-8, which is what makes the parser fall back
    // to Windows-1252. The sheet also has bare LF line ends and one-digit track, index and time
    // numbers, all of which must be accepted.
    auto parsed = parseCueSheet(
        "TITLE \"Caf\xE9 \x80 \x93\"\nFILE a.wav WAVE\nTRACK 1 AUDIO\nINDEX 1 0:0:0\n", "a.cue");
    ASSERT_TRUE(std::holds_alternative<CueSheet>(parsed));
    EXPECT_EQ(std::get<CueSheet>(parsed).title, "Caf\u00E9 \u20AC \u201C");
}

TEST(CueSheet, CutsLongNames) {
    std::string text = "TITLE \"" + std::string(400, 'x') +
                       "\"\nFILE a.wav WAVE\nTRACK 1 AUDIO\nINDEX 01 00:00:00\n";
    auto parsed = parseCueSheet(text, "a.cue");
    ASSERT_TRUE(std::holds_alternative<CueSheet>(parsed));
    EXPECT_EQ(std::get<CueSheet>(parsed).title.size(), 255u);
}

// One refused sheet and its full message. The text is a std::string because some rows are computed
// and one holds a NUL byte.
struct BadSheet {
    const char* name;
    std::string text;
    const char* message;
};

// GoogleTest finds this overload by argument lookup and prints the row's name instead of the raw
// bytes of the struct.
void PrintTo(const BadSheet& sheet, std::ostream* out) { *out << sheet.name; }

std::string manyTracks(int count) {
    std::string text = "FILE a.flac WAVE\n";
    for (int t = 1; t <= count; ++t)
        text += "TRACK " + std::to_string(t) + " AUDIO\nINDEX 01 " + std::to_string(t) + ":00:00\n";
    return text;
}

class CueSheetBad : public ::testing::TestWithParam<BadSheet> {};

TEST_P(CueSheetBad, IsRefusedNamingTheSheetAndLine) {
    auto parsed = parseCueSheet(GetParam().text, "dir/a.cue");
    ASSERT_TRUE(std::holds_alternative<CueError>(parsed));
    EXPECT_EQ(std::get<CueError>(parsed).message, GetParam().message);
}

const std::string kTrack1 = "FILE a.flac WAVE\nTRACK 01 AUDIO\nINDEX 01 00:00:00\n";

// Faults of the whole sheet carry no line number; the others name the line at fault. A missing
// INDEX 01 is reported at its TRACK line, and a start equal to the one before is already out of
// order. The explicit length 8 in the last row keeps the NUL and the byte after it, which a plain
// literal would lose.
INSTANTIATE_TEST_SUITE_P(
    Table, CueSheetBad,
    ::testing::Values(
        BadSheet{"NoFile", "TITLE x\n", "dir/a.cue: no FILE line"},
        BadSheet{"NoTrack", "FILE a.flac WAVE\n", "dir/a.cue: no TRACK"},
        BadSheet{"TrackBeforeFile", "TRACK 01 AUDIO\n", "dir/a.cue line 1: TRACK before any FILE"},
        BadSheet{"FileInOtherFolder", "FILE \"../b/a.flac\" WAVE\n",
                 "dir/a.cue line 1: FILE '../b/a.flac' is not a file in the sheet's folder"},
        BadSheet{"FileWindowsPath", "FILE \"C:\\m\\a.flac\" WAVE\n",
                 "dir/a.cue line 1: FILE 'C:\\m\\a.flac' is not a file in the sheet's folder"},
        BadSheet{"TwoFiles", kTrack1 + "FILE b.flac WAVE\n",
                 "dir/a.cue line 4: a second FILE; only sheets of one audio file are read"},
        BadSheet{"BinaryFile", "FILE a.bin BINARY\n",
                 "dir/a.cue line 1: FILE of raw CD data (BINARY), not an audio file"},
        BadSheet{"UnclosedQuote", "FILE \"a.flac WAVE\n",
                 "dir/a.cue line 1: FILE name without its closing quote"},
        BadSheet{"DataTrack", "FILE a.flac WAVE\nTRACK 01 MODE1/2352\n",
                 "dir/a.cue line 2: track 1 is not an AUDIO track"},
        BadSheet{"TracksOutOfOrder", kTrack1 + "TRACK 01 AUDIO\n",
                 "dir/a.cue line 4: track 1 after track 1"},
        BadSheet{"TimesOutOfOrder", kTrack1 + "TRACK 02 AUDIO\nINDEX 01 00:00:00\n",
                 "dir/a.cue line 5: times out of order: INDEX 01 not after the track before"},
        BadSheet{"NoIndex01", "FILE a.flac WAVE\nTRACK 01 AUDIO\nINDEX 00 00:00:00\n",
                 "dir/a.cue line 2: track 1 has no INDEX 01"},
        BadSheet{"FrameOutOfRange", "FILE a.flac WAVE\nTRACK 01 AUDIO\nINDEX 01 00:00:75\n",
                 "dir/a.cue line 3: time not MM:SS:FF (frames 0 to 74)"},
        BadSheet{"TooManyTracks", manyTracks(100), "dir/a.cue line 200: more than 99 tracks"},
        BadSheet{"HugeLine", "REM " + std::string(5000, 'x') + "\n",
                 "dir/a.cue line 1: line longer than 4096 bytes"},
        BadSheet{"TooLong", std::string(kMaxCueSheetBytes + 1, '\n'),
                 "dir/a.cue: longer than 1048576 bytes, not a CUE sheet"},
        BadSheet{"Binary", std::string("FILE a\0b", 8), "dir/a.cue: not a text file"}),
    [](const auto& info) { return std::string(info.param.name); });

// The accepted side of the limit that the TooManyTracks row crosses with one track more.
TEST(CueSheet, NinetyNineTracksAreRead) {
    auto parsed = parseCueSheet(manyTracks(99), "a.cue");
    ASSERT_TRUE(std::holds_alternative<CueSheet>(parsed));
    EXPECT_EQ(std::get<CueSheet>(parsed).tracks.size(), 99u);
}

TEST(CueSheet, TrackStartingPastTheFileEndIsRefused) {
    const CueSheet sheet = std::get<CueSheet>(parseCueSheet(manyTracks(3), "a.cue"));
    // Track 3 starts at 3 * 60 * 75 = 13500 frames. A length of 13501 leaves it one frame and
    // gives no error; a length of 13500 leaves it none.
    EXPECT_FALSE(checkCueLength(sheet, "a.cue", 3 * 60 * 75 + 1));
    std::optional<CueError> error = checkCueLength(sheet, "a.cue", 3 * 60 * 75);
    ASSERT_TRUE(error);
    EXPECT_EQ(error->message, "a.cue line 6: track 3 starts at or past the end of a.flac");
}

TEST(CueSheet, AudioFileMustBeARegularFileBesideTheSheet) {
    TempFolder dir;
    writeFile(dir.file("a.cue"), kTrack1);
    std::string audio;
    auto missing = readCueSheet(dir.file("a.cue"), audio);
    ASSERT_TRUE(std::holds_alternative<CueError>(missing));
    EXPECT_EQ(std::get<CueError>(missing).message,
              dir.file("a.cue") + " line 1: FILE 'a.flac' does not exist");

    writeFile(dir.file("real.flac"), "x");
    // The link's target exists, so the refusal can only come from a.flac being a link, not from a
    // missing file.
    std::filesystem::create_symlink(dir.file("real.flac"), dir.file("a.flac"));
    auto link = readCueSheet(dir.file("a.cue"), audio);
    ASSERT_TRUE(std::holds_alternative<CueError>(link));
    EXPECT_EQ(std::get<CueError>(link).message,
              dir.file("a.cue") + " line 1: FILE 'a.flac' is a link; only a file itself is read");

    // The link has to go first: writing to a.flac while it is a link would write into real.flac
    // and leave the link in place.
    std::filesystem::remove(dir.file("a.flac"));
    writeFile(dir.file("a.flac"), "x");
    auto good = readCueSheet(dir.file("a.cue"), audio);
    ASSERT_TRUE(std::holds_alternative<CueSheet>(good));
    // On success the second argument receives the full path of the audio file, built from the
    // sheet's folder and the FILE name.
    EXPECT_EQ(audio, dir.file("a.flac"));
}

}  // namespace
