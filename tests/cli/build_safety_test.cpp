// SPDX-License-Identifier: GPL-3.0-or-later
// tavrel-cli build against a hostile or an unlucky user: links and look-alike files in the
// folders it writes, two builds at once, old discs, lists past the limits, signals, FIFOs,
// read-only and full folders, damaged information files.
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <future>
#include <thread>

#include "cli_fixture.h"

namespace {

using tavrel::testing::buildLeftovers;
using tavrel::testing::ProcessOptions;
using tavrel::testing::ProcessOutcome;
using tavrel::testing::ProcessResult;
using tavrel::testing::projectText;
using tavrel::testing::readFile;
using tavrel::testing::timeLimit;
using tavrel::testing::writeFile;
namespace fs = std::filesystem;

std::vector<std::string> namesIn(const std::string& folder) {
    std::vector<std::string> names;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(folder, ec))
        names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

class CliSafety : public tavrel::testing::CliTest {
protected:
    // A project whose conversion takes a second or more: three two-minute songs into MP2.
    std::string slowProject() {
        const std::string song = m_work.file("long.ogg");
        if (!fs::exists(song)) {
            tavrel::testing::ToneOptions options;
            options.seconds = 120;
            EXPECT_TRUE(tavrel::testing::makeTone(song, options));
        }
        const std::string project = m_work.file("slow.prj");
        writeFile(project, projectText(1, 3, song, 120.0));
        return project;
    }
    void oldDisc() {
        fs::create_directories(out() + "VIDEO_TS");
        writeFile(out() + "VIDEO_TS/VIDEO_TS.IFO", "old");
        writeFile(out() + "VIDEO_TS/VTS_01_1.VOB", "old");
    }
    void expectOldDiscAndNothingElse() {
        EXPECT_EQ(namesIn(out()), std::vector<std::string>{"VIDEO_TS"});
        EXPECT_EQ(namesIn(out() + "VIDEO_TS"),
                  (std::vector<std::string>{"VIDEO_TS.IFO", "VTS_01_1.VOB"}));
        EXPECT_EQ(readFile(out() + "VIDEO_TS/VIDEO_TS.IFO"), "old");
        EXPECT_EQ(buildLeftovers(tmp()), std::vector<std::string>{});
    }
};

TEST_F(CliSafety, LinksInTheTemporaryFolderAreNotWrittenThrough) {
    const std::string song = tone("song.wav");
    const std::string elsewhere = m_work.file("elsewhere.txt");
    writeFile(elsewhere, "mine");
    fs::create_directories(tmp());
    fs::create_symlink(elsewhere, tmp() + "0_0_song.wav");
    fs::create_symlink(elsewhere, tmp() + "0_0_song.vob");
    ProcessResult result = cli(build({song}));
    EXPECT_EQ(result.exitStatus, 0) << result.errors;
    EXPECT_EQ(readFile(elsewhere), "mine");
    EXPECT_TRUE(fs::is_symlink(tmp() + "0_0_song.wav"));
    EXPECT_TRUE(fs::exists(out() + "VIDEO_TS/VIDEO_TS.IFO"));
}

TEST_F(CliSafety, ADanglingLinkAtADiscNameIsRefusedAndNotFollowed) {
    const std::string song = tone("song.wav");
    const std::string target = m_work.file("outside/VIDEO_TS.IFO");
    fs::create_directories(m_work.file("outside"));
    fs::create_directories(out() + "VIDEO_TS");
    fs::create_symlink(target, out() + "VIDEO_TS/VIDEO_TS.IFO");
    ProcessResult result = cli(build({"--yes", song}));
    EXPECT_EQ(result.exitStatus, 1);
    EXPECT_NE(result.errors.find(out() + "VIDEO_TS/VIDEO_TS.IFO is not a regular file"),
              std::string::npos)
        << result.errors;
    EXPECT_FALSE(fs::exists(target));
    EXPECT_EQ(buildLeftovers(tmp()), std::vector<std::string>{});
}

TEST_F(CliSafety, FilesOfTheUserInTheTemporaryFolderStayAsTheyWere) {
    // Song 2 lives in the temporary folder under the name song 1's audio would have had.
    const std::string first = tone("first.wav");
    fs::create_directories(tmp());
    const std::string second = tmp() + "0_0_first.wav";
    fs::copy_file(tone("second.wav", 0.7), second);
    const std::string secondBytes = readFile(second);
    writeFile(tmp() + "Audio DVD_1_sub.vob", "mine");
    writeFile(tmp() + "0_1_second.wav", "mine");
    const std::string project = m_work.file("p.prj");
    writeFile(project,
              "[Title]\n0=Audio DVD\n1=Album 1 - A\n1-1=first\n1-2=second\n2=Album 2 - B\n"
              "2-1=first\n[Path]\n1-1=" +
                  first + "\n1-2=" + second + "\n2-1=" + first +
                  "\n[Time]\n1-1=00:00:00\n1-2=00:00:00\n2-1=00:00:00\n"
                  "[Duration]\n1-1=0.5\n1-2=0.7\n2-1=0.5\n");
    ProcessResult result = cli(build({"--project", project}));
    EXPECT_EQ(result.exitStatus, 0) << result.errors;
    EXPECT_EQ(readFile(second), secondBytes);
    EXPECT_EQ(readFile(tmp() + "Audio DVD_1_sub.vob"), "mine");
    EXPECT_EQ(readFile(tmp() + "0_1_second.wav"), "mine");
    EXPECT_EQ(namesIn(tmp()),
              (std::vector<std::string>{"0_0_first.wav", "0_1_second.wav", "Audio DVD_1_sub.vob"}));
}

TEST_F(CliSafety, ASecondBuildIntoTheSameOutputFolderIsRefused) {
    const std::string project = slowProject();
    const std::string song = tone("song.wav");
    auto first = std::async(std::launch::async, [&] {
        return cli(build({"--audio", "mp2", "--tv", "ntsc", "--project", project}));
    });
    // The first build is under way once it writes in the temporary folder.
    for (int i = 0; i < 500 && namesIn(tmp()).empty(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_FALSE(namesIn(tmp()).empty());
    ProcessResult second = cli(build({"--tv", "pal", song}));
    // Another output folder may share the temporary folder.
    ProcessResult third = cli({"build", "--output", m_work.file("out2"), "--temp", tmp(), song});
    ProcessResult firstResult = first.get();
    EXPECT_EQ(second.exitStatus, 1);
    EXPECT_NE(second.errors.find(out() + " is being written by another build."), std::string::npos)
        << second.errors;
    EXPECT_EQ(third.exitStatus, 0) << third.errors;
    EXPECT_EQ(firstResult.exitStatus, 0) << firstResult.errors;
    ProcessResult info = cli({"info", out()});
    EXPECT_NE(info.output.find("Titlesets: 1, titles: 1"), std::string::npos) << info.output;
    EXPECT_NE(info.output.find("NTSC"), std::string::npos) << info.output;
    EXPECT_NE(info.output.find("3 chapters"), std::string::npos) << info.output;
    EXPECT_EQ(buildLeftovers(tmp()), std::vector<std::string>{});
}

TEST_F(CliSafety, YesDeletesEveryOldTitlesetWhateverTheGaps) {
    fs::create_directories(out() + "VIDEO_TS");
    for (const char* name : {"VTS_10_0.IFO", "VTS_10_1.VOB", "VTS_11_0.IFO", "VTS_11_1.VOB",
                             "VTS_99_0.BUP", "notes.txt"})
        writeFile(out() + "VIDEO_TS/" + name, "old");
    ProcessResult result = cli(build({"--yes", tone("song.wav")}));
    ASSERT_EQ(result.exitStatus, 0) << result.errors;
    EXPECT_EQ(namesIn(out() + "VIDEO_TS"),
              (std::vector<std::string>{"VIDEO_TS.BUP", "VIDEO_TS.IFO", "VTS_01_0.BUP",
                                        "VTS_01_0.IFO", "VTS_01_1.VOB", "notes.txt"}));
}

TEST_F(CliSafety, ListsPastTheLimitsAreRefusedBeforeAnyWork) {
    const std::string song = tone("song.wav", 0.1);
    struct Case {
        int albums, songs;
        const char* message;
    } cases[] = {
        {120, 1, "The audio list has 120 albums; a disc holds at most 99."},
        {1, 120, "Album 1 has 120 songs; an album holds at most 99."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        const std::string project = m_work.file("big.prj");
        writeFile(project, projectText(c.albums, c.songs, song, 0.1));
        ProcessOutcome result = cli(build({"--project", project}), timeLimit(20));
        EXPECT_EQ(result.exitStatus, 1);
        EXPECT_NE(result.errors.find(c.message), std::string::npos) << result.errors;
        EXPECT_FALSE(fs::exists(out()));
        EXPECT_FALSE(fs::exists(tmp()));
        ProcessResult shown = cli({"show", project});
        EXPECT_EQ(shown.exitStatus, 0);
        EXPECT_NE(shown.output.find(std::string(c.message) + " A build refuses this list."),
                  std::string::npos);
    }
}

TEST_F(CliSafety, SignalsEndTheBuildKeepingTheOldDiscAndLeavingNothing) {
    const std::string project = slowProject();
    struct Case {
        const char* name;
        int signal, count;
    } cases[] = {{"SIGTERM", SIGTERM, 1}, {"SIGHUP", SIGHUP, 1}, {"Ctrl-C twice", SIGINT, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        oldDisc();
        ProcessOptions options;
        options.timeoutSeconds = 60;
        options.signalWhenSeen = "Converting audio files to MP2 files...";
        options.signal = c.signal;
        options.signalCount = c.count;
        ProcessOutcome result =
            cli(build({"--yes", "--audio", "mp2", "--project", project}), options);
        ASSERT_TRUE(result.signalSent) << result.errors;
        EXPECT_EQ(result.exitStatus, 1) << result.errors;
        EXPECT_EQ(result.errors.find("Mission accomplished"), std::string::npos);
        expectOldDiscAndNothingElse();
    }
}

// A Ctrl-C in the first moments, while the checks before the conversion still run, cancels as
// one during the conversion does.
TEST_F(CliSafety, ACtrlCWhileTheChecksRunCancelsTheBuild) {
    const std::string project = slowProject();
    oldDisc();
    ProcessOptions options;
    options.timeoutSeconds = 60;
    options.signalWhenSeen = "Found VOB or IFO files in output folder";
    options.signal = SIGINT;
    ProcessOutcome result = cli(build({"--yes", "--audio", "mp2", "--project", project}), options);
    ASSERT_TRUE(result.signalSent) << result.errors;
    EXPECT_EQ(result.exitStatus, 1) << result.errors;
    EXPECT_NE(result.errors.find("Cancelled."), std::string::npos) << result.errors;
    EXPECT_EQ(result.errors.find("cannot be cancelled"), std::string::npos) << result.errors;
    expectOldDiscAndNothingElse();
}

TEST_F(CliSafety, TheLeftoversOfAKilledBuildGoWithTheNextBuild) {
    const std::string project = slowProject();
    ProcessOptions options;
    options.timeoutSeconds = 60;
    options.signalWhenSeen = "Converting audio files to MP2 files...";
    options.signal = SIGKILL;
    ProcessOutcome killed = cli(build({"--audio", "mp2", "--project", project}), options);
    ASSERT_TRUE(killed.signalSent);
    ASSERT_EQ(buildLeftovers(tmp()).size(), 1u);
    ASSERT_EQ(buildLeftovers(out()).size(), 1u);
    ProcessResult next = cli(build({tone("song.wav")}));
    EXPECT_EQ(next.exitStatus, 0) << next.errors;
    EXPECT_EQ(buildLeftovers(tmp()), std::vector<std::string>{});
    EXPECT_EQ(namesIn(out()), (std::vector<std::string>{"AUDIO_TS", "VIDEO_TS"}));
}

TEST_F(CliSafety, AWriteThatFailsInTheAuthoringLeavesTheOldDiscAndOneMessage) {
    const std::string project = slowProject();
    oldDisc();
    // Each song's files stay below the limit; the disc's single title VOB of all three does not.
    ProcessOptions options = timeLimit(60);
    options.fileSizeLimit = 5 << 20;
    ProcessOutcome result = cli(build({"--yes", "--audio", "mp2", "--project", project}), options);
    EXPECT_EQ(result.exitStatus, 1) << result.errors;
    const std::string tooLarge = "File too large";
    const size_t at = result.errors.find(tooLarge);
    ASSERT_NE(at, std::string::npos) << result.errors;
    EXPECT_EQ(result.errors.find(tooLarge, at + 1), std::string::npos) << result.errors;
    EXPECT_EQ(result.errors.find("ERR:"), std::string::npos) << result.errors;
    expectOldDiscAndNothingElse();
}

// The authoring runs out of room in a small file system of its own (a private mount).
TEST_F(CliSafety, AFullOutputFileSystemLeavesTheOldDiscAndNoHalfOne) {
    if (std::system("unshare -m true 2>/dev/null") != 0) GTEST_SKIP() << "no private mounts";
    const std::string project = slowProject();
    fs::create_directories(out());
    const std::string script =
        "mount -t tmpfs -o size=3m tmpfs " + out() + " || exit 77\n" + "mkdir " + out() +
        "VIDEO_TS && echo old > " + out() + "VIDEO_TS/VIDEO_TS.IFO\n" + TAVREL_CLI_PATH +
        " build --yes --audio mp2 --output " + out() + " --temp " + tmp() + " --project " +
        project + "\necho \"status $?\" >&2\nls -A " + out() + " " + out() + "VIDEO_TS\ncat " +
        out() + "VIDEO_TS/VIDEO_TS.IFO\n";
    ProcessResult result = tavrel::testing::runProcess({"unshare", "-m", "sh", "-c", script});
    if (result.exitStatus == 77) GTEST_SKIP() << "tmpfs cannot be mounted";
    EXPECT_NE(result.errors.find("status 1"), std::string::npos) << result.errors;
    // One message of the failure, not the engine's line and the build's.
    const std::string full = "No space left on device";
    const size_t at = result.errors.find(full);
    ASSERT_NE(at, std::string::npos) << result.errors;
    EXPECT_EQ(result.errors.find(full, at + 1), std::string::npos) << result.errors;
    EXPECT_EQ(result.output, out() + ":\nVIDEO_TS\n\n" + out() + "VIDEO_TS:\nVIDEO_TS.IFO\nold\n");
    EXPECT_EQ(buildLeftovers(tmp()), std::vector<std::string>{});
}

TEST_F(CliSafety, FifosAreRefusedAtOnceOrNeverOpened) {
    const std::string song = tone("song.wav");
    const std::string fifo = m_work.file("pipe.wav");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::string project = m_work.file("p.prj");
    writeFile(project, projectText({{song, fifo}}, 0.5));
    struct Case {
        const char* name;
        std::vector<std::string> arguments;
        int status;
        std::string says;
    } cases[] = {
        {"a song on the command line", build({song, fifo}), 1, fifo + " is a FIFO"},
        {"a song of a project", build({"--project", project}), 0, fifo + "): is a FIFO"},
        {"the background", build({"--background", fifo, song}), 1,
         "Can not load file " + fifo + ": is a FIFO"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ProcessOutcome result = cli(c.arguments, timeLimit(30));
        EXPECT_FALSE(result.timedOut);
        EXPECT_EQ(result.exitStatus, c.status) << result.errors;
        EXPECT_NE(result.errors.find(c.says), std::string::npos) << result.errors;
        if (c.status == 1) {
            EXPECT_LT(result.seconds, 1.0);
        }
        fs::remove_all(out());
    }
    // At an intermediate's name in the temporary folder: never opened.
    fs::create_directories(tmp());
    ASSERT_EQ(::mkfifo((tmp() + "0_0_song.wav").c_str(), 0600), 0);
    ProcessOutcome result = cli(build({song}), timeLimit(30));
    EXPECT_EQ(result.exitStatus, 0) << result.errors;
    // At a disc name in the output folder: refused by name before any work.
    fs::remove_all(out());
    fs::create_directories(out() + "VIDEO_TS");
    ASSERT_EQ(::mkfifo((out() + "VIDEO_TS/VTS_01_1.VOB").c_str(), 0600), 0);
    result = cli(build({"--yes", song}), timeLimit(30));
    EXPECT_EQ(result.exitStatus, 1);
    EXPECT_NE(result.errors.find(out() + "VIDEO_TS/VTS_01_1.VOB is not a regular file"),
              std::string::npos)
        << result.errors;
    EXPECT_LT(result.seconds, 1.0);
    // As the background of option.ini: asked about before step 1, never opened; --yes builds
    // black pages.
    writeFile(m_config.file("option.ini"), "[Menu]\nBackground=" + fifo + "\n");
    fs::remove_all(out());
    result = cli(build({song}), timeLimit(30));
    EXPECT_EQ(result.exitStatus, 1) << result.errors;
    EXPECT_NE(result.errors.find("The background picture " + fifo +
                                 " cannot be read (is a FIFO): the menu pages will be black; "
                                 "build anyway?"),
              std::string::npos)
        << result.errors;
    EXPECT_FALSE(fs::exists(out() + "VIDEO_TS"));
    result = cli(build({"--yes", song}), timeLimit(30));
    EXPECT_FALSE(result.timedOut);
    EXPECT_EQ(result.exitStatus, 0) << result.errors;
}

TEST_F(CliSafety, SongsThatAreNoFilesAreNamedWithWhatTheyAre) {
    const std::string song = tone("song.wav");
    fs::create_directories(m_work.file("folder.wav"));
    const std::string project = m_work.file("p.prj");
    writeFile(project, projectText({{song, m_work.file("folder.wav"), "/dev/zero"}}, 0.5));
    ProcessOutcome result = cli(build({"--project", project}), timeLimit(30));
    EXPECT_EQ(result.exitStatus, 0) << result.errors;
    EXPECT_NE(result.errors.find(m_work.file("folder.wav") + "): is a folder"), std::string::npos)
        << result.errors;
    EXPECT_NE(result.errors.find("/dev/zero): is a device"), std::string::npos) << result.errors;
    EXPECT_EQ(result.errors.find("file not found"), std::string::npos) << result.errors;
}

// Run by a user without the right to write there (root writes anywhere, so it runs as nobody).
TEST_F(CliSafety, AReadOnlyOutputFolderIsNamedBeforeAnyWork) {
    const std::string song = tone("song.wav");
    fs::create_directories(out());
    fs::create_directories(tmp());
    fs::permissions(m_work.path(), fs::perms::owner_all | fs::perms::group_read |
                                       fs::perms::group_exec | fs::perms::others_read |
                                       fs::perms::others_exec);
    fs::permissions(m_config.path(), fs::perms::all);
    fs::permissions(song, fs::perms::owner_all | fs::perms::others_read);
    fs::permissions(tmp(), fs::perms::all);
    fs::permissions(out(), fs::perms::owner_read | fs::perms::owner_exec | fs::perms::others_read |
                               fs::perms::others_exec);
    std::vector<std::string> arguments = {TAVREL_CLI_PATH};
    for (const std::string& a : build({song})) arguments.push_back(a);
    if (::geteuid() == 0)
        arguments.insert(arguments.begin(), {"runuser", "-u", "nobody", "--", "env",
                                             "TAVREL_CONFIG_DIR=" + m_config.path()});
    ProcessOutcome result = tavrel::testing::runProcess(arguments, timeLimit(30));
    EXPECT_EQ(result.exitStatus, 1);
    EXPECT_NE(result.errors.find("Cannot write in the folder " + out()), std::string::npos)
        << result.errors;
    EXPECT_EQ(result.errors.find("Converting"), std::string::npos) << result.errors;
    EXPECT_EQ(buildLeftovers(tmp()), std::vector<std::string>{});
}

TEST_F(CliSafety, InfoNamesATruncatedInformationFileAlone) {
    ASSERT_EQ(cli(build({tone("song.wav")})).exitStatus, 0);
    for (const char* name : {"VIDEO_TS.IFO", "VTS_01_0.IFO"}) {
        SCOPED_TRACE(name);
        const std::string damaged = m_work.file(std::string("damaged-") + name + "/");
        fs::copy(out(), damaged, fs::copy_options::recursive);
        const std::string path = damaged + "VIDEO_TS/" + name;
        // An information file is as long as its header's last sector says.
        const auto whole = fs::file_size(path);
        fs::resize_file(path, 3000);
        ProcessResult info = cli({"info", damaged});
        EXPECT_EQ(info.exitStatus, 1);
        EXPECT_EQ(info.errors, "tavrel-cli info: " + path +
                                   " is damaged: cut short: 3000 bytes, its header says " +
                                   std::to_string(whole) + "\n");
    }
}

}  // namespace
