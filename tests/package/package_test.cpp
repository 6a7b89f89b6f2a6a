// SPDX-License-Identifier: GPL-3.0-or-later
// The Debian package as a user gets it: what it holds and depends on, its programs unpacked
// into a scratch folder building a disc that libdvdread reads, and its MIME type telling a
// project file from its name and from its first line.
#include <gtest/gtest.h>

#include <QMimeDatabase>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "support/disc_tables.h"
#include "support/media_fixtures.h"
#include "support/process.h"
#include "support/temp_folder.h"

namespace {

namespace fs = std::filesystem;
using tavrel::testing::runProcess;
using tavrel::testing::TempFolder;

// Takes the first .deb in directory order, which is unspecified, so the folder should hold one
// package. An empty string means none was found.
std::string debFile() {
    for (const auto& entry : fs::directory_iterator(TAVREL_DEB_FOLDER))
        if (entry.path().extension() == ".deb") return entry.path().string();
    return {};
}

// The package unpacked into a scratch folder, as dpkg would lay it out under /.
class UnpackedPackage : public ::testing::Test {
protected:
    // A failed ASSERT here keeps the test body from running, so the tests can rely on an unpacked
    // tree.
    void SetUp() override {
        m_deb = debFile();
        ASSERT_FALSE(m_deb.empty()) << "no .deb in " << TAVREL_DEB_FOLDER;
        auto unpacked = runProcess({"dpkg-deb", "-x", m_deb, m_root.file("root")});
        ASSERT_EQ(unpacked.exitStatus, 0) << unpacked.errors;
    }
    // Paths are given without a leading slash, as they are appended to the scratch "root/" folder.
    std::string root(const std::string& path) const { return m_root.file("root/" + path); }

    TempFolder m_root;
    std::string m_deb;
};

TEST_F(UnpackedPackage, HoldsWhatADesktopAndDebianNeed) {
    for (const char* path :
         {"usr/bin/tavrel", "usr/bin/tavrel-cli", "usr/share/man/man1/tavrel.1.gz",
          "usr/share/man/man1/tavrel-cli.1.gz", "usr/share/metainfo/org.tavrel.Tavrel.metainfo.xml",
          "usr/share/mime/packages/tavrel.xml", "usr/share/applications/tavrel.desktop",
          "usr/share/icons/hicolor/scalable/apps/tavrel.svg",
          "usr/share/icons/hicolor/48x48/apps/tavrel.png", "usr/share/doc/tavrel/copyright",
          "usr/share/doc/tavrel/changelog.gz", "usr/share/tavrel/version.ini",
          "usr/share/tavrel/link.ini", "usr/share/tavrel/marker/arrow.bmp"}) {
        SCOPED_TRACE(path);
        EXPECT_TRUE(fs::is_regular_file(root(path)));
    }
    // This one must be absent from the package, unlike the list above.
    EXPECT_FALSE(fs::exists(root("usr/share/tavrel/desktop")));
    auto depends = runProcess({"dpkg-deb", "-f", m_deb, "Depends"});
    ASSERT_EQ(depends.exitStatus, 0) << depends.errors;
    for (const char* package : {"fonts-liberation2", "libqt6widgets6", "libavcodec", "libdvdread",
                                "libburn", "libcdio", "libsdl2"}) {
        SCOPED_TRACE(package);
        // A plain substring search, so a library name also matches when the package name goes on
        // with a version number, as "libavcodec" does in "libavcodec60".
        EXPECT_NE(depends.output.find(package), std::string::npos) << depends.output;
    }
}

TEST_F(UnpackedPackage, ItsCommandLineProgramBuildsADisc) {
    // The configuration goes to the scratch folder too, so the run neither reads nor changes the
    // user's own.
    setenv("TAVREL_CONFIG_DIR", m_root.file("config").c_str(), 1);
    for (const char* name : {"Rock/a.mp3", "Rock/b.wav", "Jazz/c.ogg"}) {
        // The folder must exist before makeTone writes into it. Each folder given to the program
        // becomes one title below, each file in it one chapter.
        fs::create_directories(fs::path(m_root.file(name)).parent_path());
        tavrel::testing::ToneOptions tone;
        tone.seconds = 0.8;
        ASSERT_TRUE(tavrel::testing::makeTone(m_root.file(name), tone));
    }
    auto built = runProcess({root("usr/bin/tavrel-cli"), "build", "--output", m_root.file("disc"),
                             "--temp", m_root.file("tmp"), "--tv", "pal", "--audio", "ac3",
                             m_root.file("Rock"), m_root.file("Jazz")});
    ASSERT_EQ(built.exitStatus, 0) << built.errors;

    const tavrel::testing::DiscTables tables = tavrel::testing::readTables(m_root.file("disc"));
    ASSERT_TRUE(tables.readable);
    // Rock holds two songs and Jazz one, in the order of the arguments.
    EXPECT_EQ(tables.chaptersPerTitle, (std::vector<int>{2, 1}));
    // In the disc's tables video format 1 is PAL and audio format 0 is AC3, matching the "--tv
    // pal" and "--audio ac3" given above.
    EXPECT_EQ(tables.videoFormat, 1);
    EXPECT_EQ(tables.audioFormat, 0);
}

TEST_F(UnpackedPackage, ItsMimeTypeKnowsProjectFiles) {
    // What the package's trigger does on a system: compile the MIME packages into a cache.
    fs::create_directories(m_root.file("xdg/mime/packages"));
    // The XML must be in place before update-mime-database runs, since the cache is compiled from
    // the packages folder.
    fs::copy_file(root("usr/share/mime/packages/tavrel.xml"),
                  m_root.file("xdg/mime/packages/tavrel.xml"));
    auto updated = runProcess({"update-mime-database", m_root.file("xdg/mime")});
    ASSERT_EQ(updated.exitStatus, 0) << updated.errors;
    ASSERT_TRUE(fs::is_regular_file(m_root.file("xdg/mime/mime.cache")));
    // Set before the QMimeDatabase below is first asked, so that it looks in the scratch folder.
    // "/usr/share" stays in the list to keep the system's own types available.
    setenv("XDG_DATA_DIRS", (m_root.file("xdg") + ":/usr/share").c_str(), 1);

    const std::string project = "[Title]\r\n0=Party\r\n1=Rock\r\n[Path]\r\n1-1=/music/a.mp3\r\n";
    tavrel::testing::writeFile(m_root.file("party.prj"), project);
    tavrel::testing::writeFile(m_root.file("party"), project);  // no name to go by
    // The first file can be known by its extension, the second only by its content, which starts
    // with "[Title]".
    QMimeDatabase mime;
    for (const char* name : {"party.prj", "party"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(mime.mimeTypeForFile(QString::fromStdString(m_root.file(name))).name(),
                  "application/x-tavrel-project");
    }
}

}  // namespace
