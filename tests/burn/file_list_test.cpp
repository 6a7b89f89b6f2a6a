// SPDX-License-Identifier: GPL-3.0-or-later
// BuildFileList and MakeVolumeLabel: which files a disc gets, in which order, and what a folder
// that is no DVD-Video folder is told.
#include "burn/file_list.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "burn/volume_label.h"
#include "support/temp_folder.h"

namespace tavrel::burn {
namespace {

using testing::TempFolder;
namespace fs = std::filesystem;

// Builds small folders on disk and checks what the file listing and the volume label make of them.
// Most tests create files in a TempFolder, list it, and compare the result code, the names in
// order and the exact message. The listing is tried both directly on a VIDEO_TS folder and through
// listDiscFolder, which also accepts its parent and reports the folder it used; that reported
// folder is then what the label is made from.
std::vector<std::string> namesOf(const BurnFileList& list) {
    std::vector<std::string> names;
    for (const ImageInput& f : list.files) names.push_back(f.name);
    return names;
}

// The folder must end in a slash, as the names are simply appended to it. Each file gets 4096
// bytes, two sectors of 2048, which the block counts below rely on.
void touch(const std::string& folder, const std::vector<std::string>& names) {
    fs::create_directories(folder);
    for (const std::string& name : names) testing::writeFile(folder + name, std::string(4096, 'x'));
}

TEST(BuildFileList, DvdVideoOrderAndWhereTitlesetsEnd) {
    struct Case {
        const char* what;
        std::vector<std::string> files;
        FileListResult result;
        std::vector<std::string> listed;
    };
    // A gap ends the list without an error: with titlesets 01 and 03, only 01 is listed and the
    // result is still Complete. A required file that is absent gives MissingFile, and the list
    // then holds just the names found before it. Names come out in upper case whatever the folder
    // has.
    const std::vector<Case> cases = {
        {"no manager VOB, no titleset menu",
         {"VIDEO_TS.IFO", "VIDEO_TS.BUP", "VTS_01_0.IFO", "VTS_01_1.VOB", "VTS_01_0.BUP"},
         FileListResult::Complete,
         {"VIDEO_TS.IFO", "VIDEO_TS.BUP", "VTS_01_0.IFO", "VTS_01_1.VOB", "VTS_01_0.BUP"}},
        {"every kind, two parts, lower case",
         {"video_ts.ifo", "video_ts.vob", "video_ts.bup", "vts_01_0.ifo", "vts_01_0.vob",
          "vts_01_2.vob", "vts_01_1.vob", "vts_01_0.bup"},
         FileListResult::Complete,
         {"VIDEO_TS.IFO", "VIDEO_TS.VOB", "VIDEO_TS.BUP", "VTS_01_0.IFO", "VTS_01_0.VOB",
          "VTS_01_1.VOB", "VTS_01_2.VOB", "VTS_01_0.BUP"}},
        {"a titleset after a gap is not burned",
         {"VIDEO_TS.IFO", "VIDEO_TS.BUP", "VTS_01_0.IFO", "VTS_01_1.VOB", "VTS_01_0.BUP",
          "VTS_03_0.IFO", "VTS_03_1.VOB", "VTS_03_0.BUP"},
         FileListResult::Complete,
         {"VIDEO_TS.IFO", "VIDEO_TS.BUP", "VTS_01_0.IFO", "VTS_01_1.VOB", "VTS_01_0.BUP"}},
        {"a part after a missing part is not burned",
         {"VIDEO_TS.IFO", "VIDEO_TS.BUP", "VTS_01_0.IFO", "VTS_01_1.VOB", "VTS_01_3.VOB",
          "VTS_01_0.BUP"},
         FileListResult::Complete,
         {"VIDEO_TS.IFO", "VIDEO_TS.BUP", "VTS_01_0.IFO", "VTS_01_1.VOB", "VTS_01_0.BUP"}},
        {"no first title part",
         {"VIDEO_TS.IFO", "VIDEO_TS.BUP", "VTS_01_0.IFO", "VTS_01_2.VOB", "VTS_01_0.BUP"},
         FileListResult::MissingFile,
         {"VIDEO_TS.IFO", "VIDEO_TS.BUP", "VTS_01_0.IFO"}},
        {"no manager backup", {"VIDEO_TS.IFO"}, FileListResult::MissingFile, {"VIDEO_TS.IFO"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new folder for every case, so that no file of an earlier case can fill a gap in a
        // later one.
        TempFolder t;
        touch(t.path(), c.files);
        const BurnFileList list = BuildFileList(t.path());
        EXPECT_EQ(list.result, c.result);
        EXPECT_EQ(namesOf(list), c.listed);
        // The count is compared for complete lists only: five files of 4096 bytes make 10 blocks.
        EXPECT_EQ(list.blocks, c.result == FileListResult::Complete
                                   ? 2 * static_cast<int>(c.listed.size())
                                   : list.blocks);
    }
}

TEST(BuildFileList, MessagesNameTheMissingFile) {
    TempFolder t;
    BurnFileList empty = BuildFileList(t.path());
    EXPECT_EQ(empty.result, FileListResult::MissingFile);
    EXPECT_EQ(empty.message, "Could not find file " + t.path() + "VIDEO_TS.IFO");

    // Everything but the title part is there, so the search gets past the manager files and the
    // titleset's IFO before it stops.
    touch(t.path(), {"VIDEO_TS.IFO", "VIDEO_TS.BUP", "VTS_01_0.IFO", "VTS_01_0.BUP"});
    BurnFileList noPart = BuildFileList(t.path());
    EXPECT_EQ(noPart.message, "Could not find file " + t.path() + "VTS_01_1.VOB");

    // A folder where a file should be cannot be opened as one.
    fs::create_directory(t.file("VTS_01_1.VOB"));
    EXPECT_EQ(BuildFileList(t.path()).message,
              "Could not find file " + t.path() +
                  "VTS_01_1.VOB (it is a folder; only regular files are burned)");

    // Nor a named pipe, which is refused at once instead of waiting for a writer. (The writer
    // here comes only after a second, so that the test ends either way.)
    const std::string pipe = t.file("VTS_01_1.VOB");
    // The empty folder made above has to go first, since mkfifo fails when the name is taken.
    fs::remove(pipe);
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0644), 0);
    // From here to the join only EXPECT may be used: an ASSERT would return from the test with the
    // thread still joinable, and its destructor would then end the whole program.
    std::thread writer([&] {
        std::this_thread::sleep_for(std::chrono::seconds(1));
        // With O_NONBLOCK this open fails at once when nobody has the pipe open for reading, so
        // the thread ends in the normal case too. If the listing were stuck waiting for a writer,
        // this open would release it.
        const int fd = ::open(pipe.c_str(), O_WRONLY | O_NONBLOCK);
        if (fd >= 0) ::close(fd);
    });
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(BuildFileList(t.path()).message,
              "Could not find file " + pipe + " (it is a FIFO; only regular files are burned)");
    // Half the writer's delay: a listing that waited for the writer would take about a second and
    // miss this limit.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(500));
    writer.join();

    // Nor a link, which would put its target on the disc, even one to a file of the folder.
    fs::remove(pipe);
    touch(t.path(), {"VTS_01_1.VOB"});
    // The link takes the name of the next part, so the search comes to it after accepting
    // VTS_01_1.VOB. Its target is a regular file, so a check that followed links would let it
    // through.
    fs::create_symlink(t.file("VTS_01_1.VOB"), t.file("VTS_01_2.VOB"));
    EXPECT_EQ(BuildFileList(t.path()).message,
              "Could not find file " + t.file("VTS_01_2.VOB") +
                  " (it is a symbolic link; only regular files are burned)");
}

TEST(BuildFileList, TheParentOfVideoTsBurnsTheSameDisc) {
    TempFolder t;
    const std::vector<std::string> files = {"VIDEO_TS.IFO", "VIDEO_TS.BUP", "VTS_01_0.IFO",
                                            "VTS_01_1.VOB", "VTS_01_0.BUP"};
    touch(t.file("Music/VIDEO_TS/"), files);
    std::string listed;
    const BurnFileList fromParent = listDiscFolder(t.file("Music/"), &listed);
    EXPECT_EQ(fromParent.result, FileListResult::Complete);
    // The folder that was really listed, not the one asked for. Both ways in therefore give the
    // label "Music", as a last component VIDEO_TS is passed over.
    EXPECT_EQ(listed, t.file("Music/VIDEO_TS/"));
    EXPECT_EQ(namesOf(fromParent), files);
    EXPECT_EQ(MakeVolumeLabel(listed, std::nullopt), "Music");
    const BurnFileList direct = listDiscFolder(t.file("Music/VIDEO_TS/"), &listed);
    EXPECT_EQ(namesOf(direct), files);
    EXPECT_EQ(MakeVolumeLabel(listed, std::nullopt), "Music");

    // Neither the folder nor its VIDEO_TS: the message names the second try.
    const BurnFileList neither = listDiscFolder(t.file("Music/VIDEO_TS/VIDEO_TS.IFO/"));
    // VIDEO_TS.IFO is a regular file here, so nothing can be found below it, neither directly nor
    // in a VIDEO_TS.
    EXPECT_EQ(neither.result, FileListResult::MissingFile);
    EXPECT_NE(neither.message.find("VIDEO_TS.IFO/VIDEO_TS/VIDEO_TS.IFO"), std::string::npos);
}

TEST(BuildFileList, TooLargeForOneDiscIsNotRetried) {
    TempFolder t;
    const std::string v = t.file("VIDEO_TS/");
    touch(v, {"VIDEO_TS.IFO", "VIDEO_TS.BUP", "VTS_01_0.IFO", "VTS_01_0.BUP"});
    // Five parts of 1 GiB less a sector (sparse): 2,621,435 blocks, over 2,294,921.
    for (int part = 1; part <= 5; ++part) {
        // Created empty and then extended, so the five parts take up hardly any room where the
        // file system supports sparse files. Each part is exactly at the limit for one file, so it
        // is their sum that is refused.
        testing::writeFile(v + "VTS_01_" + std::to_string(part) + ".VOB", "");
        fs::resize_file(v + "VTS_01_" + std::to_string(part) + ".VOB", kMaxImageFileBytes);
    }
    const BurnFileList list = listDiscFolder(t.path());
    // The parent has no VIDEO_TS.IFO of its own, so this result comes from the VIDEO_TS below it.
    EXPECT_EQ(list.result, FileListResult::TooLarge);
    EXPECT_EQ(list.message, "DVD source is too large to fit on one disc.");

    // One file over a DVD-Video file's 1 GB.
    fs::resize_file(v + "VTS_01_1.VOB", kMaxImageFileBytes + 2048);
    const BurnFileList big = BuildFileList(v);
    EXPECT_EQ(big.result, FileListResult::TooLarge);
    EXPECT_NE(big.message.find(v + "VTS_01_1.VOB"), std::string::npos);
}

TEST(MakeVolumeLabel, FromTheFolderOrTheUsersChoice) {
    struct Case {
        const char* folder;
        // No value means that the user chose nothing and the folder decides; an empty string is a
        // choice and gets a fixed label of its own.
        std::optional<std::string> chosen;
        const char* label;
    };
    const Case cases[] = {
        {"/home/me/Music/", std::nullopt, "Music"},
        {"/home/me/Music/VIDEO_TS/", std::nullopt, "Music"},
        {"/home/me/video_ts/", std::nullopt, "video_ts"},  // only the exact name is skipped
        {"/", std::nullopt, "TavrelAudioDVD"},
        {"/VIDEO_TS/", std::nullopt, "TavrelAudioDVD"},
        {"/media/VIDEO_TS/", std::nullopt, "media"},
        {"/home/me/Music/", std::string("Summer"), "Summer"},
        {"/home/me/Music/", std::string(), "Audio DVD"},  // an empty label box
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.folder);
        EXPECT_EQ(MakeVolumeLabel(c.folder, c.chosen), c.label);
    }
}

}  // namespace
}  // namespace tavrel::burn
