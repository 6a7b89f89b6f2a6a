// SPDX-License-Identifier: GPL-3.0-or-later
#include "project/audio_import.h"

#include <cmath>

#include "base/text.h"

namespace tavrel::project {

// No dot is looked for, and mixed case such as "Wma" does not match. The length test comes first
// because size() - 3 would wrap round on a shorter path.
bool isWindowsMediaPath(const std::string& path) {
    if (path.size() < 3) return false;
    const std::string tail = path.substr(path.size() - 3);
    for (const char* extension : {"wma", "WMA", "wmv", "WMV", "asf", "ASF"})
        if (tail == extension) return true;
    return false;
}

std::string failToOpenMessage(const std::string& path) {
    return base::formatText("Fail to open file %s,\ncould not add it to audio list.", path.c_str());
}

std::string unsupportedFormatMessage(const std::string& path) {
    return base::formatText("%s: unsupported format, could not add it to audio list.",
                            path.c_str());
}

// Reading, measuring and the length check all come before the list is touched, so a sheet refused
// by them leaves the list as it was. The tracks are then handed over in one call.
bool AddCueSheet(AudioList& list, const std::string& sheetPath, const ProbeFunction& playLength,
                 base::Host& host) {
    auto refuse = [&](const std::string& message) {
        host.showMessage(message, "Error", base::MessageIcon::Error);
        return false;
    };
    std::string audioPath;
    std::variant<CueSheet, CueError> read = readCueSheet(sheetPath, audioPath);
    if (const CueError* error = std::get_if<CueError>(&read)) return refuse(error->message);
    const CueSheet& sheet = std::get<CueSheet>(read);
    // A missing probe function counts as a file that cannot be opened. The negated comparison also
    // turns down a NaN length.
    std::optional<ProbedSong> probed = playLength ? playLength(audioPath) : std::nullopt;
    if (!probed || !(probed->seconds > 0)) return refuse(failToOpenMessage(audioPath));
    // Whole frames that hold the file's last sample: the last track ends with the file.
    const auto fileFrames =
        static_cast<std::int64_t>(std::ceil(saneDuration(probed->seconds) * kCueFramesPerSecond));
    if (std::optional<CueError> error = checkCueLength(sheet, sheetPath, fileFrames))
        return refuse(error->message);
    std::vector<EntryRecord> songs;
    for (size_t t = 0; t < sheet.tracks.size(); ++t) {
        const CueTrack& track = sheet.tracks[t];
        const std::int64_t end =
            t + 1 < sheet.tracks.size() ? sheet.tracks[t + 1].startFrame : fileFrames;
        // The last track's time comes from the measured length, not from the rounded-up end frame.
        // At 75 frames a second, a 10.01 s file has 751 frames; a last track starting at frame 375
        // lasts 5.01 s, where the frames would give 5.013 s.
        const double seconds =
            t + 1 < sheet.tracks.size()
                ? double(end - track.startFrame) / kCueFramesPerSecond
                : saneDuration(probed->seconds) - double(track.startFrame) / kCueFramesPerSecond;
        const bool named = !track.title.empty();
        EntryRecord song =
            EntryRecord::song(named ? track.title : base::formatText("Track %02d", track.number),
                              audioPath, formatPlayTime(seconds), seconds);
        song.nameOrigin = named ? NameOrigin::Tag : NameOrigin::Default;
        song.range = SongRange{track.startFrame, end};
        songs.push_back(std::move(song));
    }
    // With one of the two names missing, joining them yields just the other, without a stray " -
    // "; with both missing the album name is empty and AddSheetSongs keeps the placeholder.
    const std::string album = sheet.performer.empty() || sheet.title.empty()
                                  ? sheet.performer + sheet.title
                                  : sheet.performer + " - " + sheet.title;
    return list.AddSheetSongs(album, std::move(songs));
}

int AddAudioFiles(AudioList& list, const std::vector<std::string>& paths,
                  const ProbeFunction& playLength, const AudioNameRule& isAudioName,
                  base::Host& host, const WindowsMediaNotice& notice) {
    if (paths.empty()) return 0;
    int reported = 0;
    // Wraps playLength so that AddSongs, which skips a file without a word when the probe gives
    // nothing, still leads to one message and one count for each such file. It captures reported
    // by reference and must not outlive this call.
    ProbeFunction reporting = [&](const std::string& path) -> std::optional<ProbedSong> {
        std::optional<ProbedSong> probed = playLength ? playLength(path) : std::nullopt;
        if (probed) {
            if (!probed->tagProblem.empty())
                host.showMessage(probed->tagProblem, "Warning", base::MessageIcon::Warning);
            return probed;
        }
        ++reported;
        if (!isWindowsMediaPath(path)) {
            // A name that promises audio but holds none is a damaged file.
            host.showMessage(isAudioName && !isAudioName(path) ? unsupportedFormatMessage(path)
                                                               : failToOpenMessage(path),
                             "Error", base::MessageIcon::Warning);
        } else if (notice) {
            notice(path);
        } else {
            host.showMessage(path + "\n" + kWindowsMediaNeeds + "\n" + kWindowsMediaNeedOne + "\n" +
                                 kWindowsMediaNeedTwo,
                             kWindowsMediaCaption, base::MessageIcon::Warning);
        }
        return std::nullopt;
    };
    std::vector<std::string> files;
    host.setWaitCursor(true);
    for (const std::string& path : paths) {
        if (!isCueSheetName(path)) {
            files.push_back(path);
            continue;
        }
        // The files gathered so far go in before the sheet, which keeps the order of paths.
        // Because the sheet's last song ends up selected, plain files after it join the sheet's
        // album.
        list.AddSongs(files, reporting);
        files.clear();
        // The plain playLength is passed, not reporting: AddCueSheet shows its own message, and
        // the wrapper would report and count the same failure twice.
        if (!AddCueSheet(list, path, playLength, host)) ++reported;
    }
    list.AddSongs(files, reporting);
    host.setWaitCursor(false);
    return reported;
}

}  // namespace tavrel::project
