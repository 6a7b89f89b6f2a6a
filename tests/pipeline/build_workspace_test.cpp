// SPDX-License-Identifier: GPL-3.0-or-later
#include "pipeline/build_workspace.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>

#include "fake_engines.h"
#include "support/temp_folder.h"

namespace tavrel::pipeline {
namespace {

using tavrel::testing::readFile;
using tavrel::testing::TempFolder;

// Directory iteration has no fixed order, so the names are sorted before tests compare them with
// literal lists. The sort goes by character code: capitals come first, which puts "VTS_01_1.VOB"
// ahead of "notes.txt". With the error_code overload a folder that can't be opened gives an empty
// list instead of an exception.
std::vector<std::string> namesIn(const std::string& folder) {
    std::vector<std::string> names;
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator(folder, ec))
        names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// The order of the members matters: the initialisers of out and tmp call root.path(), so root has
// to be declared before them. Both paths end in a slash, and the tests append names to them
// directly. A workspace held by a test body is destroyed before the fixture and its folders.
struct Workspace : ::testing::Test {
    TempFolder root;
    std::string out = root.path() + "out/";
    std::string tmp = root.path() + "tmp/";
    void SetUp() override {
        std::filesystem::create_directories(out);
        std::filesystem::create_directories(tmp);
    }
    // A refusal comes back as a null pointer with the reason in the text. Tests that don't expect
    // a refusal can leave the argument out.
    std::unique_ptr<BuildWorkspace> open(std::string* error = nullptr) {
        std::string text;
        auto space = BuildWorkspace::open(out, tmp, text);
        if (error) *error = text;
        return space;
    }
    // A VIDEO_TS holding a file of the user's, and a disc staged to join it.
    std::unique_ptr<BuildWorkspace> stagedBesideTheUsersNotes() {
        std::filesystem::create_directories(out + "VIDEO_TS");
        testing::touch(out + "VIDEO_TS/notes.txt", "mine");
        auto space = open();
        // A refused open is passed on as null, for the caller's ASSERT_TRUE to report, rather than
        // dereferenced here.
        if (space) stageDisc(*space);
        return space;
    }
    // What an authoring run leaves in the staging folder.
    static void stageDisc(const BuildWorkspace& space) {
        // Each staged file holds "new", while files put in the output folder beforehand hold "old"
        // or "mine", so reading one back tells which side it came from.
        std::filesystem::create_directories(space.stagingFolder() + "VIDEO_TS");
        std::filesystem::create_directories(space.stagingFolder() + "AUDIO_TS");
        for (const char* name : {"VIDEO_TS.IFO", "VTS_01_0.IFO", "VTS_01_1.VOB"})
            testing::touch(space.stagingFolder() + "VIDEO_TS/" + name, "new");
    }
};

TEST_F(Workspace, PrivateFoldersOfFreshNamesAndNothingLeftAfterwards) {
    auto first = open();
    ASSERT_TRUE(first);
    struct stat info {};
    ASSERT_EQ(::stat(first->workFolder().c_str(), &info), 0);
    // The mask drops the file type bits and leaves the permissions: access for the owner alone.
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    // Searching backwards from position 0 can only match at 0, so this is a "starts with" test.
    // The rest of the name is left open because it differs from build to build.
    EXPECT_EQ(first->workFolder().rfind(tmp + kWorkFolderPrefix, 0), 0u);
    EXPECT_EQ(first->stagingFolder().rfind(out + kStagingFolderPrefix, 0), 0u);
    // With a file inside, the clean-up has to remove a folder that isn't empty.
    testing::touch(first->workFolder() + "0_0_a.wav");
    first.reset();
    EXPECT_EQ(namesIn(tmp), std::vector<std::string>{});
    EXPECT_EQ(namesIn(out), std::vector<std::string>{});
}

TEST_F(Workspace, ASecondBuildIntoTheSameFolderIsRefused) {
    auto first = open();
    ASSERT_TRUE(first);
    std::string error;
    // The first workspace is still held here, and that is what makes this open fail.
    EXPECT_FALSE(open(&error));
    EXPECT_EQ(error, out + " is being written by another build.");
    // Another output folder sharing the temporary folder is fine, with a work folder of its own.
    std::filesystem::create_directories(root.path() + "other");
    std::string otherError;
    auto other = BuildWorkspace::open(root.path() + "other", tmp, otherError);
    ASSERT_TRUE(other) << otherError;
    EXPECT_NE(other->workFolder(), first->workFolder());
    EXPECT_TRUE(std::filesystem::is_directory(first->workFolder()));
    // Destroying the first workspace gives the output folder up again, so the same open that was
    // refused above now succeeds.
    first.reset();
    EXPECT_TRUE(open());
}

TEST_F(Workspace, LeftoversOfAKilledBuildGoButNotThoseOfALiveOne) {
    // The live build shares tmp with the dead one's leftovers, and both work folders carry the
    // same prefix, so the prefix alone can't decide what is removed.
    auto live = open();
    ASSERT_TRUE(live);
    std::filesystem::create_directories(root.path() + "out2");
    const std::string deadWork = tmp + kWorkFolderPrefix + "dead01";
    // The dead staging folder lies in out2 because out is held by the live build. Opening out2
    // with tmp then has to clear leftovers in both places.
    const std::string deadStaging = root.path() + "out2/" + kStagingFolderPrefix + "dead01";
    std::filesystem::create_directories(deadWork);
    std::filesystem::create_directories(deadStaging + "/VIDEO_TS");
    testing::touch(deadWork + "/0_0_a.wav");
    testing::touch(deadStaging + "/VIDEO_TS/VTS_01_1.VOB");
    // A link of a matching name is no folder of ours: it and what it points to stay.
    std::filesystem::create_directories(root.path() + "precious");
    testing::touch(root.path() + "precious/file", "keep");
    std::filesystem::create_directory_symlink(root.path() + "precious",
                                              tmp + kWorkFolderPrefix + "link01");

    std::string error;
    auto next = BuildWorkspace::open(root.path() + "out2", tmp, error);
    ASSERT_TRUE(next) << error;
    EXPECT_FALSE(std::filesystem::exists(deadWork));
    EXPECT_FALSE(std::filesystem::exists(deadStaging));
    EXPECT_TRUE(std::filesystem::is_directory(live->workFolder()));
    EXPECT_EQ(readFile(root.path() + "precious/file"), "keep");
    // is_symlink looks at the link itself; exists() would follow it and say nothing about whether
    // the name is still a link.
    EXPECT_TRUE(std::filesystem::is_symlink(tmp + kWorkFolderPrefix + "link01"));
}

TEST_F(Workspace, LinksAndOtherOddThingsAtDiscNamesAreRefusedByName) {
    // Each case plants one odd thing in an empty output folder. The blamed text is the part of the
    // message that follows the output folder's path.
    struct Case {
        const char* name;
        std::function<void(const std::string& out, const std::string& elsewhere)> setUp;
        std::string blamed;
    } cases[] = {
        {"VIDEO_TS a link to a folder",
         [](const std::string& o, const std::string& e) {
             std::filesystem::create_directory_symlink(e, o + "VIDEO_TS");
         },
         "VIDEO_TS is not a folder (a link)"},
        {"a dangling VIDEO_TS.IFO link",
         [](const std::string& o, const std::string& e) {
             std::filesystem::create_directories(o + "VIDEO_TS");
             // The target doesn't exist, so anything that wrote through this link would create
             // "made-by-the-build" in elsewhere. The check for an empty elsewhere below would
             // catch that.
             std::filesystem::create_symlink(e + "made-by-the-build", o + "VIDEO_TS/VIDEO_TS.IFO");
         },
         "VIDEO_TS/VIDEO_TS.IFO is not a regular file"},
        {"a FIFO at a disc name",
         [](const std::string& o, const std::string&) {
             std::filesystem::create_directories(o + "VIDEO_TS");
             ASSERT_EQ(::mkfifo((o + "VIDEO_TS/VTS_01_1.VOB").c_str(), 0600), 0);
         },
         "VIDEO_TS/VTS_01_1.VOB is not a regular file"},
        {"AUDIO_TS a file",
         [](const std::string& o, const std::string&) { testing::touch(o + "AUDIO_TS"); },
         "AUDIO_TS is not a folder (a file)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets a root of its own, or what an earlier case planted would cause the next
        // refusal. The fixture's tmp is shared, and has to be empty again after every refusal.
        TempFolder caseRoot;
        const std::string caseOut = caseRoot.path() + "out/";
        const std::string elsewhere = caseRoot.path() + "elsewhere/";
        std::filesystem::create_directories(caseOut);
        std::filesystem::create_directories(elsewhere);
        c.setUp(caseOut, elsewhere);
        std::string error;
        EXPECT_FALSE(BuildWorkspace::open(caseOut, tmp, error));
        EXPECT_NE(error.find(caseOut + c.blamed), std::string::npos) << error;
        EXPECT_EQ(namesIn(elsewhere), std::vector<std::string>{});
        EXPECT_EQ(namesIn(tmp), std::vector<std::string>{});
    }
}

TEST_F(Workspace, CommitMovesTheDiscInAndOnlyThenDeletesTheOldOne) {
    std::filesystem::create_directories(out + "VIDEO_TS");
    testing::touch(out + "VIDEO_TS/VTS_01_1.VOB", "old");
    // The staged disc has no VTS_02_1.VOB, so this file can't disappear by being replaced; it goes
    // only because commit is given its path.
    testing::touch(out + "VIDEO_TS/VTS_02_1.VOB", "old");
    auto space = open();
    ASSERT_TRUE(space);
    stageDisc(*space);
    EXPECT_EQ(readFile(out + "VIDEO_TS/VTS_02_1.VOB"), "old");  // until the new one is complete
    // The argument lists the old disc's files by full path, and nullopt means success.
    // VTS_01_1.VOB is both listed and staged, so the old copy has to make way for the new one.
    EXPECT_EQ(space->commit({out + "VIDEO_TS/VTS_01_1.VOB", out + "VIDEO_TS/VTS_02_1.VOB"}),
              std::nullopt);
    space.reset();
    EXPECT_EQ(namesIn(out), (std::vector<std::string>{"AUDIO_TS", "VIDEO_TS"}));
    EXPECT_EQ(namesIn(out + "VIDEO_TS"),
              (std::vector<std::string>{"VIDEO_TS.IFO", "VTS_01_0.IFO", "VTS_01_1.VOB"}));
    EXPECT_EQ(readFile(out + "VIDEO_TS/VTS_01_1.VOB"), "new");
}

TEST_F(Workspace, CommitKeepsTheUsersOwnFilesInVideoTs) {
    auto space = stagedBesideTheUsersNotes();
    ASSERT_TRUE(space);
    // With an empty list commit has nothing to delete, so notes.txt must still stand beside the
    // three files moved in.
    EXPECT_EQ(space->commit({}), std::nullopt);
    space.reset();
    EXPECT_EQ(namesIn(out + "VIDEO_TS"), (std::vector<std::string>{"VIDEO_TS.IFO", "VTS_01_0.IFO",
                                                                   "VTS_01_1.VOB", "notes.txt"}));
    EXPECT_EQ(readFile(out + "VIDEO_TS/notes.txt"), "mine");
}

TEST_F(Workspace, ACommitThatCannotCompleteLeavesNoHalfDisc) {
    auto space = stagedBesideTheUsersNotes();
    ASSERT_TRUE(space);
    // A file appeared at a disc name after the checks: it is not overwritten.
    testing::touch(out + "VIDEO_TS/VTS_01_0.IFO", "someone else's");
    const std::optional<std::string> error = space->commit({});
    ASSERT_TRUE(error);
    EXPECT_NE(error->find(out + "VIDEO_TS/VTS_01_0.IFO"), std::string::npos) << *error;
    space.reset();
    // Neither VIDEO_TS.IFO nor VTS_01_1.VOB may show up here, even if one was moved before the
    // collision was met. What remains is what stood there before the commit.
    EXPECT_EQ(namesIn(out + "VIDEO_TS"), (std::vector<std::string>{"VTS_01_0.IFO", "notes.txt"}));
    EXPECT_EQ(readFile(out + "VIDEO_TS/VTS_01_0.IFO"), "someone else's");
}

}  // namespace
}  // namespace tavrel::pipeline
