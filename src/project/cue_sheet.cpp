// SPDX-License-Identifier: GPL-3.0-or-later
#include "project/cue_sheet.h"

#include <sys/stat.h>

#include <filesystem>

#include "base/file.h"
#include "base/outside_text.h"
#include "base/text.h"

namespace tavrel::project {
namespace {

// Turns the text of a CUE sheet into a CueSheet, or into a CueError for the first problem met. The
// loop of parseCueSheet walks the lines, and the small helpers cut words, strings and times off
// the front of a view of each line, so the order of those calls is the order of the fields. TITLE
// and PERFORMER belong to the sheet until the first TRACK, and to the latest track from then on.
// readCueSheet adds the file system around it: a bounded read, the parse, then a look at the FILE
// beside the sheet. checkCueLength is a separate step, for when the audio file's length is known.
std::string_view trimmed(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r'))
        text.remove_suffix(1);
    return text;
}

// The first word of text, text left after it.
std::string_view takeWord(std::string_view& text) {
    text = trimmed(text);
    size_t end = text.find_first_of(" \t");
    std::string_view word = text.substr(0, end);
    // The last word of a line has no blank after it. That case needs its own branch, because
    // substr(npos) would throw. "01 AUDIO" gives "01" and leaves "AUDIO".
    text = end == std::string_view::npos ? std::string_view{} : trimmed(text.substr(end));
    return word;
}

// A quoted or bare string at the start of text, text left after it; nullopt for a quote that
// is not closed.
std::optional<std::string_view> takeString(std::string_view& text) {
    text = trimmed(text);
    // Without quotes the string ends at the first blank, so a name with blanks needs quotes.
    if (text.empty() || text.front() != '"') return takeWord(text);
    // The search starts past the opening quote. There is no escape for a quote inside, so the next
    // one closes the string, and "" gives an empty value.
    size_t close = text.find('"', 1);
    if (close == std::string_view::npos) return std::nullopt;
    std::string_view value = text.substr(1, close - 1);
    text = trimmed(text.substr(close + 1));
    return value;
}

// Takes plain digits only; a sign or blank gives nullopt. The limit of five digits keeps value at
// 99999 or less, so the sum cannot overflow. Leading zeros are fine: "07" is 7.
std::optional<int> parseNumber(std::string_view digits, int max) {
    if (digits.empty() || digits.size() > 5) return std::nullopt;
    int value = 0;
    for (char c : digits) {
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + (c - '0');
    }
    if (value > max) return std::nullopt;
    return value;
}

// "MM:SS:FF" in frames.
std::optional<std::int64_t> parseTime(std::string_view text) {
    size_t first = text.find(':');
    // A missing first colon is passed on as npos, so the one check below covers both colons. A
    // third colon ends up in the frames text, where parseNumber refuses it.
    size_t second = first == std::string_view::npos ? first : text.find(':', first + 1);
    if (second == std::string_view::npos) return std::nullopt;
    std::optional<int> minutes = parseNumber(text.substr(0, first), 99999);
    std::optional<int> seconds = parseNumber(text.substr(first + 1, second - first - 1), 59);
    std::optional<int> frames = parseNumber(text.substr(second + 1), kCueFramesPerSecond - 1);
    if (!minutes || !seconds || !frames) return std::nullopt;
    // "03:25:40" is (3 * 60 + 25) * 75 + 40 = 15415 frames.
    return (static_cast<std::int64_t>(*minutes) * 60 + *seconds) * kCueFramesPerSecond + *frames;
}

bool isCaseless(std::string_view word, std::string_view keyword) {
    return base::asciiLowerCase(word) == base::asciiLowerCase(keyword);
}

// A FILE name that stays in the sheet's folder: no folder part, no "." or "..".
bool isPlainFileName(std::string_view name) {
    // readCueSheet joins this name to the sheet's folder with path's operator/, where an absolute
    // right side would replace the folder altogether.
    return !name.empty() && name != "." && name != ".." &&
           name.find_first_of("/\\") == std::string_view::npos &&
           name.find(':') == std::string_view::npos;
}

}  // namespace

bool isCueSheetName(std::string_view name) {
    return base::endsWith(base::asciiLowerCase(name), ".cue");
}

// Stops at the first problem. A returned sheet has one FILE and at least one track, each with its
// INDEX 01. sawIndex01, lastIndex and trackPregap describe the latest track and start afresh at
// each TRACK.
std::variant<CueSheet, CueError> parseCueSheet(std::string_view text,
                                               const std::string& sheetName) {
    auto fail = [&](int line, const std::string& problem) {
        return CueError{
            line > 0 ? base::formatText("%s line %d: %s", sheetName.c_str(), line, problem.c_str())
                     : sheetName + ": " + problem};
    };
    if (text.size() > kMaxCueSheetBytes)
        return fail(0,
                    base::formatText("longer than %zu bytes, not a CUE sheet", kMaxCueSheetBytes));
    // Also turns away UTF-16 sheets, whose plain letters carry NUL bytes.
    if (text.find('\0') != std::string_view::npos) return fail(0, "not a text file");
    // A byte order mark left in place would stick to the first keyword, and the line would be
    // passed over as an unknown command.
    if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
    // Decided once for the whole sheet: a single invalid byte makes all its names Windows-1252.
    const bool utf8 = base::isValidUtf8(text);
    auto name = [utf8](std::string_view raw) {
        return base::cleanOutsideText(utf8 ? std::string(raw) : base::utf8FromCp1252(raw));
    };

    CueSheet sheet;
    int line = 0;
    // True at first because there is no earlier track to complain about; the check at TRACK would
    // otherwise call back() on an empty vector.
    bool sawIndex01 = true;
    int lastIndex = -1;
    // -1 means no INDEX 00 yet, which lets any INDEX 01 time pass the comparison.
    std::int64_t trackPregap = -1;
    size_t at = 0;
    while (at < text.size()) {
        ++line;
        size_t end = text.find('\n', at);
        // The last line may lack its newline; at then becomes size + 1 and ends the loop.
        if (end == std::string_view::npos) end = text.size();
        std::string_view rest = text.substr(at, end - at);
        at = end + 1;
        if (rest.size() > kMaxCueLineBytes)
            return fail(line, base::formatText("line longer than %zu bytes", kMaxCueLineBytes));
        std::string_view keyword = takeWord(rest);
        if (keyword.empty() || isCaseless(keyword, "REM")) continue;

        if (isCaseless(keyword, "FILE")) {
            if (!sheet.audioFile.empty())
                return fail(line, "a second FILE; only sheets of one audio file are read");
            std::optional<std::string_view> file = takeString(rest);
            if (!file) return fail(line, "FILE name without its closing quote");
            if (!isPlainFileName(*file))
                return fail(
                    line, "FILE '" + std::string(*file) + "' is not a file in the sheet's folder");
            if (file->size() > base::kMaxOutsideNameBytes)
                return fail(line, "FILE name longer than 255 bytes");
            // Only the two raw types are refused. Others, such as WAVE or MP3, or no type at all,
            // pass.
            std::string_view type = takeWord(rest);
            if (isCaseless(type, "BINARY") || isCaseless(type, "MOTOROLA"))
                return fail(line,
                            "FILE of raw CD data (" + std::string(type) + "), not an audio file");
            // Converted but not cleaned like the titles, since it has to match the name on disk.
            sheet.audioFile = utf8 ? std::string(*file) : base::utf8FromCp1252(*file);
            sheet.audioFileLine = line;
        } else if (isCaseless(keyword, "TRACK")) {
            if (sheet.audioFile.empty()) return fail(line, "TRACK before any FILE");
            // A track is known to be incomplete only when the next one begins, so the message
            // names the line of the earlier TRACK.
            if (!sawIndex01)
                return fail(sheet.tracks.back().line, base::formatText("track %d has no INDEX 01",
                                                                       sheet.tracks.back().number));
            if (sheet.tracks.size() >= static_cast<size_t>(kMaxCueTracks))
                return fail(line, base::formatText("more than %d tracks", kMaxCueTracks));
            std::optional<int> number = parseNumber(takeWord(rest), kMaxCueTracks);
            if (!number || *number == 0) return fail(line, "track number not 1 to 99");
            // Numbers must rise but may leave gaps or start above 1.
            if (!sheet.tracks.empty() && *number <= sheet.tracks.back().number)
                return fail(line, base::formatText("track %d after track %d", *number,
                                                   sheet.tracks.back().number));
            std::string_view type = takeWord(rest);
            if (!isCaseless(type, "AUDIO"))
                return fail(line, base::formatText("track %d is not an AUDIO track", *number));
            CueTrack track;
            track.number = *number;
            track.line = line;
            // A default that a PERFORMER line within the track replaces. The sheet's own performer
            // is settled by now, as later lines go to tracks.
            track.performer = sheet.performer;
            sheet.tracks.push_back(std::move(track));
            sawIndex01 = false;
            lastIndex = -1;
            trackPregap = -1;
        } else if (isCaseless(keyword, "INDEX")) {
            if (sheet.tracks.empty()) return fail(line, "INDEX before any TRACK");
            std::optional<int> index = parseNumber(takeWord(rest), 99);
            std::optional<std::int64_t> time = parseTime(takeWord(rest));
            if (!index) return fail(line, "index number not 0 to 99");
            if (!time) return fail(line, "time not MM:SS:FF (frames 0 to 74)");
            // Refuses repeats as well. lastIndex starts at -1, so a track may open with INDEX 00
            // or go straight to INDEX 01.
            if (*index <= lastIndex) return fail(line, "indexes out of order");
            lastIndex = *index;
            if (*index == 0) trackPregap = *time;
            // Indexes from 2 up are checked for form and order but do not move the track's start.
            if (*index != 1) continue;
            if (trackPregap > *time) return fail(line, "INDEX 01 before the track's INDEX 00");
            // The current track is already the last element, so the one before it is at size - 2.
            // An equal time is refused too, as the earlier track would have no length.
            if (sheet.tracks.size() > 1 &&
                *time <= sheet.tracks[sheet.tracks.size() - 2].startFrame)
                return fail(line, "times out of order: INDEX 01 not after the track before");
            sheet.tracks.back().startFrame = *time;
            sawIndex01 = true;
        } else if (isCaseless(keyword, "TITLE") || isCaseless(keyword, "PERFORMER")) {
            std::optional<std::string_view> value = takeString(rest);
            if (!value) return fail(line, std::string(keyword) + " without its closing quote");
            const bool title = isCaseless(keyword, "TITLE");
            std::string& field = sheet.tracks.empty() ? (title ? sheet.title : sheet.performer)
                                                      : (title ? sheet.tracks.back().title
                                                               : sheet.tracks.back().performer);
            field = name(*value);
        }
        // CATALOG, ISRC, FLAGS, PREGAP, POSTGAP, SONGWRITER, ... do not change what is played.
    }
    if (sheet.audioFile.empty()) return fail(0, "no FILE line");
    if (sheet.tracks.empty()) return fail(0, "no TRACK");
    // The final track has no TRACK after it to trigger the check in the loop.
    if (!sawIndex01)
        return fail(sheet.tracks.back().line,
                    base::formatText("track %d has no INDEX 01", sheet.tracks.back().number));
    return sheet;
}

std::optional<CueError> checkCueLength(const CueSheet& sheet, const std::string& sheetName,
                                       std::int64_t fileFrames) {
    for (const CueTrack& track : sheet.tracks) {
        // The start counts from 0, so in a file of 15000 frames the last usable start is 14999.
        if (track.startFrame >= fileFrames)
            return CueError{base::formatText("%s line %d: track %d starts at or past the end of %s",
                                             sheetName.c_str(), track.line, track.number,
                                             sheet.audioFile.c_str())};
    }
    return std::nullopt;
}

// The path doubles as the sheet's name in messages. audioPath is left alone on failure.
std::variant<CueSheet, CueError> readCueSheet(const std::string& path, std::string& audioPath) {
    base::File file = base::File::openForReading(path);
    if (!file) return CueError{file.error()};
    // One byte over the limit, so that parseCueSheet can tell a sheet that is too long from one
    // that just fits.
    std::string text(kMaxCueSheetBytes + 1, '\0');
    std::optional<size_t> got = file.read(text.data(), text.size());
    if (!got) return CueError{file.error()};
    text.resize(*got);
    std::variant<CueSheet, CueError> parsed = parseCueSheet(text, path);
    if (auto* sheet = std::get_if<CueSheet>(&parsed)) {
        // For a bare "album.cue" the parent path is empty, and the audio is looked up in the
        // working directory.
        std::filesystem::path audio = std::filesystem::path(path).parent_path() / sheet->audioFile;
        struct stat info {};
        auto fail = [&](const char* problem) {
            return CueError{base::formatText("%s line %d: FILE '%s' %s", path.c_str(),
                                             sheet->audioFileLine, sheet->audioFile.c_str(),
                                             problem)};
        };
        // lstat, not stat: stat follows links, and the link check below could not succeed.
        if (lstat(audio.c_str(), &info) != 0) return fail("does not exist");
        if (S_ISLNK(info.st_mode)) return fail("is a link; only a file itself is read");
        if (!S_ISREG(info.st_mode)) return fail("is not a regular file");
        audioPath = audio.string();
    }
    return parsed;
}

}  // namespace tavrel::project
