// SPDX-License-Identifier: GPL-3.0-or-later
#include "project/project_file.h"

#include <charconv>
#include <cmath>
#include <optional>

#include "base/file_kind.h"
#include "base/ini_file.h"
#include "base/text.h"

namespace tavrel::project {
namespace {

// Writes the audio list to an ini file and rebuilds it from one. An entry is found by its
// position: "0" is the disc, "2" the second album, "2-3" that album's third song, and a song uses
// the same key in each section. Reading counts up from 1 and takes the first missing or empty
// title as the end of the albums or songs. Both directions let the host dispatch events after each
// song, while they still hold pointers or references into the list.
constexpr const char* kTitle = "Title";
constexpr const char* kPath = "Path";
constexpr const char* kTime = "Time";
constexpr const char* kDuration = "Duration";
// After the sections older versions read, which ignore it and play the whole file.
constexpr const char* kRange = "Range";

// parseRange reads this form back, for example "0-15415".
std::string formatRange(const SongRange& range) {
    return std::to_string(range.startFrame) + "-" + std::to_string(range.endFrame);
}

// "start-end" in CD frames, start before end.
std::optional<SongRange> parseRange(const std::string& text) {
    SongRange range;
    const char* last = text.data() + text.size();
    auto start = std::from_chars(text.data(), last, range.startFrame);
    // The test for the end of the text comes before the look at the character, which would
    // otherwise be read past the number's end.
    if (start.ec != std::errc() || start.ptr == last || *start.ptr != '-') return std::nullopt;
    auto end = std::from_chars(start.ptr + 1, last, range.endFrame);
    // Text left over after the second number makes the whole range invalid.
    if (end.ec != std::errc() || end.ptr != last) return std::nullopt;
    // from_chars accepts a minus sign, so "-5-10" gets this far and is refused here.
    if (range.startFrame < 0 || range.endFrame <= range.startFrame ||
        range.endFrame > kMaxSongRangeFrame)
        return std::nullopt;
    return range;
}

// "%f" without the C locale's say: a project written under one locale opens under any other.
std::string formatDuration(double seconds) {
    char buffer[64];
    // Fixed notation of a huge double can take over 300 digits; the 64 bytes rely on saneDuration
    // keeping the value small. 215.5 gives "215.500000".
    auto result = std::to_chars(buffer, buffer + sizeof buffer, saneDuration(seconds),
                                std::chars_format::fixed, 6);
    return std::string(buffer, result.ptr);
}

// The leading decimal number of text, as atof reads it; nothing readable is 0.
double parseDuration(const std::string& text) {
    size_t start = text.find_first_not_of(" \t");
    if (start == std::string::npos) return 0.0;
    const char* first = text.data() + start;
    // from_chars, unlike atof, does not accept a leading plus.
    if (*first == '+') ++first;
    double value = 0.0;
    // Stops at the first character that is not part of the number, so "12.5x" gives 12.5.
    auto result = std::from_chars(first, text.data() + text.size(), value);
    if (result.ec != std::errc()) return 0.0;
    return saneDuration(value);
}

// A value as the profile functions give it, less the blanks and stray carriage returns that a
// NUL inside the line can leave behind (they would be lost on the next save anyway).
std::string readValue(const base::IniFile& file, const char* section, const std::string& key) {
    std::string value = file.readString(section, key);
    // Breaks inside the value become blanks; those at its ends are trimmed off below.
    for (char& c : value)
        if (c == '\r' || c == '\n') c = ' ';
    size_t first = value.find_first_not_of(" \t\r\n");
    if (first == std::string::npos) return {};
    size_t last = value.find_last_not_of(" \t\r\n");
    return value.substr(first, last - first + 1);
}

// Why a song's file cannot be opened as one: only a regular file can (a FIFO would block).
std::optional<std::string> songFileProblem(const std::string& path) {
    std::optional<std::string> reason = base::notRegularFileReason(path);
    // Compares the exact wording of notRegularFileReason, so the two texts must change together.
    if (reason && *reason == "does not exist") return "file not found";
    return reason;
}

}  // namespace

std::string withProjectExtension(const std::string& name) {
    if (base::endsWith(name, ".prj") || base::endsWith(name, ".PRJ")) return name;
    return name + ".prj";
}

bool SaveProject(const AudioList& list, const std::string& path, base::Host& host) {
    const Node* disc = list.disc();
    // A list without a disc entry counts as saved, and no file is written.
    if (!disc) return true;
    host.setWaitCursor(true);
    base::IniFile file;
    // Sections first, so the file keeps the order Title, Path, Time, Duration.
    file.writeString(kTitle, "0", disc->record().title);
    std::vector<std::pair<std::string, std::string>> ranges;  // written after the rest
    int d = 0;
    for (const auto& album : disc->children()) {
        ++d;
        file.writeString(kTitle, std::to_string(d), album->record().title);
        int s = 0;
        for (const auto& song : album->children()) {
            ++s;
            const EntryRecord& record = song->record();
            std::string key = base::formatText("%d-%d", d, s);
            file.writeString(kTitle, key, record.title);
            file.writeString(kPath, key, record.path());
            file.writeString(kTime, key, record.playTime());
            file.writeString(kDuration, key, formatDuration(record.duration));
            if (record.range) ranges.emplace_back(key, formatRange(*record.range));
            // Handlers run here in the middle of the loops, so they must not add or remove entries
            // of this list.
            host.dispatchPendingEvents();
        }
    }
    for (const auto& [key, range] : ranges) file.writeString(kRange, key, range);
    bool saved = file.saveAs(path);
    // Reset before a failure message is shown, so the user does not answer it under the wait
    // cursor.
    host.setWaitCursor(false);
    if (!saved)
        host.showMessage("Could not save the project: " + file.errorText(), "Error",
                         base::MessageIcon::Error);
    return saved;
}

// Empties the list before reading, so a file that fails to load leaves it empty. The report's
// readable and hasDiscTitle tell that case from a file without a disc title.
OpenReport OpenProject(AudioList& list, const std::string& path, base::Host& host) {
    OpenReport report;
    list.beginBulkChange();
    list.deleteAll();
    base::IniFile file(path);
    report.readable = file.loaded();
    std::string discTitle = readValue(file, kTitle, "0");
    if (discTitle.empty()) {
        // This early way out has to close the bulk change and refresh the list just as the normal
        // end does.
        list.endBulkChange();
        list.UpdateUsedSpace();
        list.contentChanged();
        return report;
    }
    report.hasDiscTitle = true;
    host.setWaitCursor(true);
    Node* last = list.appendDisc(discTitle);
    for (int e = 1;; ++e) {
        std::string albumTitle = readValue(file, kTitle, std::to_string(e));
        // With albums 1, 2 and 4 in the file, reading ends after 2.
        if (albumTitle.empty()) break;
        Node* album = list.appendAlbum(albumTitle);
        album->record().nameOrigin = NameOrigin::ProjectFile;
        last = album;
        ++report.albums;
        // g also counts skipped songs, so a bad "1-2" does not keep "1-3" from being read.
        for (int g = 1;; ++g) {
            std::string key = base::formatText("%d-%d", e, g);
            std::string title = readValue(file, kTitle, key);
            if (title.empty()) break;
            std::string songPath = readValue(file, kPath, key);
            std::string time = readValue(file, kTime, key);
            std::string duration = readValue(file, kDuration, key);
            std::string rangeText = readValue(file, kRange, key);
            std::optional<SongRange> range = parseRange(rangeText);
            // The first reason that applies is kept, and the file itself is looked at only when
            // the texts are in order. An empty range text is no fault: range stays nullopt and the
            // song plays its whole file.
            const std::optional<std::string> reason = songPath.empty()   ? "no file path"
                                                      : time.empty()     ? "no play time"
                                                      : duration.empty() ? "no duration"
                                                      : !rangeText.empty() && !range
                                                          ? "range not start-end in CD frames"
                                                          : songFileProblem(songPath);
            if (reason) {
                report.skipped.push_back({key, title, songPath, *reason});
            } else {
                EntryRecord song =
                    EntryRecord::song(title, songPath, time, parseDuration(duration));
                song.nameOrigin = NameOrigin::ProjectFile;
                song.range = range;
                last = list.appendSong(album, std::move(song));
                ++report.songs;
            }
            // album and last are kept across this call, so handlers must not delete entries.
            host.dispatchPendingEvents();
        }
    }
    host.setWaitCursor(false);
    // The last entry added, or the disc when the file has no albums.
    list.tree().SelectNode(last);
    list.endBulkChange();
    list.UpdateUsedSpace();
    list.contentChanged();
    return report;
}

}  // namespace tavrel::project
