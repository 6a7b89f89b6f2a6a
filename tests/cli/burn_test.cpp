// SPDX-License-Identifier: GPL-3.0-or-later
// tavrel-cli burn as a user runs it: to an image file or a libburn stdio: pseudo-drive, with its
// refusals, exit statuses and Ctrl-C; the images are listed by isoinfo.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>

#include "support/process.h"
#include "support/temp_folder.h"
#include "support/video_ts_folder.h"

namespace {

using tavrel::testing::ProcessOptions;
using tavrel::testing::ProcessResult;
using tavrel::testing::readFile;
using tavrel::testing::runProcess;
using tavrel::testing::TempFolder;
using tavrel::testing::writeFile;
namespace fs = std::filesystem;

// What lstat finds at path: "nothing", "file", "link", "FIFO", "socket", "device", "other".
std::string entryKind(const std::string& path) {
    struct stat info {};
    // lstat does not follow a link, so a link is reported as itself even when its target is gone.
    // Any failure, not just a missing entry, reads as "nothing".
    if (::lstat(path.c_str(), &info) != 0) return "nothing";
    if (S_ISREG(info.st_mode)) return "file";
    if (S_ISLNK(info.st_mode)) return "link";
    if (S_ISFIFO(info.st_mode)) return "FIFO";
    if (S_ISSOCK(info.st_mode)) return "socket";
    if (S_ISCHR(info.st_mode)) return "device";
    return "other";
}

// Leaves a socket entry at path by binding to it. Returns false when the path is too long or the
// socket cannot be made or bound; the caller's ASSERT then stops the check.
bool makeSocket(const std::string& path) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // The >= keeps one byte for the terminating zero that strcpy copies along with the path.
    if (path.size() >= sizeof address.sun_path) return false;
    std::strcpy(address.sun_path, path.c_str());
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    const bool bound =
        fd >= 0 && ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    // Closing the descriptor does not remove the name that bind made, so the entry is still there
    // for the burn to meet.
    if (fd >= 0) ::close(fd);
    return bound;
}

// An entry the burn must not replace, and the word its refusal calls it by.
struct Unreplaceable {
    std::string kind;  // as entryKind says
    std::string refusal;
    std::function<bool(const std::string& path)> make;
};

// Gives each test its own small DVD-Video tree in Music/VIDEO_TS and runs the program on it.
// Images and targets are made beside Music in m_work, so a listing of m_work shows whatever a burn
// left behind.
class CliBurn : public ::testing::Test {
protected:
    void SetUp() override {
        setenv("TAVREL_CONFIG_DIR", m_config.path().c_str(), 1);
        // Tests compare two burns of the same folder byte for byte, so the time that goes into an
        // image is pinned; otherwise a clock tick between the burns could make them differ.
        setenv("SOURCE_DATE_EPOCH", "1766016000", 1);
        tavrel::testing::writeSmallVideoTs(m_video, 1 << 20);
    }
    ProcessResult cli(std::vector<std::string> arguments) {
        arguments.insert(arguments.begin(), TAVREL_CLI_PATH);
        // A burn that opens a FIFO as its drive would wait for a reader for ever.
        ProcessOptions options;
        options.timeoutSeconds = 15;
        return runProcess(arguments, options);
    }
    // Burns with --yes into each entry, as an image and as a stdio: drive's file: each is refused
    // by name, before any work, and stays what it was.
    void expectNeverReplaced(const std::vector<Unreplaceable>& entries) {
        // The link entry points at this file, so a burn that wrote through the link would change
        // its text. For the other kinds it is a neighbour that must survive.
        writeFile(m_work.file("theirs.txt"), "theirs");
        for (const Unreplaceable& entry : entries)
            for (const std::string destination : {"--image", "--device"}) {
                SCOPED_TRACE(entry.kind + " " + destination);
                const std::string path = m_work.file("target");
                // Made afresh for each destination, since the removal at the end of the turn frees
                // the name again without touching a link's target.
                ASSERT_TRUE(entry.make(path));
                const ProcessResult r =
                    cli({"burn", m_folder, destination,
                         destination == "--image" ? path : "stdio:" + path, "--yes"});
                EXPECT_EQ(r.exitStatus, 1) << r.errors;
                EXPECT_NE(r.errors.find(path + " is " + entry.refusal +
                                        ", not a file that may be replaced."),
                          std::string::npos)
                    << r.errors;
                // A successful burn prints this progress text, so its absence shows that the
                // refusal came before writing began.
                EXPECT_EQ(r.errors.find("Writing data"), std::string::npos) << r.errors;
                EXPECT_EQ(entryKind(path), entry.kind);
                EXPECT_TRUE(readFile(m_work.file("theirs.txt")) == "theirs");
                fs::remove(path);
                std::vector<std::string> left;
                for (const auto& e : fs::directory_iterator(m_work.path()))
                    left.push_back(e.path().filename());
                // The iterator gives no fixed order, so the names are sorted before the
                // comparison. With the target gone, anything beyond these two would be something
                // the refused burn left.
                std::sort(left.begin(), left.end());
                EXPECT_EQ(left, (std::vector<std::string>{"Music", "theirs.txt"}));
            }
    }
    TempFolder m_config;
    TempFolder m_work;
    // Members are initialised in the order of declaration, so m_work has to stay above the two
    // paths built from it.
    std::string m_folder = m_work.file("Music");
    std::string m_video = m_work.file("Music/VIDEO_TS/");
};

// The cases are, in turn, a missing folder, no destination, two destinations, an option without
// its value, a speed that is no number or zero, a second folder and an unknown option. Status 2
// sets them apart from a burn that was understood but refused, which ends with 1.
TEST_F(CliBurn, UsageErrorsExitWithTwo) {
    const std::vector<std::vector<std::string>> cases = {
        {"burn"},
        {"burn", m_folder},
        {"burn", m_folder, "--device", "/dev/sr0", "--image", "a.iso"},
        {"burn", m_folder, "--image"},
        {"burn", m_folder, "--image", "a.iso", "--speed", "fast"},
        {"burn", m_folder, "--image", "a.iso", "--speed", "0"},
        {"burn", m_folder, "other", "--image", "a.iso"},
        {"burn", m_folder, "--image", "a.iso", "--bogus"},
    };
    for (const auto& arguments : cases) {
        SCOPED_TRACE(::testing::PrintToString(arguments));
        EXPECT_EQ(cli(arguments).exitStatus, 2);
    }
    EXPECT_EQ(cli({"burn", "--help"}).exitStatus, 0);
}

TEST_F(CliBurn, ImageAndPseudoDriveGetTheSameBytes) {
    const std::string image = m_work.file("music.iso");
    ProcessResult r = cli({"burn", m_folder, "--image", image});
    ASSERT_EQ(r.exitStatus, 0) << r.errors;
    EXPECT_NE(r.errors.find("Writing data,finished 100% "), std::string::npos) << r.errors;
    const ProcessResult listing = runProcess({"isoinfo", "-l", "-i", image});
    EXPECT_NE(listing.output.find("VTS_01_1.VOB;1"), std::string::npos) << listing.output;
    const ProcessResult d = runProcess({"isoinfo", "-d", "-i", image});
    EXPECT_NE(d.output.find("Volume id: MUSIC"), std::string::npos) << d.output;

    const std::string disc = m_work.file("disc.img");
    // VIDEO_TS itself is named here, not the folder that holds it. The comparison below therefore
    // also shows that both ways of naming the source give the same disc, label included.
    r = cli({"burn", m_video, "--device", "stdio:" + disc});
    ASSERT_EQ(r.exitStatus, 0) << r.errors;
    // EXPECT_TRUE on a comparison keeps a failure short; EXPECT_EQ would print both images.
    EXPECT_TRUE(tavrel::testing::readFile(disc) == tavrel::testing::readFile(image));

    // The label given replaces the folder's name.
    r = cli({"burn", m_folder, "--image", m_work.file("summer.iso"), "--label", "Summer 1999"});
    ASSERT_EQ(r.exitStatus, 0) << r.errors;
    const ProcessResult s = runProcess({"isoinfo", "-d", "-i", m_work.file("summer.iso")});
    EXPECT_NE(s.output.find("Volume id: SUMMER_1999"), std::string::npos) << s.output;
}

TEST_F(CliBurn, RefusalsLeaveNoImageAndTheUsersFileAlone) {
    const std::string image = m_work.file("music.iso");
    // The information files stay, so the disc is still described but one part of it is missing,
    // and the burn must notice before it creates the image.
    fs::remove(m_video + "VTS_01_1.VOB");
    ProcessResult r = cli({"burn", m_folder, "--image", image});
    EXPECT_EQ(r.exitStatus, 1);
    EXPECT_NE(r.errors.find("Could not find file " + m_video + "VTS_01_1.VOB"), std::string::npos)
        << r.errors;
    EXPECT_FALSE(fs::exists(image));

    tavrel::testing::writeFile(m_video + "VTS_01_1.VOB", std::string(4096, 'v'));
    tavrel::testing::writeFile(image, "mine");
    r = cli({"burn", m_folder, "--image", image});
    EXPECT_EQ(r.exitStatus, 1);
    EXPECT_NE(r.errors.find("already exists, replace it?"), std::string::npos) << r.errors;
    EXPECT_EQ(tavrel::testing::readFile(image), "mine");
    r = cli({"burn", m_folder, "--image", image, "--yes"});
    EXPECT_EQ(r.exitStatus, 0) << r.errors;
    // The image has to hold the 4096-byte VOB plus its own structures, so this size rules out the
    // four bytes of "mine".
    EXPECT_GT(fs::file_size(image), 4096u);

    // The file of a stdio: pseudo-drive is a user's file too.
    const std::string notes = m_work.file("notes.txt");
    tavrel::testing::writeFile(notes, "mine");
    r = cli({"burn", m_folder, "--device", "stdio:" + notes});
    EXPECT_EQ(r.exitStatus, 1);
    EXPECT_NE(r.errors.find(notes + " already exists, replace it?"), std::string::npos) << r.errors;
    EXPECT_EQ(tavrel::testing::readFile(notes), "mine");
    r = cli({"burn", m_folder, "--device", "stdio:" + notes, "--yes"});
    EXPECT_EQ(r.exitStatus, 0) << r.errors;
    EXPECT_TRUE(tavrel::testing::readFile(notes) == tavrel::testing::readFile(image));

    // No such drive, or one that writes no DVDs.
    r = cli({"burn", m_folder, "--device", "/dev/tavrel-no-such-drive"});
    EXPECT_EQ(r.exitStatus, 1);
    EXPECT_NE(r.errors.find("DVD writer"), std::string::npos) << r.errors;
}

TEST_F(CliBurn, OnlyARegularFileIsEverReplaced) {
    expectNeverReplaced({
        {"link", "a symbolic link",
         [&](const std::string& path) {
             fs::create_symlink(m_work.file("theirs.txt"), path);
             return true;
         }},
        {"FIFO", "a FIFO",
         [](const std::string& path) { return ::mkfifo(path.c_str(), 0600) == 0; }},
        {"socket", "a socket", makeSocket},
    });
}

TEST_F(CliBurn, ADeviceIsNeverReplaced) {
    if (::geteuid() != 0) GTEST_SKIP() << "making a device node needs root";
    // A null device of the test's own, in its folder.
    expectNeverReplaced({{"device", "a device", [](const std::string& path) {
                              return ::mknod(path.c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0;
                          }}});
}

TEST_F(CliBurn, AFileReplacedIsReplacedWhole) {
    const std::string image = m_work.file("music.iso");
    ASSERT_EQ(cli({"burn", m_folder, "--image", image}).exitStatus, 0);
    // Larger than the image: nothing of the old file may stay behind the new one.
    for (const std::string destination : {"--image", "--device"}) {
        SCOPED_TRACE(destination);
        const std::string old = m_work.file("old.img");
        // 5 << 20 is 5,242,880 bytes. If the burn wrote over the old content without cutting it
        // off, the size would stay at that figure and the check below would fail.
        writeFile(old, std::string(5 << 20, 'o'));
        const ProcessResult r = cli({"burn", m_folder, destination,
                                     destination == "--image" ? old : "stdio:" + old, "--yes"});
        ASSERT_EQ(r.exitStatus, 0) << r.errors;
        EXPECT_EQ(entryKind(old), "file");
        EXPECT_EQ(fs::file_size(old), fs::file_size(image));
        EXPECT_TRUE(readFile(old) == readFile(image));
    }
}

TEST_F(CliBurn, ABrokenFolderIsRefusedWithTheReason) {
    const std::string ifo = readFile(m_video + "VTS_01_0.IFO");
    struct Case {
        std::string what;
        std::function<void()> damage;
        std::string reason;
    } cases[] = {
        {"random bytes",
         [&] {
             std::string noise(3 * 2048, '\0');
             // A fixed seed gives the same noise in every run. The first step, 7 * 1103515245 +
             // 12345, wraps in 32 bits to 3429651764; shifted right by 16 that is 52332, whose low
             // byte is 108, the letter l. A real VIDEO_TS.IFO starts with DVDVIDEO-VMG, so the
             // very first byte differs.
             uint32_t seed = 7;
             for (char& c : noise)
                 c = static_cast<char>((seed = seed * 1103515245u + 12345u) >> 16);
             writeFile(m_video + "VIDEO_TS.IFO", noise);
         },
         m_video + "VIDEO_TS.IFO is damaged: not a DVD-Video information file"},
        {"cut short", [&] { writeFile(m_video + "VTS_01_0.IFO", ifo.substr(0, 100)); },
         m_video + "VTS_01_0.IFO is damaged: cut short: 100 bytes"},
        {"backup differs",
         [&] {
             std::string changed = ifo;
             // Offset 3000 lies in the second 2048-byte sector, so the backup agrees with the IFO
             // throughout the first sector and differs only later. The IFO itself stays intact.
             changed[3000] = 'x';
             writeFile(m_video + "VTS_01_0.BUP", changed);
         },
         m_video + "VTS_01_0.IFO differs from its backup VTS_01_0.BUP"},
        {"a link among the disc files",
         [&] {
             writeFile(m_work.file("secret"), std::string(2048, 's'));
             fs::create_symlink(m_work.file("secret"), m_video + "VTS_01_2.VOB");
         },
         "Could not find file " + m_video +
             "VTS_01_2.VOB (it is a symbolic link; only regular files are burned)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Damage must not add up: the old folder goes completely, with any extra link in it,
        // before a healthy one is written. Removing a secret that is not there is no error.
        fs::remove_all(m_folder);
        fs::remove(m_work.file("secret"));
        tavrel::testing::writeSmallVideoTs(m_video, 1 << 20);
        c.damage();
        for (const std::string destination : {"--image", "--device"}) {
            const std::string image = m_work.file("music.iso");
            const ProcessResult r = cli({"burn", m_folder, destination,
                                         destination == "--image" ? image : "stdio:" + image});
            EXPECT_EQ(r.exitStatus, 1) << r.errors;
            EXPECT_NE(r.errors.find(c.reason), std::string::npos) << r.errors;
            EXPECT_EQ(entryKind(image), "nothing");
        }
    }
}

TEST_F(CliBurn, CtrlCCancelsAndLeavesNoImage) {
    // Four sparse parts of 1 GB (as much as fits a disc): far more than any machine writes in
    // the half second before the interrupt comes, which is ten times the program's start-up.
    for (int part = 1; part <= 4; ++part) {
        const std::string vob = m_video + "VTS_01_" + std::to_string(part) + ".VOB";
        // The part starts empty, so that the growth that follows is all hole and takes hardly any
        // disk space.
        tavrel::testing::writeFile(vob, "");
        // 0x3FFFF800 is 1,073,739,776, one 2048-byte sector short of 2^30; the four parts make
        // 4,294,959,104 bytes.
        fs::resize_file(vob, 0x3FFFF800);
    }
    const std::string image = m_work.file("big.iso");
    // --foreground: else timeout sends the interrupt to the program and again to its process
    // group, and a second Ctrl-C ends the program at once instead of cancelling.
    const ProcessResult r =
        runProcess({"timeout", "--foreground", "--preserve-status", "-s", "INT", "0.5",
                    TAVREL_CLI_PATH, "burn", m_folder, "--image", image});
    // --preserve-status hands on the program's own status in place of timeout's 124, so 1 means
    // that it caught the signal and ended by itself.
    EXPECT_EQ(r.exitStatus, 1) << r.errors;
    EXPECT_NE(r.errors.find("Cancelled."), std::string::npos) << r.errors;
    EXPECT_FALSE(fs::exists(image));
    std::vector<std::string> left;
    for (const auto& e : fs::directory_iterator(m_work.path())) left.push_back(e.path().filename());
    EXPECT_EQ(left, std::vector<std::string>{"Music"});
}

}  // namespace
