// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Adding audio files as the audio list page's "Add audio files" does, shared by the program and
// the command line: the loop that measures each file and reports, one by one, those that cannot
// be added. Which names count as audio is media's (audio_formats.h), passed in.
// Messages go through the host; nothing here throws.
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "base/host.h"
#include "project/audio_list.h"
#include "project/cue_sheet.h"

namespace tavrel::project {

inline constexpr const char* kAddAudioFilesTitle = "Add audio files to audio list";
// The file dialog's filter in the dialog-resource form: description|patterns|...||.
inline constexpr const char* kAudioFileFilter =
    "all support files |"
    "*.mp3; *.MP3; *.wav; *.WAV; *.wma; *.WMA; "
    "*.ogg; *.OGG; *.mpg; *.mpeg; *.MPG; *.MPEG; "
    "*.avi; *.AVI; *.asf; *.wmv; *.WMV ;*.ASF|"
    "mp3 files (*.mp3; *.MP3)|*.mp3; *.MP3|"
    "wav files (*.wav; *.WAV)|*.wav; *.WAV|"
    "wma files (*.wma; *.WMA)|*.wma; *.WMA|"
    "ogg files (*.ogg; *.OGG)|*.ogg; *.OGG|"
    "mpg files (*.mpg; *.mpeg; *.MPG; *.MPEG)|*.mpg; *.mpeg; *.MPG; *.MPEG|"
    "avi files (*.avi; *.AVI)|*.avi; *.AVI|"
    "wmv files (*.wmv; *.WMV)|*.wmv; *.WMV|"
    "asf files (*.asf; *.ASF)|*.asf; *.ASF|"
    "cue sheets (*.cue; *.CUE)|*.cue; *.CUE||";

// The notice shown instead of the error message for a Windows-media file that cannot be read.
inline constexpr const char* kWindowsMediaCaption = "Windows media format";
inline constexpr const char* kWindowsMediaNeeds = "Wma,wmv,asf need the following support:";
inline constexpr const char* kWindowsMediaNeedOne =
    "1.FFmpeg's WMA and ASF decoders (Debian's libavcodec has them).";
inline constexpr const char* kWindowsMediaNeedTwo = "2.A file without copy protection (DRM).";
inline constexpr const char* kWindowsMediaLinkKey = "Windows media format";  // link.ini

// The last three characters are exactly "wma", "WMA", "wmv", "WMV", "asf" or "ASF".
bool isWindowsMediaPath(const std::string& path);
std::string failToOpenMessage(const std::string& path);
std::string unsupportedFormatMessage(const std::string& path);

// True for a file name whose format the program reads.
using AudioNameRule = std::function<bool(std::string_view name)>;

// Shows the Windows-media notice for path; the program's is a dialog.
using WindowsMediaNotice = std::function<void(const std::string& path)>;

// Adds the tracks of the CUE sheet at sheetPath to the target album, each the part of the sheet's
// audio file from its INDEX 01 to the next track's, named from the sheet's TITLE lines (the album
// "PERFORMER - TITLE"). playLength measures the audio file. A sheet that cannot be read or does
// not fit its file is reported (naming the sheet and the line) and adds nothing: then false.
bool AddCueSheet(AudioList& list, const std::string& sheetPath, const ProbeFunction& playLength,
                 base::Host& host);

// Adds paths to the target album as AddSongs does, with the wait cursor shown; a CUE sheet
// among them adds its tracks (AddCueSheet). playLength
// measures a file without reporting (a problem with its tags is shown as a warning); a file it
// gives nothing for is reported (the notice for a Windows-media name, the error message for another
// audio name, else "unsupported format"; an empty notice shows its text as a message) and skipped.
// Returns how many files were reported.
int AddAudioFiles(AudioList& list, const std::vector<std::string>& paths,
                  const ProbeFunction& playLength, const AudioNameRule& isAudioName,
                  base::Host& host,
                  const WindowsMediaNotice& notice = {});

}  // namespace tavrel::project
