// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The structure of a finished DVD-Video folder as libdvdread reads it: titlesets, their video
// and audio, menus, titles with their chapters, and the buttons of the navigation pack each
// menu and chapter starts with. A plain description for a front end to print; parts the tables
// do not hold are marked, not guessed. libdvdread trusts the tables, so a caller hands it only a
// folder checkStructure() passed, and best in a process of its own. Nothing here throws but
// std::bad_alloc.
#include <optional>
#include <string>
#include <vector>

namespace tavrel::verify {

// The buttons of a navigation pack; kNoNavigationPack when the sector holds none.
inline constexpr int kNoNavigationPack = -1;

struct MenuInfo {
    int number = 0;  // in its language's table, from 1
    bool root = false;
    int cells = 0;
    bool still = false;  // the first cell waits for the viewer
    int buttons = kNoNavigationPack;
};

struct MenuLanguageInfo {
    std::string code;   // two letters, "en"
    int menuCount = 0;  // as the table says; menus without a program chain are left out below
    std::vector<MenuInfo> menus;
};

struct ChapterInfo {
    int number = 0;  // from 1
    double seconds = 0.0;
    int buttons = kNoNavigationPack;  // the most any of its cells shows
};

struct TitleInfo {
    enum class Found { Yes, NotInTitleset, NoChapters, NoProgramChain };
    int number = 0;  // on the disc, from 1
    Found found = Found::Yes;
    int chapterCount = 0;  // as the manager's table says
    double seconds = 0.0;
    std::vector<ChapterInfo> chapters;  // those whose tables are sound
};

struct AudioStreamInfo {
    std::string format;  // "LPCM", "AC-3", "MPEG-1 audio", ...
    int sampleRate = 48000;
    int bits = 16;  // LPCM's quantisation; 0 for compressed formats
    int channels = 2;
};

struct TitlesetInfo {
    int number = 0;         // from 1
    bool readable = false;  // false: its IFO cannot be read, nothing below is known
    bool pal = false;
    bool wide = false;  // 16:9
    std::vector<AudioStreamInfo> audio;
    bool hasMenuTable = false;
    std::vector<MenuLanguageInfo> menuLanguages;
    std::vector<TitleInfo> titles;
};

struct DiscInfo {
    int titlesetCount = 0;  // as the manager says; titlesets holds at most 99
    int titleCount = 0;
    bool managerMenus = false;
    std::vector<TitlesetInfo> titlesets;
};

// The disc in folder (the one holding VIDEO_TS); nothing when VIDEO_TS.IFO cannot be read.
std::optional<DiscInfo> readDiscInfo(const std::string& folder);

}  // namespace tavrel::verify
