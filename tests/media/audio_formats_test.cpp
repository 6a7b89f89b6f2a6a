// SPDX-License-Identifier: GPL-3.0-or-later
#include "media/audio_formats.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "support/temp_folder.h"

using namespace tavrel::media;
using tavrel::testing::TempFolder;
using tavrel::testing::writeFile;

// Checks which file names count as audio, judged by the last extension in any case, and how
// dropped paths turn into a list of files.
TEST(AudioFormats, NamesAreKnownByTheirExtensionInAnyCase) {
    struct Case {
        const char* name;
        bool audio;
    };
    // A bare "mp3" has no extension, and in "i.mp3.part" the last one is what decides.
    for (const Case& c : {Case{"a.mp3", true}, Case{"a.FLAC", true}, Case{"b.M4a", true},
                          Case{"c.opus", true}, Case{"d.aif", true}, Case{"e.wv", true},
                          Case{"f.ape", true}, Case{"g.WMA", true}, Case{"h.txt", false},
                          Case{"mp3", false}, Case{"i.mp3.part", false}, Case{"", false}}) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(isAudioFileName(c.name), c.audio);
    }
}

TEST(AudioFormats, ADroppedFolderGivesItsAudioFilesInNameOrder) {
    TempFolder temp;
    const std::string folder = temp.file("Live");
    std::filesystem::create_directory(folder);
    for (const char* name : {"b.mp3", "a.WAV", "c.txt", "d.flac"})
        writeFile(folder + "/" + name, "x");
    // A folder inside the dropped one must stay out of the list even though its name looks like an
    // audio file.
    std::filesystem::create_directory(folder + "/inner.mp3");
    const std::vector<std::string> files =
        expandDroppedPaths({temp.file("single.wma"), folder, temp.file("last.mp3")});
    // The folder's files take its place between the two single paths, sorted among themselves, and
    // c.txt is dropped.
    EXPECT_EQ(files, (std::vector<std::string>{temp.file("single.wma"), folder + "/a.WAV",
                                               folder + "/b.mp3", folder + "/d.flac",
                                               temp.file("last.mp3")}));
}
