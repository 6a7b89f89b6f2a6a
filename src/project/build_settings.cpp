// SPDX-License-Identifier: GPL-3.0-or-later
#include "project/build_settings.h"

#include "base/folders.h"
#include "base/ini_file.h"
#include "base/text.h"

namespace tavrel::project {
namespace {

// Stores the build settings in two INI sections, reads them back, and derives from them which of
// four kinds of build to run. Loading begins with the defaults and passes them as fallbacks;
// numbers outside the known choices fall to a fixed choice instead of failing. Loading and saving
// must agree on section names, key names and the numbers behind each enum. The small readers at
// the end fetch the version text and a link from INI files of their own.
constexpr const char* kSource = "Source";
constexpr const char* kDestinate = "Destinate";

}  // namespace

// Only the source and destination types matter: an audio list bound for an image file gives
// ListToRecorder, a DVD folder bound for a DVD folder gives FolderToFolder.
BuildMode BuildSettings::buildMode() const {
    bool fromList = sourceType == SourceType::AudioList;
    // An image file takes the recorder's place.
    bool toRecorder = destinationType != DestinationType::DvdFolder;
    if (fromList) return toRecorder ? BuildMode::ListToRecorder : BuildMode::ListToFolder;
    return toRecorder ? BuildMode::FolderToRecorder : BuildMode::FolderToFolder;
}

BuildSettings defaultBuildSettings() {
    BuildSettings settings;
    // The name is appended without a separator, so homeFolder has to end with a slash; the INI
    // paths below rely on the same rule.
    settings.outputFolder = base::homeFolder() + "mymovie/";
    settings.temporaryFolder = base::defaultTemporaryFolder();
    return settings;
}

std::string optionIniPath() { return base::configFolder() + "option.ini"; }

std::string versionIniPath() { return base::dataFolder() + "version.ini"; }

std::string linkIniPath() { return base::dataFolder() + "link.ini"; }

BuildSettings LoadBuildSettings(const std::string& path) {
    const BuildSettings defaults = defaultBuildSettings();
    base::IniFile file(path);
    // Starting from a copy means a field that is not read below still holds its default.
    BuildSettings s = defaults;
    s.sourceType = file.readInt(kSource, "Source type", 0) == 1 ? SourceType::DvdFolder
                                                                : SourceType::AudioList;
    s.sourceFolder = file.readString(kSource, "Source folder", defaults.sourceFolder);
    const int destination = file.readInt(kDestinate, "Destinate type", 0);
    // Any number other than 1 or 2 means the recorder.
    s.destinationType = destination == 1   ? DestinationType::DvdFolder
                        : destination == 2 ? DestinationType::ImageFile
                                           : DestinationType::Recorder;
    s.outputFolder = file.readString(kDestinate, "Destinate folder", defaults.outputFolder);
    // Taken over without a range check, as the number of recorders is not known here;
    // selectedRecorder fits it to a count.
    s.recorderIndex = file.readInt(kDestinate, "Recorder index", kNoRecorderChosen);
    s.temporaryFolder = file.readString(kDestinate, "Temporary folder", defaults.temporaryFolder);
    s.deleteTemporaryFiles = file.readInt(kDestinate, "Delete temporary files", 0) != 0;
    // Only a stored 0 selects PAL; the fallback of 1 and any other number give NTSC.
    s.tvMode = file.readInt(kDestinate, "TV mode", 1) == 0 ? TvMode::Pal : TvMode::Ntsc;
    int format = file.readInt(kDestinate, "Audio format", 0);
    s.audioFormat = format == 1   ? AudioFormat::Ac3
                    : format == 2 ? AudioFormat::Mp2
                                  : AudioFormat::Lpcm;
    s.dvdLabel = file.readString(kDestinate, "DVD label", defaults.dvdLabel);
    const int jobs = file.readInt(kDestinate, "Jobs", 0);
    // A value out of range becomes 0 and is not clamped: kMaxJobs + 1 gives 0, not kMaxJobs.
    s.jobs = jobs < 0 || jobs > kMaxJobs ? 0 : jobs;
    s.imageFile = file.readString(kDestinate, "Image file", defaults.imageFile);
    s.namesFrom =
        file.readInt(kDestinate, "Names from", 0) == 1 ? NamesFrom::Files : NamesFrom::Tags;
    s.lpcmQuality = file.readInt(kDestinate, "LPCM quality", 0) == 1 ? base::LpcmQuality::Source
                                                                     : base::LpcmQuality::Standard;
    return s;
}

bool SaveBuildSettings(const BuildSettings& s, const std::string& path, std::string* error) {
    base::IniFile file(path);
    // Enums are written as their underlying numbers, so renumbering one would change the meaning
    // of files already saved and break the comparisons in LoadBuildSettings.
    file.writeInt(kSource, "Source type", static_cast<int>(s.sourceType));
    file.writeString(kSource, "Source folder", s.sourceFolder);
    file.writeInt(kDestinate, "Destinate type", static_cast<int>(s.destinationType));
    file.writeString(kDestinate, "Destinate folder", s.outputFolder);
    file.writeInt(kDestinate, "Recorder index", s.recorderIndex);
    file.writeString(kDestinate, "Temporary folder", s.temporaryFolder);
    file.writeInt(kDestinate, "Delete temporary files", s.deleteTemporaryFiles ? 1 : 0);
    file.writeInt(kDestinate, "TV mode", static_cast<int>(s.tvMode));
    file.writeInt(kDestinate, "Audio format", static_cast<int>(s.audioFormat));
    file.writeString(kDestinate, "DVD label", s.dvdLabel);
    file.writeInt(kDestinate, "Jobs", s.jobs);
    file.writeString(kDestinate, "Image file", s.imageFile);
    file.writeInt(kDestinate, "Names from", static_cast<int>(s.namesFrom));
    file.writeInt(kDestinate, "LPCM quality", static_cast<int>(s.lpcmQuality));
    if (file.saveAs(path)) return true;
    // The text is set only on failure, and the caller may pass null if it does not want it.
    if (error) *error = file.errorText();
    return false;
}

// With two recorders a stored 1 stays 1, while 5 or -1 falls back to the first, 0. Without
// recorders the result is -1, which must not be used as an index.
int selectedRecorder(int storedIndex, int count) {
    if (count <= 0) return -1;
    return storedIndex >= 0 && storedIndex < count ? storedIndex : 0;
}

std::string ReadVersion(const std::string& path) {
    base::IniFile file(path);
    // Cuts the text to at most 14 bytes; a shorter one is returned whole.
    return file.readString("General", "Version", "1.0.0").substr(0, 14);
}

// Either failure has already been shown to the user when nothing is returned, so the caller need
// not report it again.
std::optional<std::string> ReadLink(const std::string& key, base::Host& host,
                                    const std::string& path) {
    base::IniFile file(path);
    if (!file.loaded()) {
        host.showMessage(base::formatText("Could not find file %s!", path.c_str()));
        return std::nullopt;
    }
    std::string value = file.readString("Link", key);
    // An empty value counts as a damaged file, so a returned link always has text.
    if (value.empty()) {
        host.showMessage(base::formatText("File %s is incorrect!", path.c_str()));
        return std::nullopt;
    }
    return value;
}

}  // namespace tavrel::project
