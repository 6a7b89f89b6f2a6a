// SPDX-License-Identifier: GPL-3.0-or-later
// tavrel-cli cd and rip on generated CUE/BIN images, as a user would run them; names come from
// CD-Text and from a loopback CDDB server.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <thread>

#include "support/cd_image.h"
#include "support/fake_cddb_server.h"
#include "support/process.h"
#include "support/temp_folder.h"

namespace {

using tavrel::testing::CdImage;
using tavrel::testing::FakeCddbServer;
using tavrel::testing::httpOk;
using tavrel::testing::namesIn;
using tavrel::testing::readFile;
using tavrel::testing::runProcess;
using tavrel::testing::TempFolder;
using tavrel::testing::writeCdImage;
using tavrel::testing::writeFile;

// A snapshot of a directory entry, taken before and after a run to show that the run did not touch
// it. The defaults describe a name with nothing there, so two snapshots of a missing file are
// equal; a test that needs the file must check exists as well.
struct FileState {
    bool exists = false;
    mode_t type = 0;
    ino_t inode = 0;
    timespec modified{};
    off_t size = 0;
};

// What lstat says of a file: a rewrite gives a new inode or time, a link stays a link.
FileState fileState(const std::string& path) {
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0) return {};
    return {true, info.st_mode & S_IFMT, info.st_ino, info.st_mtim, info.st_size};
}

// A file replaced by another under the same name differs in its inode, one rewritten in place in
// its time, even if the bytes are alike. timespec has no comparison of its own, so seconds and
// nanoseconds are compared one by one.
bool operator==(const FileState& a, const FileState& b) {
    return a.exists == b.exists && a.type == b.type && a.inode == b.inode && a.size == b.size &&
           a.modified.tv_sec == b.modified.tv_sec && a.modified.tv_nsec == b.modified.tv_nsec;
}

// The search goes on one character after the start of each match, so overlapping matches count:
// "aa" is found twice in "aaa".
size_t occurrences(const std::string& text, const std::string& part) {
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++count;
    return count;
}


// Gives each test a three-track disc image with CD-Text and private configuration and data
// folders. The track lengths fix the disc id 10000603, on which the fake server's answers and the
// INI sections below rely. A test picks its name source by rewriting option.ini before it calls
// cli.
class CdCommands : public ::testing::Test {
protected:
    void SetUp() override {
        // Keep the user's option.ini, Cdplayer.ini and local database out of it.
        setenv("TAVREL_CONFIG_DIR", dir.file("config").c_str(), 1);
        setenv("XDG_DATA_HOME", dir.file("data").c_str(), 1);
        // No test goes past 127.0.0.1: MusicBrainz only where a test serves it.
        settings("");
        // Tracks of 300, 150 (data) and 12 sectors.
        image = writeCdImage(dir.path(), "disc",
                             {{300, false, "Intro"}, {150, true}, {12, false, "Out/ro"}},
                             {"The Band", "Live"});
    }
    tavrel::testing::ProcessResult cli(std::vector<std::string> arguments) {
        arguments.insert(arguments.begin(), TAVREL_CLI_PATH);
        return runProcess(arguments);
    }
    std::string cdPlayerIni() const { return dir.file("config/Cdplayer.ini"); }
    // option.ini with the given lines after the section that asks the CDDB server alone.
    void settings(const std::string& more) {
        std::filesystem::create_directories(dir.file("config"));
        writeFile(dir.file("config/option.ini"), "[CD names]\nSources=CDDB\n" + more);
    }
    // The e-mail address that lets the program ask the server.
    void useServer(const tavrel::testing::FakeCddbServer& server) {
        settings("[CDDB]\nServer=127.0.0.1\nPort=" + std::to_string(server.port()) +
                 "\nE-mail=tester@example.org\n");
    }
    TempFolder dir;
    CdImage image;
};

TEST_F(CdCommands, CdPrintsTheTracksAndWhereTheNamesCameFrom) {
    auto result = cli({"cd", image.cue});
    ASSERT_EQ(result.exitStatus, 0) << result.errors;
    // Starts 0, 300, 450, lead-out 462: s = 2, 6, 8, digit sum 16 = 0x10; t = 612/75 - 2 = 6.
    EXPECT_EQ(result.output, image.cue +
                                 ": disc id 10000603, 3 tracks, 0:06.12\n"
                                 "Names from the disc's CD-Text\n"
                                 "Artist: The Band\n"
                                 "Title:  Live\n"
                                 "Year:   " +
                                 result.output.substr(result.output.find("Year:   ") + 8, 4) +
                                 "\n"
                                 "  01    0:03.74  Intro\n"
                                 "  02    0:01.74  DataTrack 02  (data, not ripped)\n"
                                 "  03    0:00.11  Out/ro\n");
    // CDDB is the chosen source but no address is set, so the names fall back to CD-Text and the
    // error stream points to the missing setting.
    EXPECT_NE(result.errors.find("E-mail="), std::string::npos) << result.errors;
}

TEST_F(CdCommands, RipWritesTheChosenTracks) {
    const std::string out = dir.file("out/");
    auto result = cli({"rip", image.cue, "--tracks", "3,1", "--output", out});
    ASSERT_EQ(result.exitStatus, 0) << result.errors;
    // The files come in the order asked for, 3 before 1, and this list is all that goes to
    // standard output; progress goes to the error stream. The slash in "Out/ro" becomes an
    // underscore, since it would otherwise name a folder.
    EXPECT_EQ(result.output, "03  " + out + "Out_ro.wav\n01  " + out + "Intro.wav\n");
    // 44 bytes is the header of a plain PCM WAV file; the samples follow. trackBytes counts from
    // 0, so index 2 is track 3.
    EXPECT_TRUE(readFile(out + "Intro.wav").substr(44) == image.trackBytes[0]);
    EXPECT_TRUE(readFile(out + "Out_ro.wav").substr(44) == image.trackBytes[2]);
    EXPECT_NE(result.errors.find("Ripping cd tracks...100%"), std::string::npos);
    // FFmpeg reads the file as 44.1 kHz 16-bit stereo PCM with the track's samples.
    auto probe =
        runProcess({"ffprobe", "-v", "error", "-show_entries",
                    "stream=codec_name,sample_rate,channels", "-of", "csv=p=0", out + "Intro.wav"});
    EXPECT_EQ(probe.output, "pcm_s16le,44100,2\n") << probe.errors;
    auto decoded = runProcess({"ffmpeg", "-v", "error", "-i", out + "Intro.wav", "-f", "s16le",
                               "-c:a", "pcm_s16le", "-"});
    EXPECT_TRUE(decoded.output == image.trackBytes[0]) << decoded.errors;
}

TEST_F(CdCommands, RipRefusesBadInput) {
    // Status 2 goes with a command line that is wrong in itself, status 1 with one that is well
    // formed but that the disc or file cannot satisfy, such as track 4 of three.
    const struct {
        std::vector<std::string> arguments;
        int status;
        const char* text;
    } cases[] = {
        {{"rip", image.cue, "--tracks", "1,x", "--output", dir.file("o")}, 2, "--tracks takes"},
        {{"rip", image.cue}, 2, "no --output"},
        {{"rip", image.cue, "--tracks", "4", "--output", dir.file("o")}, 1, "no track 4"},
        {{"rip", image.cue, "--tracks", "2", "--output", dir.file("o")}, 1, "data track"},
        {{"rip", dir.file("none.cue"), "--output", dir.file("o")}, 1, "does not exist"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        auto result = cli(c.arguments);
        EXPECT_EQ(result.exitStatus, c.status);
        EXPECT_NE(result.errors.find(c.text), std::string::npos) << result.errors;
    }
    const CdImage dataOnly = writeCdImage(dir.path(), "data", {{150, true}});
    auto result = cli({"rip", dataOnly.cue, "--output", dir.file("o")});
    EXPECT_EQ(result.exitStatus, 1);
    EXPECT_NE(result.errors.find("The disc has no audio tracks to rip"), std::string::npos)
        << result.errors;
    // The output folder may have been created or not; what counts is that none of the runs above
    // left a file in it.
    EXPECT_FALSE(std::filesystem::exists(dir.file("o")) &&
                 !std::filesystem::is_empty(dir.file("o")));
}

TEST_F(CdCommands, NamesComeFromTheServerWhenAnEmailIsSet) {
    tavrel::testing::FakeCddbServer server([](const std::string& request) {
        // The query carries the disc id, the track count, each start plus 150 sectors of lead-in,
        // and the length in seconds. Starts 0, 300 and 450 become 150, 450 and 600, and (462 +
        // 150) / 75 = 8.16 is cut to 8. A request without exactly these numbers gets the entry
        // below instead of a match.
        if (request.find("cmd=cddb+query+10000603+3+150+450+600+8&") != std::string::npos)
            return tavrel::testing::httpOk({"200 folk 10000603 Server Band / Server Album"});
        return tavrel::testing::httpOk({"210 folk 10000603 CD database entry follows",
                                        "DTITLE=Server Band / Server Album", "TTITLE0=First",
                                        "TTITLE1=Data", "TTITLE2=Third", "."});
    });
    useServer(server);
    auto result = cli({"cd", image.cue});
    ASSERT_EQ(result.exitStatus, 0) << result.errors;
    // The image has CD-Text too, yet the server's names win.
    EXPECT_NE(result.output.find("Names from the CDDB server\nArtist: Server Band\n"),
              std::string::npos)
        << result.output;
    // TTITLE keys count from 0, so TTITLE2 names track 3.
    EXPECT_NE(result.output.find("  03    0:00.11  Third\n"), std::string::npos);
    EXPECT_TRUE(std::filesystem::exists(dir.file("data/tavrel/LocalCDDB/folk/10TO10")));
}

TEST_F(CdCommands, MusicBrainzReleasesAreListedAndOneChosen) {
    // Builds one release with three tracks to match the disc. Titles are the prefix and the track
    // number, F1 to F3 or S1 to S3, so a file name tells which release it came from.
    auto release = [](const std::string& title, const std::string& prefix) {
        std::string tracks;
        for (int i = 1; i <= 3; ++i)
            tracks += std::string(i > 1 ? "," : "") + "{\"title\":\"" + prefix + std::to_string(i) +
                      "\"}";
        return "{\"title\":\"" + title +
               "\",\"date\":\"2004\",\"artist-credit\":"
               "[{\"name\":\"MB Band\"}],\"media\":[{\"tracks\":[" +
               tracks + "]}]}";
    };
    const std::string answer =
        "{\"releases\":[" + release("First", "F") + "," + release("Second", "S") + "]}";
    FakeCddbServer server(
        [&](const std::string&) { return tavrel::testing::httpJson(200, answer); });
    // Called for the config folder it makes; the option.ini it writes is replaced at once by one
    // that names MusicBrainz as the source.
    settings("");
    writeFile(dir.file("config/option.ini"),
              "[CD names]\nSources=MusicBrainz\nMusicBrainz server=http://127.0.0.1:" +
                  std::to_string(server.port()) + "\n");
    auto result = cli({"cd", image.cue});
    ASSERT_EQ(result.exitStatus, 0) << result.errors;
    EXPECT_NE(result.output.find("Names from MusicBrainz\nArtist: MB Band\nTitle:  First\n"),
              std::string::npos)
        << result.output;
    EXPECT_NE(result.output.find("MusicBrainz releases of the disc (choose one with --release N):\n"
                                 "   1* MB Band / First (2004)\n"
                                 "   2  MB Band / Second (2004)\n"),
              std::string::npos)
        << result.output;

    const std::string out = dir.file("out/");
    result = cli({"rip", image.cue, "--release", "2", "--tracks", "3", "--output", out});
    ASSERT_EQ(result.exitStatus, 0) << result.errors;
    EXPECT_EQ(result.output, "03  " + out + "S3.wav\n");
    EXPECT_NE(readFile(cdPlayerIni()).find("Title=Second"), std::string::npos);

    // 3 is a valid number but one more than the server's answer holds, so it can only be refused
    // after asking; 0 and x are refused before.
    for (const char* bad : {"3", "0", "x"}) {
        SCOPED_TRACE(bad);
        result = cli({"cd", image.cue, "--release", bad});
        EXPECT_NE(result.exitStatus, 0);
        EXPECT_TRUE(result.output.empty()) << result.output;
    }
    EXPECT_NE(cli({"cd", image.cue, "--release", "3"}).errors.find("there is no release 3"),
              std::string::npos);
    // One request each for the first listing, the rip, and the two runs with release 3.
    EXPECT_EQ(server.requests().size(), 4u);  // the usage errors ask nothing
}

TEST_F(CdCommands, CtrlCEndsTheWaitForASilentServer) {
    // The cancel holds for what comes after the look-up: no rip, and no build from the CD.
    const std::vector<std::string> commands[] = {
        {"rip", image.cue, "--output", dir.file("out")},
        {"build", "--cd", image.cue, "--output", dir.file("out"), "--temp", dir.file("tmp")},
    };
    for (std::vector<std::string> command : commands) {
        SCOPED_TRACE(command[0]);
        // Set from the started callback and read in the server's handler, which may run first;
        // hence the atomic and the wait of up to 100 * 10 ms for it to be filled in. It is
        // declared before the server because the handler refers to it.
        std::atomic<int> pid{0};
        tavrel::testing::FakeCddbServer server([&](const std::string&) {
            // The program is inside its look-up now, with Ctrl-C caught.
            for (int i = 0; i < 100 && pid == 0; ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            // kill with pid 0 would send the signal to the test's own process group, so nothing is
            // sent if the number never arrived.
            if (pid > 0) ::kill(pid, SIGINT);
            tavrel::testing::FakeReply silent;
            // No answer will come, so the program has to leave its wait by itself. The four-second
            // limit below includes the second that this handler may spend waiting for pid.
            silent.silent = true;
            return silent;
        });
        useServer(server);
        command.insert(command.begin(), TAVREL_CLI_PATH);
        const auto start = std::chrono::steady_clock::now();
        tavrel::testing::ProcessOptions options;
        options.started = [&](int started) { pid = started; };
        auto result = runProcess(command, options);
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(4));
        EXPECT_EQ(result.exitStatus, 1) << result.errors;
        EXPECT_NE(result.errors.find("Cancelled."), std::string::npos) << result.errors;
        EXPECT_FALSE(std::filesystem::exists(dir.file("out")));
    }
}

TEST_F(CdCommands, BuildTakesTheCdsAudioTracksAsAnAlbum) {
    auto result =
        cli({"build", "--cd", image.cue, "--output", dir.file("disc"), "--temp", dir.file("tmp")});
    ASSERT_EQ(result.exitStatus, 0) << result.errors;
    // libdvdread's view of the result: the two audio tracks are the title's two chapters.
    auto info = cli({"info", dir.file("disc")});
    ASSERT_EQ(info.exitStatus, 0) << info.errors;
    EXPECT_NE(info.output.find("Title 1: 2 chapters"), std::string::npos) << info.output;
    // The ripped tracks went with the build, and so did the temporary folder made for them.
    EXPECT_FALSE(std::filesystem::exists(dir.file("tmp")));
}

TEST_F(CdCommands, ACdPlayerIniThatCannotBeReadWholeIsLeftAsItIs) {
    // 50,001 discs of 16 tracks: 1.1 million keys in 13 MB, more than an INI file is read with.
    std::string huge;
    for (int disc = 0; disc <= 50000; ++disc) {
        char section[16];
        // Section names run upwards from 10000000 in hex, and the disc's own id is among them, at
        // disc 1539, which is 0x603. The file could thus supply names if it were used, and the
        // CD-Text names in the output show that it was not.
        std::snprintf(section, sizeof section, "[%X]\n", 0x10000000 + disc);
        huge += std::string(section) + "EntryType=1\nArtist=Artist\nTitle=Title\nNumTracks=16\n";
        for (int k = 0; k < 16; ++k)
            huge += std::to_string(k) + "=Song no. " + std::to_string(k + 10) + "\n";
        huge += "numplay=16\n";
    }
    // Guards the premise: if the generated text shrank, the "too big" case might no longer reach
    // the limit.
    ASSERT_GT(huge.size(), 13'000'000u);
    const std::string elsewhere = dir.file("elsewhere.ini");
    const struct {
        const char* why;
        std::function<void()> make;
    } cases[] = {
        {"too big", [&] { writeFile(cdPlayerIni(), huge); }},
        {"a symbolic link",
         [&] {
             writeFile(elsewhere, "[ABC]\nArtist=Mine\n");
             std::filesystem::create_symlink(elsewhere, cdPlayerIni());
         }},
        {"not a regular file", [&] { std::filesystem::create_directory(cdPlayerIni()); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        // The entry left by the case before, be it a file or a link, would stand in the way of the
        // next one. remove_all deletes a link without following it, and elsewhere.ini lies outside
        // this folder. option.ini goes too and is written again before the run.
        std::filesystem::remove_all(dir.file("config"));
        settings("");
        c.make();
        const FileState before = fileState(cdPlayerIni());
        const std::string target = readFile(elsewhere);
        // CD-Text gives names that would be stored.
        auto result = cli({"cd", image.cue});
        ASSERT_EQ(result.exitStatus, 0) << result.errors;
        EXPECT_NE(result.output.find("Names from the disc's CD-Text"), std::string::npos);
        EXPECT_TRUE(fileState(cdPlayerIni()) == before);
        if (before.type == S_IFREG) {
            EXPECT_TRUE(readFile(cdPlayerIni()) == huge);
        }
        if (before.type == S_IFLNK) {
            EXPECT_EQ(std::filesystem::read_symlink(cdPlayerIni()), elsewhere);
            EXPECT_EQ(readFile(elsewhere), target);
        }
        EXPECT_EQ(occurrences(result.errors, "Cdplayer.ini: " + std::string(c.why)), 1u)
            << result.errors;
        EXPECT_EQ(occurrences(result.errors, "not used and is left as it is"), 1u);
    }
}

TEST_F(CdCommands, ALookUpThatFindsNothingNewWritesNoFile) {
    FakeCddbServer server([](const std::string& request) {
        if (request.find("cmd=cddb+query") != std::string::npos)
            return httpOk({"200 folk 10000603 Server Band / Server Album"});
        return httpOk({"210 folk 10000603 CD database entry follows",
                       "DTITLE=Server Band / Server Album", "TTITLE0=First", "TTITLE1=Data",
                       "TTITLE2=Third", "."});
    });
    useServer(server);
    const std::string entry = dir.file("data/tavrel/LocalCDDB/folk/10TO10");
    ASSERT_EQ(cli({"cd", image.cue}).exitStatus, 0);
    const FileState database = fileState(entry), player = fileState(cdPlayerIni());
    // Two missing files would compare as equal further down, so the test insists that the first
    // run wrote both.
    ASSERT_TRUE(database.exists && player.exists);
    EXPECT_NE(readFile(cdPlayerIni()).find("Artist=Server Band\n"), std::string::npos);
    // The same answer again: both files stay as they were, not even rewritten alike.
    auto again = cli({"cd", image.cue});
    ASSERT_EQ(again.exitStatus, 0) << again.errors;
    EXPECT_NE(again.output.find("Names from the CDDB server"), std::string::npos);
    EXPECT_TRUE(fileState(entry) == database);
    EXPECT_TRUE(fileState(cdPlayerIni()) == player);
}

TEST_F(CdCommands, PlaceholderNamesAreNeitherStoredNorTaken) {
    // The same table of contents, so the same disc id, without CD-Text.
    const CdImage plain = writeCdImage(dir.path(), "plain", {{300}, {150, true}, {12}});
    auto result = cli({"cd", plain.cue});
    ASSERT_EQ(result.exitStatus, 0) << result.errors;
    EXPECT_NE(result.output.find("Names from nowhere"), std::string::npos);
    EXPECT_FALSE(fileState(cdPlayerIni()).exists);
    // A Cdplayer.ini holding only placeholders, as earlier versions wrote it.
    writeFile(cdPlayerIni(),
              "[10000603]\nEntryType=1\nArtist=no artist\nTitle=no title\nCategory=17\n"
              "NumTracks=3\n0=AudioTrack 01\n1=DataTrack 02\n2=AudioTrack 03\nnumplay=3\n");
    result = cli({"cd", image.cue});
    ASSERT_EQ(result.exitStatus, 0) << result.errors;
    // The disc with CD-Text has the same id as the placeholder section, which must not count as an
    // answer and hide the real names.
    EXPECT_NE(result.output.find("Names from the disc's CD-Text\nArtist: The Band\n"),
              std::string::npos)
        << result.output;
    EXPECT_NE(result.output.find("  01    0:03.74  Intro\n"), std::string::npos);
    const std::string stored = readFile(cdPlayerIni());
    // The keys count from 0, so 2 is track 3. The name is stored with its slash; the underscore
    // appears only in file names.
    for (const char* line : {"Artist=The Band\n", "Title=Live\n", "0=Intro\n", "2=Out/ro\n"})
        EXPECT_NE(stored.find(line), std::string::npos) << line << stored;
}

TEST_F(CdCommands, HostileNamesMakeNoHiddenFileAndNoEscape) {
    const CdImage plain = writeCdImage(dir.path(), "plain", {{300}, {150, true}, {12}});
    std::string digits;
    for (int i = 0; i < 1000; ++i) digits += char('1' + i % 9);
    std::filesystem::create_directories(dir.file("config"));
    // C1's CSI (U+009B) would start a terminal escape; ".wav" would make a hidden file.
    writeFile(cdPlayerIni(),
              "[10000603]\nArtist=\xC2\x9B"
              "2JBand\nYear=" +
                  digits +
                  "\n0=.wav\n2=\xC2\x9B"
                  "31mRed\n");
    // The literals above end right after \x9B because a hex escape takes every hex digit that
    // follows and would swallow the 2 or the 3.
    auto listing = cli({"cd", plain.cue});
    ASSERT_EQ(listing.exitStatus, 0) << listing.errors;
    // The control character goes and the 2J after it stays as plain text. The section has no Title
    // key, hence "no title", and the thousand digits of the year are cut to four.
    EXPECT_NE(listing.output.find("Artist: 2JBand\nTitle:  no title\nYear:   1234\n"),
              std::string::npos)
        << listing.output;
    const std::string out = dir.file("out/");
    auto rip = cli({"rip", plain.cue, "--output", out});
    ASSERT_EQ(rip.exitStatus, 0) << rip.errors;
    // ".wav" loses its leading dot and then gets the extension, giving wav.wav. The data track
    // yields no file.
    EXPECT_EQ(namesIn(out), (std::vector<std::string>{"31mRed.wav", "wav.wav"}));
    EXPECT_EQ(readFile(out + "wav.wav"), tavrel::testing::cdWavFile(plain.trackBytes[0]));
    // Byte 9B is the second half of the character's UTF-8 form and the whole of its 8-bit form, so
    // one search rules out both, on either stream.
    for (const std::string& text : {listing.output, listing.errors, rip.output, rip.errors})
        EXPECT_EQ(text.find('\x9B'), std::string::npos) << text;
}

TEST_F(CdCommands, RipTakesTrackNumbersAsCdListsThem) {
    // A disc whose only track is number 99.
    const std::string pcm = image.trackBytes[2];
    writeFile(dir.file("t99.bin"), pcm);
    writeFile(dir.file("t99.cue"),
              "FILE \"t99.bin\" BINARY\n  TRACK 99 AUDIO\n"
              "    INDEX 01 00:00:00\n");
    auto listing = cli({"cd", dir.file("t99.cue")});
    ASSERT_EQ(listing.exitStatus, 0) << listing.errors;
    EXPECT_NE(listing.output.find("\n  99    0:00.11  "), std::string::npos) << listing.output;
    const std::string out = dir.file("out/");
    auto rip = cli({"rip", dir.file("t99.cue"), "--tracks", "99,99", "--output", out});
    ASSERT_EQ(rip.exitStatus, 0) << rip.errors;
    // Without a name, the placeholder counts the track's position on the disc, 1, while the number
    // printed is 99.
    EXPECT_EQ(rip.output, "99  " + out + "AudioTrack 01.wav\n");  // once
    EXPECT_EQ(namesIn(out), std::vector<std::string>{"AudioTrack 01.wav"});
    EXPECT_EQ(readFile(out + "AudioTrack 01.wav"), tavrel::testing::cdWavFile(pcm));
    auto none = cli({"rip", dir.file("t99.cue"), "--tracks", "1", "--output", out});
    EXPECT_EQ(none.exitStatus, 1);
    EXPECT_NE(none.errors.find("no track 1"), std::string::npos) << none.errors;
}

TEST_F(CdCommands, AnInterruptedRipLeavesOnlyWholeTracks) {
    // A short track, then a long one that the signal or the file-size limit stops.
    const CdImage disc = writeCdImage(dir.path(), "long", {{30}, {15000}});
    // Signal 0 stands for sending none: that case runs under a file-size limit instead. At 2352
    // bytes a sector, the first track's 30 sectors are 70,560 bytes and fit below 1,000,000; the
    // second's 15,000 are 35,280,000 and do not.
    const struct {
        const char* name;
        int signal;
    } cases[] = {{"SIGTERM", SIGTERM}, {"SIGHUP", SIGHUP}, {"SIGXFSZ", 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string out = dir.file(std::string(c.name) + "/");
        std::vector<std::string> command = {TAVREL_CLI_PATH, "rip", disc.cue, "--output", out};
        tavrel::testing::ProcessOptions options;
        if (c.signal) {
            // The signal is tied to this progress text, not to a fixed time, so that it is sent
            // once the rip is under way on a fast or slow machine alike.
            options.signalWhenSeen = "Ripping cd tracks...10%";
            options.signal = c.signal;
        } else {
            // The limit with the system's default for SIGXFSZ, which ends the program.
            command.insert(command.begin(), {"prlimit", "--fsize=1000000"});
        }
        auto result = runProcess(command, options);
        EXPECT_EQ(result.exitStatus, 1) << result.errors;
        // Only the first line is compared, as the second track may have been finished and listed
        // too. Without a line end, npos + 1 is 0 and the empty text fails the test.
        EXPECT_EQ(result.output.substr(0, result.output.find('\n') + 1),
                  "01  " + out + "AudioTrack 01.wav\n");
        EXPECT_EQ(readFile(out + "AudioTrack 01.wav"), tavrel::testing::cdWavFile(disc.trackBytes[0]));
        // Nothing else, unless the second track was whole before the signal came.
        for (const std::string& name : namesIn(out)) {
            SCOPED_TRACE(name);
            if (name == "AudioTrack 01.wav") continue;
            // A second file is allowed only under its final name and with its full content; a
            // shortened track or a temporary name fails here.
            EXPECT_EQ(name, "AudioTrack 02.wav");
            EXPECT_EQ(fileState(out + name).type, S_IFREG);
            EXPECT_TRUE(readFile(out + name) == tavrel::testing::cdWavFile(disc.trackBytes[1]));
        }
        EXPECT_NE(result.errors.find("ept 1 whole track"), std::string::npos) << result.errors;
        EXPECT_EQ(result.errors.find("nothing was built"), std::string::npos) << result.errors;
    }
}

}  // namespace
