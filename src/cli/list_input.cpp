// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/list_input.h"

#include <filesystem>

#include "base/file_kind.h"
#include "base/text.h"
#include "media/audio_formats.h"
#include "pipeline/song_probe.h"
#include "project/audio_import.h"

namespace tavrel::cli {
namespace {

// The folder's CUE sheet when it holds exactly one beside a single audio file: that folder is
// one recording cut into tracks.
std::optional<std::string> lonelyCueSheetIn(const std::string& folder,
                                            const std::vector<std::string>& audioFiles) {
    if (audioFiles.size() != 1) return std::nullopt;
    std::optional<std::string> sheet;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
        if (!project::isCueSheetName(entry.path().filename().string())) continue;
        // With a second sheet it is unclear which one describes the recording, so neither is used
        // and the folder's audio file is added as it is.
        if (sheet) return std::nullopt;
        sheet = entry.path().string();
    }
    return sheet;
}

}  // namespace

// The action keeps a reference to into, which must therefore outlive every parse that uses the
// option. The match is exact; with any other value into stays as it was and the message goes back
// as the problem.
Option namesOption(std::optional<project::NamesFrom>& into) {
    return {"names", 0, "tags or files", [&into](const std::string& value) -> Problem {
                if (value == "tags")
                    into = project::NamesFrom::Tags;
                else if (value == "files")
                    into = project::NamesFrom::Files;
                else
                    return "--names takes tags or files, not '" + value + "'";
                return std::nullopt;
            }};
}

// Works in two phases: the inputs are first sorted into albums, and only then is the list touched.
// A bad input does not stop the sorting, so one run tells the host about each of them, and the
// list is still unchanged when false is returned before the last loop.
bool fillList(project::AudioList& list, const std::vector<std::string>& inputs, base::Host& host) {
    std::vector<std::vector<std::string>> albums;
    // Place of the album that plain files share, -1 until the first one turns up. With the inputs
    // a.wav, a folder and b.wav, album 0 holds a.wav and b.wav and album 1 the folder's files. An
    // index stays valid when albums grows and reallocates; a pointer would not.
    int plainAlbum = -1;
    bool ok = true;
    for (const std::string& input : inputs) {
        std::error_code ec;
        if (std::filesystem::is_directory(input, ec)) {
            std::vector<std::string> files = media::audioFilesIn(input);
            // The sheet replaces the audio file in the list instead of joining it, or the same
            // recording would be added twice.
            if (std::optional<std::string> sheet = lonelyCueSheetIn(input, files)) files = {*sheet};
            if (files.empty()) {
                host.showMessage("No audio files in folder " + input, "Error",
                                 base::MessageIcon::Error);
                ok = false;
                continue;
            }
            albums.push_back(std::move(files));
        } else if (std::optional<std::string> reason = base::notRegularFileReason(input)) {
            host.showMessage(*reason == "does not exist"
                                 ? "No such file or folder: " + input
                                 : input + " " + *reason + ", not an audio file or folder",
                             "Error", base::MessageIcon::Error);
            ok = false;
        } else if (project::isCueSheetName(input)) {
            albums.push_back({input});
        } else {
            if (plainAlbum < 0) {
                plainAlbum = static_cast<int>(albums.size());
                albums.emplace_back();
            }
            albums[plainAlbum].push_back(input);
        }
    }
    if (!ok) return false;
    // Interactively the list stops at a limit and the user decides; here the build would go on
    // with part of what was asked for (an album past the limit even joins the one before it).
    if (albums.size() > static_cast<size_t>(project::kMaxAlbums)) {
        host.showMessage(project::kAlbumLimitMessage, "Error", base::MessageIcon::Error);
        return false;
    }
    // Every album is measured before the first is added, so one that is too long leaves the list
    // untouched. front() is valid because no album is stored without at least one file.
    for (const std::vector<std::string>& files : albums) {
        if (files.size() > static_cast<size_t>(project::kMaxSongsPerAlbum)) {
            host.showMessage(
                base::formatText("%s (%zu files for the album of %s)", project::kSongLimitMessage,
                                 files.size(), files.front().c_str()),
                "Error", base::MessageIcon::Error);
            return false;
        }
    }
    for (const std::vector<std::string>& files : albums) {
        if (!list.empty()) list.AddAlbum();
        // A result above 0 makes the whole call fail, but the loop still goes on to the remaining
        // albums.
        if (project::AddAudioFiles(list, files, pipeline::probeSong, media::isAudioFileName, host) >
            0)
            ok = false;
    }
    return ok;
}

}  // namespace tavrel::cli
