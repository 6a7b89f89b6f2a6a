// SPDX-License-Identifier: GPL-3.0-or-later
// Runs the built tavrel-cli on project files as a user would.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <utility>
#include <vector>

#include "project/project_file.h"
#include "support/process.h"
#include "support/scripted_host.h"
#include "support/temp_folder.h"

using tavrel::testing::runProcess;
using tavrel::testing::TempFolder;
using tavrel::testing::writeFile;

namespace {

// Checks what the show command prints for project files, audio files and folders, and how it
// reports faults. Each test fills its own temporary folder, runs the command through show() and
// compares stdout, stderr and the exit status. Setup points the configuration at a subfolder that
// does not exist until a test creates it, so defaults apply up to then. Most inputs are one-byte
// dummies, because a project brings its own play times; real audio is generated where tags and
// lengths must be read from the files.
class ShowCommand : public ::testing::Test {
protected:
    void SetUp() override {
        // Keep the user's option.ini out of the estimate.
        setenv("TAVREL_CONFIG_DIR", dir.file("config").c_str(), 1);
    }
    // Puts the program and the command name in front, so callers pass just what follows "show".
    tavrel::testing::ProcessResult show(std::vector<std::string> arguments) {
        arguments.insert(arguments.begin(), {TAVREL_CLI_PATH, "show"});
        return runProcess(arguments);
    }
    TempFolder dir;
};

}  // namespace

// The songs hold a single byte, so the times and the used space can come only from the project's
// [Time] and [Duration] sections. 01:02:05 and 3725 seconds are the same length.
TEST_F(ShowCommand, PrintsTheTreeAndTheUsedSpace) {
    std::string a = dir.file("Jazz/blue.mp3"), b = dir.file("Jazz/green.mp3");
    std::filesystem::create_directories(dir.file("Jazz"));
    writeFile(a, "x");
    writeFile(b, "x");
    // This project has CRLF line ends while the other hand-written ones have LF, so both forms are
    // covered.
    writeFile(dir.file("p.prj"),
              "[Title]\r\n0=My disc\r\n1=Album 1 - Jazz\r\n1-1=Blue\r\n1-2=Green\r\n"
              "2=Album 2 - Empty\r\n[Path]\r\n1-1=" +
                  a + "\r\n1-2=" + b +
                  "\r\n"
                  "[Time]\r\n1-1=00:01:00\r\n1-2=01:02:05\r\n"
                  "[Duration]\r\n1-1=60.000000\r\n1-2=3725.000000\r\n");
    auto result = show({dir.file("p.prj")});
    // The first term of each song is 105 sectors per second: 60 * 105 = 6300 and 3725 * 105 =
    // 391125. The empty album counts too, which is why 31 is taken twice.
    EXPECT_EQ(result.exitStatus, 0) << result.errors;
    // LPCM: (6300 + 113 + 24) + (391125 + 6985 + 24) + 2 * 31 + 38 = 404671 sectors = 16.8 %.
    EXPECT_EQ(result.output,
              "My disc\n"
              "  Album 1 - Jazz  [project file]\n"
              "    Blue  00:01:00  " +
                  a +
                  "  [project file]\n"
                  "    Green  01:02:05  " +
                  b +
                  "  [project file]\n"
                  "  Album 2 - Empty  [project file]\n"
                  "Used space 16.8%\n");
    EXPECT_EQ(result.errors, "");

    // Only the audio term changes with the format, to 13 sectors per second: 60 * 13 = 780 and
    // 3725 * 13 = 48425. The other terms are the same as for LPCM.
    auto ac3 = show({"--audio-format", "ac3", dir.file("p.prj")});
    EXPECT_EQ(ac3.exitStatus, 0);
    // AC3: (780 + 113 + 24) + (48425 + 6985 + 24) + 62 + 38 = 56451 sectors = 2.3 %.
    EXPECT_NE(ac3.output.find("Used space 2.3%\n"), std::string::npos) << ac3.output;
}

TEST_F(ShowCommand, SaysWhichSongsWereLeftOut) {
    std::string kept = dir.file("kept.mp3");
    writeFile(kept, "x");
    // Two songs are unusable for different reasons: the file of 1-2 is never written, and 1-3
    // points to an existing file but has no [Time] entry. Its [Duration] entry alone does not save
    // it.
    writeFile(dir.file("p.prj"),
              "[Title]\n0=D\n1=Album 1 - A\n1-1=Kept\n1-2=Gone\n1-3=Half\n"
              "[Path]\n1-1=" +
                  kept + "\n1-2=" + dir.file("gone.mp3") + "\n1-3=" + kept +
                  "\n"
                  "[Time]\n1-1=00:00:01\n1-2=00:00:01\n[Duration]\n1-1=1\n1-2=1\n1-3=1\n");
    auto result = show({dir.file("p.prj")});
    // Leaving songs out is not a failure: the rest is still shown with status 0, and the omissions
    // go to stderr.
    EXPECT_EQ(result.exitStatus, 0);
    EXPECT_NE(result.output.find("    Kept  00:00:01  " + kept + "  [project file]\n"),
              std::string::npos);
    EXPECT_EQ(result.output.find("Gone"), std::string::npos);
    EXPECT_NE(result.errors.find("2 songs of " + dir.file("p.prj") + " left out"),
              std::string::npos)
        << result.errors;
    EXPECT_NE(result.errors.find("1-2 \"Gone\": file not found: " + dir.file("gone.mp3")),
              std::string::npos);
    EXPECT_NE(result.errors.find("1-3 \"Half\": no play time"), std::string::npos);
}

TEST_F(ShowCommand, ExitStatusTellsWhatWentWrong) {
    // It has a song path but no [Title] section, hence no disc title, and is refused as a project
    // for that.
    writeFile(dir.file("empty.prj"), "[Path]\n1-1=/x\n");
    struct Case {
        const char* name;
        std::vector<std::string> arguments;
        int status;
        const char* says;  // in stdout for status 0, else in stderr
    };
    // The status 2 cases name files that are never created. They would end with status 1, like the
    // absent project, if the command tried to read its input before checking the arguments.
    std::vector<Case> cases = {
        {"help", {"--help"}, 0, "usage: tavrel-cli show"},
        {"no input", {}, 2, "no input: give a project file or audio files and folders"},
        {"project and files", {"a.prj", "b.mp3"}, 2, "either a project file or audio files"},
        {"two files", {"a.prj", "b.prj"}, 2, "more than one project file"},
        {"unknown option", {"--frobnicate", "a.prj"}, 2, "unknown option --frobnicate"},
        {"bad format", {"--audio-format", "flac", "a.prj"}, 2, "unknown audio format flac"},
        {"missing file", {dir.file("absent.prj")}, 1, "cannot read"},
        {"a folder without audio", {dir.path()}, 1, "No audio files in folder"},
        {"no disc title", {dir.file("empty.prj")}, 1, "is not a Tavrel project"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto result = show(c.arguments);
        EXPECT_EQ(result.exitStatus, c.status);
        const std::string& text = c.status == 0 ? result.output : result.errors;
        EXPECT_NE(text.find(c.says), std::string::npos) << text;
    }
    auto listed = runProcess({TAVREL_CLI_PATH, "--help"});
    EXPECT_NE(listed.output.find("show"), std::string::npos);
}

TEST_F(ShowCommand, ShowsAProjectTheModelSaved) {
    std::filesystem::create_directories(dir.file("Live"));
    std::string a = dir.file("Live/01 Intro.mp3"), b = dir.file("Live/02 Encore.mp3");
    writeFile(a, "x");
    writeFile(b, "x");
    tavrel::testing::ScriptedHost host;
    tavrel::project::AudioList list(host);
    // The callback supplies the play times, as the dummy files have none to read: 95.5 seconds for
    // the intro and 301 for the other song.
    list.AddSongs({a, b}, [](const std::string& path) -> std::optional<double> {
        return path.find("Intro") != std::string::npos ? 95.5 : 301.0;
    });
    // Adds a second album without songs, which must survive saving and still be listed.
    list.AddAlbum();
    ASSERT_TRUE(tavrel::project::SaveProject(list, dir.file("saved.prj"), host));
    // The file has to go after saving, so that the project refers to a song that has since
    // vanished.
    std::filesystem::remove(b);

    auto result = show({dir.file("saved.prj")});
    // 95.5 seconds are shown as 00:01:35, the fraction dropped. The audio term is 95.5 * 105 =
    // 10027.5, cut to 10027, and 1427 / 8 is an integer division giving 178.
    EXPECT_EQ(result.exitStatus, 0);
    // Only the kept song counts: 10027 + (2 + 1427 / 8) + 24 + 2 * 31 + 38 = 10331 sectors.
    EXPECT_EQ(result.output,
              "Audio DVD\n"
              "  Album 1 - Live  [project file]\n"
              "    01 Intro  00:01:35  " +
                  a +
                  "  [project file]\n"
                  "  Album 2 - My album  [project file]\n"
                  "Used space 0.4%\n");
    EXPECT_NE(result.errors.find("1 song of " + dir.file("saved.prj") + " left out"),
              std::string::npos);
    EXPECT_NE(result.errors.find("1-2 \"02 Encore\": file not found: " + b), std::string::npos)
        << result.errors;
}

TEST_F(ShowCommand, TitlesCannotSendEscapeSequencesToTheTerminal) {
    std::string song = dir.file("a.mp3");
    writeFile(song, "x");
    // The titles carry a clear-screen sequence, a bell and a sequence that sets the window title,
    // one each for the disc, the album and the song.
    writeFile(dir.file("p.prj"),
              "[Title]\n0=Disc\x1b[2J\n1=Album 1 - \x07Loud\n1-1=Song\x1b]0;owned\x07\n"
              "[Path]\n1-1=" +
                  song + "\n[Time]\n1-1=00:00:01\n[Duration]\n1-1=1\n");
    auto result = show({dir.file("p.prj")});
    EXPECT_EQ(result.exitStatus, 0) << result.errors;
    EXPECT_EQ(result.output.find('\x1b'), std::string::npos) << result.output;
    EXPECT_EQ(result.output.find('\x07'), std::string::npos) << result.output;
    // Each control character becomes one question mark and the printable rest stays, so ESC [2J is
    // shown as ?[2J.
    EXPECT_NE(result.output.find(
                  "Disc?[2J\n  Album 1 - ?Loud  [project file]\n    Song?]0;owned?  00:00:01"),
              std::string::npos)
        << result.output;
}

// A user checks the names a build would give before building.
TEST_F(ShowCommand, PrintsTheNamesOfFilesAndFoldersWithTheirOrigin) {
    std::filesystem::create_directories(dir.file("Rip"));
    std::filesystem::create_directories(dir.file("Singles"));
    const std::string tagged = dir.file("Rip/01 track.ogg"), plain = dir.file("Rip/02 track.mp3"),
                      loose = dir.file("Singles/loose.flac");
    // The three files cover a track with title and album tags, one with no tags given, and one
    // with a title but no album.
    for (const auto& [path, tags] : std::vector<std::pair<std::string, std::vector<std::string>>>{
             {tagged, {"title=So What", "album=Kind of Blue"}},
             {plain, {}},
             {loose, {"title=Loose End"}}}) {
        // ffmpeg generates a sine tone of 1.5 seconds and picks the format from the file
        // extension. -nostdin keeps it from reading the test's input.
        std::vector<std::string> argv = {"ffmpeg", "-nostdin", "-loglevel",
                                         "error",  "-y",       "-f",
                                         "lavfi",  "-i",       "sine=duration=1.5"};
        for (const std::string& tag : tags) argv.insert(argv.end(), {"-metadata", tag});
        argv.push_back(path);
        ASSERT_EQ(runProcess(argv).exitStatus, 0);
    }
    auto byTags = show({dir.file("Rip"), loose});
    EXPECT_EQ(byTags.exitStatus, 0) << byTags.errors;
    // One tagged track is enough to name the album, though its neighbour has no album tag. Without
    // any album tag the folder's name is used, and without a title tag the file's name. 1.5
    // seconds are shown as 00:00:01.
    EXPECT_EQ(byTags.output,
              "Audio DVD\n"
              "  Album 1 - Kind of Blue  [tag]\n"
              "    So What  00:00:01  " +
                  tagged +
                  "  [tag]\n"
                  "    02 track  00:00:01  " +
                  plain +
                  "  [file name]\n"
                  "  Album 2 - Singles  [folder]\n"
                  "    Loose End  00:00:01  " +
                  loose +
                  "  [tag]\n"
                  "Used space 0.0%\n");
    // With names from files the tags are ignored, so even the tagged track shows its file name and
    // the album its folder.
    auto byFiles = show({"--names", "files", dir.file("Rip")});
    EXPECT_EQ(byFiles.exitStatus, 0) << byFiles.errors;
    EXPECT_EQ(byFiles.output,
              "Audio DVD\n"
              "  Album 1 - Rip  [folder]\n"
              "    01 track  00:00:01  " +
                  tagged +
                  "  [file name]\n"
                  "    02 track  00:00:01  " +
                  plain +
                  "  [file name]\n"
                  "Used space 0.0%\n");
    // option.ini's "Names from" is the default; --names overrides it.
    std::filesystem::create_directories(dir.file("config"));
    // Written this late because the first run above relies on the default that holds without an
    // option.ini.
    writeFile(dir.file("config/option.ini"), "[Destinate]\nNames from=1\n");
    EXPECT_EQ(show({dir.file("Rip")}).output, byFiles.output);
    // Position 22 is right behind "Audio DVD\n" (10 characters) and "  Album 1 - " (12), so the
    // tag is used as the album's name.
    EXPECT_EQ(show({"--names", "tags", dir.file("Rip")}).output.find("Kind of Blue"), 22u);
    EXPECT_EQ(show({"--names", "both", dir.file("Rip")}).exitStatus, 2);
}
