// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What survives between runs: the build page's choices in option.ini (sections Source and
// Destinate; the config folder), the version text of version.ini and the link targets of
// link.ini (both in the data folder). Folder texts end with "/". Missing files or keys give the
// defaults; nothing here throws.
#include <optional>
#include <string>

#include "base/disc_format.h"
#include "base/host.h"
#include "project/audio_list.h"

namespace tavrel::project {

enum class SourceType { AudioList = 0, DvdFolder = 1 };
// ImageFile: an .iso in the recorder's place (build modes 0 and 2 write it instead of a disc).
enum class DestinationType { Recorder = 0, DvdFolder = 1, ImageFile = 2 };
using base::TvMode;
// Source and destination of a build, numbered as the settings file keeps them.
enum class BuildMode {
    FolderToRecorder = 0,
    ListToFolder = 1,
    ListToRecorder = 2,
    FolderToFolder = 3,  // refused by the build
};

inline constexpr int kNoRecorderChosen = 999;
// Songs a build converts at once: 1 to kMaxJobs, or 0 for one per core.
inline constexpr int kMaxJobs = 256;

struct BuildSettings {
    SourceType sourceType = SourceType::AudioList;
    std::string sourceFolder;
    DestinationType destinationType = DestinationType::Recorder;
    std::string outputFolder;  // "Destinate folder"; default $HOME/mymovie/
    int recorderIndex = kNoRecorderChosen;
    std::string temporaryFolder;  // default $XDG_CACHE_HOME/tavrel/
    bool deleteTemporaryFiles = false;
    TvMode tvMode = TvMode::Ntsc;
    AudioFormat audioFormat = AudioFormat::Lpcm;
    std::string dvdLabel = kDefaultDiscTitle;
    int jobs = 0;           // "Jobs": songs converted at once; 0 one per core
    std::string imageFile;  // "Image file": the .iso of the ImageFile destination
    NamesFrom namesFrom = NamesFrom::Tags;  // "Names from": 0 tags, 1 file names
    base::LpcmQuality lpcmQuality = base::LpcmQuality::Standard;  // "LPCM quality"

    BuildMode buildMode() const;
};

// The settings of a first start.
BuildSettings defaultBuildSettings();

std::string optionIniPath();   // config folder + "option.ini"
std::string versionIniPath();  // data folder + "version.ini"
std::string linkIniPath();     // data folder + "link.ini"

// Reads the Source and Destinate keys. Numbers that name no choice give the default choice.
BuildSettings LoadBuildSettings(const std::string& path = optionIniPath());
// Writes the keys in their fixed order ("Image file" after them), keeping the file's other sections
// (the menu's). False with error set when the file cannot be written.
bool SaveBuildSettings(const BuildSettings& settings, const std::string& path = optionIniPath(),
                       std::string* error = nullptr);

// The recorder a stored index selects among count recorders: an index past the end (999 on a
// first start) selects the first; -1 when there is none.
int selectedRecorder(int storedIndex, int count);

// General/Version, at most 14 characters, default "1.0.0".
std::string ReadVersion(const std::string& path = versionIniPath());

// The value of key in the Link section. When link.ini cannot be read, shows "Could not find
// file %s!"; when the key is missing or empty, "File %s is incorrect!"; both give nothing.
std::optional<std::string> ReadLink(const std::string& key, base::Host& host,
                                    const std::string& path = linkIniPath());

}  // namespace tavrel::project
