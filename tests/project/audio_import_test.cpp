// SPDX-License-Identifier: GPL-3.0-or-later
#include "project/audio_import.h"

#include <gtest/gtest.h>

#include <set>
#include <string_view>

#include "support/scripted_host.h"

using namespace tavrel::project;
using tavrel::base::MessageIcon;
using tavrel::testing::ScriptedHost;

namespace {

// Names ending in ".txt" are of a format the program does not read.
bool knownName(std::string_view name) { return !name.ends_with(".txt"); }

// Files in readable are 30 s long; every other file has no play length.
ProbeFunction lengths(std::set<std::string> readable) {
    return [readable](const std::string& path) -> std::optional<double> {
        if (readable.count(path)) return 30.0;
        return std::nullopt;
    };
}

}  // namespace

TEST(AudioImport, WindowsMediaIsTheExactLastThreeCharacters) {
    struct Case {
        const char* path;
        bool windowsMedia;
    };
    for (const Case& c :
         {Case{"/a/b.wma", true}, Case{"/a/b.WMA", true}, Case{"b.wmv", true}, Case{"b.WMV", true},
          Case{"b.asf", true}, Case{"b.ASF", true}, Case{"b.WmA", false}, Case{"b.mp3", false},
          Case{"wma", true}, Case{"xasf", true}, Case{"ma", false}, Case{"", false}}) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(isWindowsMediaPath(c.path), c.windowsMedia);
    }
}

TEST(AudioImport, UnreadableFilesAreReportedOneByOneAndSkipped) {
    ScriptedHost host;
    AudioList list(host);
    std::vector<std::string> notices;
    const int reported =
        AddAudioFiles(list,
                      {"/m/a.mp3", "/m/bad.mp3", "/m/bad.wma", "/m/bad.WmA", "/m/notes.txt",
                       "/m/c.ogg"},
                      lengths({"/m/a.mp3", "/m/c.ogg"}), knownName, host,
                      [&](const std::string& path) { notices.push_back(path); });
    EXPECT_EQ(reported, 4);
    // A .wma gets the notice, not the error; a .WmA is no Windows-media name.
    EXPECT_EQ(notices, std::vector<std::string>{"/m/bad.wma"});
    ASSERT_EQ(host.messages.size(), 3u);
    EXPECT_EQ(host.messages[0].text,
              "Fail to open file /m/bad.mp3,\ncould not add it to audio list.");
    EXPECT_EQ(host.messages[0].caption, "Error");
    EXPECT_EQ(host.messages[0].icon, MessageIcon::Warning);
    EXPECT_EQ(host.messages[1].text,
              "Fail to open file /m/bad.WmA,\ncould not add it to audio list.");
    EXPECT_EQ(host.messages[2].text,
              "/m/notes.txt: unsupported format, could not add it to audio list.");
    ASSERT_EQ(list.albumCount(), 1);
    const Node* album = list.disc()->child(0);
    ASSERT_EQ(album->childCount(), 2);
    EXPECT_EQ(album->child(0)->record().title, "a");
    EXPECT_EQ(album->child(1)->record().title, "c");
    EXPECT_EQ(list.usedSpace().label, usedSpaceFor(list.usedSpace().sectors).label);
    EXPECT_GT(list.usedSpace().sectors, 0);
}

TEST(AudioImport, WithoutANoticeDialogTheNoticeIsAMessage) {
    ScriptedHost host;
    AudioList list(host);
    AddAudioFiles(list, {"/m/song.asf"}, lengths({}), knownName, host);
    ASSERT_EQ(host.messages.size(), 1u);
    EXPECT_EQ(host.messages[0].caption, kWindowsMediaCaption);
    EXPECT_NE(host.messages[0].text.find("/m/song.asf"), std::string::npos);
    EXPECT_NE(host.messages[0].text.find(kWindowsMediaNeeds), std::string::npos);
}
