// SPDX-License-Identifier: GPL-3.0-or-later
#include "cd/local_cddb.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <vector>

#include "base/folders.h"
#include "base/text.h"
#include "cd/xmcd_entry.h"

namespace tavrel::cd {

namespace {

// Finds, reads and stores xmcd entries in a local tree with one folder per category, whose files
// each cover a range of values of the disc id's top byte. FindLocalEntry goes through the
// categories in table order, picks the range file of each and lets searchFile look for the disc;
// the first match wins. ReadLocalEntry parses the entry at the place found, and StoreLocalEntry
// cuts out an old entry and appends the new one. A place is a byte offset into the file, so it
// holds only until that file is rewritten.
struct Category {
    const char* name;
    int genreCode;
};

// The position in this table is the categoryIndex of a disc, so rows must keep their order.
// Several categories share genre code 17, so a code does not lead back to its category.
constexpr std::array<Category, kCategoryCount> kCategories = {{
    {"blues", 0},
    {"classical", 32},
    {"country", 2},
    {"data", 17},
    {"folk", 80},
    {"jazz", 8},
    {"misc", 17},
    {"newage", 10},
    {"reggae", 16},
    {"rock", 17},
    {"soundtrack", 24},
}};
// Stops the build if a moved row would make the constant name another category.
static_assert(std::string_view(kCategories[kRockCategoryIndex].name) == "rock");

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// The range "lo..hi" of a 6-character file name such as "00to1f"; nothing for other names.
std::optional<std::pair<int, int>> rangeOf(const std::string& name) {
    // The two middle characters are not checked, so "00to1f" and "00TO1F" both mean 0 to 31 (1 *
    // 16 + 15).
    if (name.size() != 6) return std::nullopt;
    const int digits[] = {hexValue(name[0]), hexValue(name[1]), hexValue(name[4]),
                          hexValue(name[5])};
    for (int digit : digits)
        if (digit < 0) return std::nullopt;
    return std::make_pair(digits[0] * 16 + digits[1], digits[2] * 16 + digits[3]);
}

// The first range file of a category folder (in name order) that covers byte b.
std::optional<std::string> rangeFileFor(const std::string& folder, int b) {
    std::vector<std::string> names;
    std::error_code ec;
    // With the error code, a folder that is missing or cannot be opened gives no names instead of
    // an exception.
    for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
        if (!entry.is_regular_file(ec)) continue;
        std::string name = entry.path().filename().string();
        if (auto range = rangeOf(name); range && range->first <= b && b <= range->second)
            names.push_back(std::move(name));
    }
    if (names.empty()) return std::nullopt;
    // Directories are listed in no fixed order; taking the smallest name gives the same file on
    // each call when ranges overlap.
    return folder + *std::min_element(names.begin(), names.end());
}

// The whole file when it is a regular file (not a link, which a rewrite would replace) within
// the size limit.
std::optional<std::string> readBounded(const std::string& path) {
    // O_NONBLOCK keeps the open from hanging on a named pipe. The type and size are then checked
    // on the open descriptor, so they belong to the very file that is read.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    std::optional<std::string> text;
    struct stat info {};
    if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) &&
        static_cast<uintmax_t>(info.st_size) <= LocalCddb::kMaxFileBytes) {
        text.emplace(static_cast<size_t>(info.st_size), '\0');
        size_t done = 0;
        while (done < text->size()) {
            const ssize_t got = ::read(fd, text->data() + done, text->size() - done);
            if (got < 0 && errno == EINTR) continue;
            if (got <= 0) break;
            done += static_cast<size_t>(got);
        }
        text->resize(done);
    }
    ::close(fd);
    return text;
}

// The first decimal number in a line, or -1.
long long firstNumber(std::string_view line) {
    const size_t at = line.find_first_of("0123456789");
    if (at == std::string_view::npos) return -1;
    long long value = 0;
    // The bound on value ends the loop long before a long long could overflow, however many digits
    // follow. "# Disc length: 202 seconds" gives 202.
    for (size_t i = at; i < line.size() && line[i] >= '0' && line[i] <= '9' && value < 1e12; ++i)
        value = value * 10 + (line[i] - '0');
    return value;
}

// Where the entry starting at position ends: the start of the next "#FILENAME" line, or the end.
size_t entryEnd(const std::string& text, size_t position) {
    // Begins after the first line feed, so the entry's own "#FILENAME" line is not taken for the
    // next one.
    size_t lineStart = text.find('\n', position);
    while (lineStart != std::string::npos) {
        ++lineStart;
        const size_t lineEnd = text.find('\n', lineStart);
        const std::string_view line(
            text.data() + lineStart,
            (lineEnd == std::string::npos ? text.size() : lineEnd) - lineStart);
        if (line.find("#FILENAME") != std::string_view::npos) return lineStart;
        lineStart = lineEnd;
    }
    return text.size();
}

}  // namespace

std::string_view categoryName(int index) {
    // An index out of range, such as the -1 of a disc without a category, gives an empty name.
    return index >= 0 && index < kCategoryCount ? kCategories[static_cast<size_t>(index)].name : "";
}

int categoryGenreCode(int index) {
    return index >= 0 && index < kCategoryCount ? kCategories[static_cast<size_t>(index)].genreCode
                                                : 17;
}

int categoryIndex(std::string_view name) {
    for (int i = 0; i < kCategoryCount; ++i)
        if (name == kCategories[static_cast<size_t>(i)].name) return i;
    return -1;
}

std::string defaultLocalCddbRoot() {
    const char* dataHome = std::getenv("XDG_DATA_HOME");
    // A relative XDG_DATA_HOME is ignored, as the XDG rules ask.
    const std::string base = dataHome && dataHome[0] == '/' ? base::withTrailingSlash(dataHome)
                                                            : base::homeFolder() + ".local/share/";
    return base + "tavrel/LocalCDDB/";
}

LocalCddb::LocalCddb(std::string root) : m_root(base::withTrailingSlash(std::move(root))) {}

// Reads the lines once. A "#FILENAME" line with the disc id opens a candidate, the track offsets
// must then agree in order, and the disc length line decides. The id alone is not enough, since
// different discs can share one. The result is the start of the "#FILENAME" line.
std::optional<size_t> LocalCddb::searchFile(const std::string& text, const DiscRecord& disc) const {
    const std::string id = disc.discIdText();
    const int n = disc.trackCount();
    std::optional<size_t> candidate;
    bool inOffsets = false, allMatched = false;
    int matched = 0;
    size_t lineStart = 0;
    while (lineStart < text.size()) {
        size_t lineEnd = text.find('\n', lineStart);
        if (lineEnd == std::string::npos) lineEnd = text.size();
        // Only the part looked at is cut; the next round still starts after the whole line.
        const std::string_view line =
            std::string_view(text).substr(lineStart, std::min(lineEnd - lineStart, kMaxLineBytes));
        const size_t here = lineStart;
        lineStart = lineEnd + 1;
        if (line.find("#FILENAME") != std::string_view::npos) {
            candidate.reset();
            if (line.find(id) != std::string_view::npos) candidate = here;
            inOffsets = allMatched = false;
            matched = 0;
            continue;
        }
        if (!candidate) continue;
        if (line.find("# Track frame offsets") != std::string_view::npos) {
            inOffsets = true;
            continue;
        }
        if (line.find("# Disc length:") != std::string_view::npos) {
            // The length has to agree to the second. Otherwise the candidate is dropped and the
            // search goes on with the entries after it.
            if (allMatched && firstNumber(line) == disc.discLength) return candidate;
            candidate.reset();
            continue;
        }
        if (inOffsets && matched < n) {
            // Offsets are absolute, or relative to the first track in some databases.
            const long long offset = firstNumber(line);
            const int absolute = disc.entries[static_cast<size_t>(matched)].start + kPregapSectors;
            // With the first track at sector 32 and the second at 15000, the file may say 182 and
            // 15150 (absolute) or 150 and 15118 (relative).
            const int relative = absolute - disc.entries[0].start;
            if (offset == absolute || offset == relative) {
                ++matched;
                allMatched = matched == n;
            } else {
                // One wrong offset rules the entry out, as inOffsets stays off until another
                // offsets heading. A line without a number reads as -1 and counts as wrong, so the
                // offsets must follow their heading without a gap.
                matched = 0;
                allMatched = false;
                inOffsets = false;
            }
        }
    }
    return std::nullopt;
}

std::optional<LocalEntryLocation> LocalCddb::FindLocalEntry(const DiscRecord& disc) const {
    if (disc.trackCount() == 0) return std::nullopt;
    // For the id 0200c801 this is 2, which a file named "00to1f" covers.
    const int b = static_cast<int>(disc.discId >> 24);
    for (int category = 0; category < kCategoryCount; ++category) {
        const std::string folder = m_root + std::string(categoryName(category)) + "/";
        std::optional<std::string> file = rangeFileFor(folder, b);
        // A category without a fitting or readable file is passed over, and the search goes on.
        if (!file) continue;
        std::optional<std::string> text = readBounded(*file);
        if (!text) continue;
        if (std::optional<size_t> position = searchFile(*text, disc))
            return LocalEntryLocation{*file, category, *position};
    }
    return std::nullopt;
}

bool LocalCddb::ReadLocalEntry(const LocalEntryLocation& location, DiscRecord& disc) const {
    std::optional<std::string> text = readBounded(location.file);
    // The file is read afresh and may have become shorter since the entry was found.
    if (!text || location.position >= text->size()) return false;
    const size_t end = entryEnd(*text, location.position);
    ParseEntry(std::string_view(*text).substr(location.position,
                                              std::min(end - location.position, kMaxEntryBytes)),
               disc);
    // Set after parsing, so the folder the entry was found in decides the category.
    disc.categoryIndex = location.category;
    return true;
}

bool LocalCddb::StoreLocalEntry(const DiscRecord& disc) const {
    if (disc.trackCount() == 0) return false;
    std::string file;
    std::string kept;
    // An entry already there is replaced in its own file, even when disc.categoryIndex names
    // another category.
    if (std::optional<LocalEntryLocation> old = FindLocalEntry(disc)) {
        std::optional<std::string> text = readBounded(old->file);
        if (!text) return false;
        file = old->file;
        const size_t end = entryEnd(*text, old->position);
        // The same entry again: the file stays as it is.
        if (std::string_view(*text).substr(old->position, end - old->position) == WriteEntry(disc))
            return true;
        // Takes the old entry out; the new one goes to the end of the file, so the order of
        // entries may change.
        kept = text->substr(0, old->position) + text->substr(end);
    } else {
        const int category = disc.categoryIndex < 0 ? kRockCategoryIndex : disc.categoryIndex;
        const std::string folder = m_root + std::string(categoryName(category)) + "/";
        const int b = static_cast<int>(disc.discId >> 24);
        if (std::optional<std::string> existing = rangeFileFor(folder, b)) {
            std::optional<std::string> text = readBounded(*existing);
            // A file that exists but cannot be read ends the storing, because writing would
            // replace its entries with the new one alone.
            if (!text) return false;
            file = *existing;
            kept = *text;
        } else {
            // The new file covers a single byte value: 0200c801 goes to "02TO02", a name rangeOf
            // accepts.
            const std::string byte = disc.discIdText().substr(0, 2);
            file = folder + byte + "TO" + byte;
        }
    }
    for (int category = 0; category < kCategoryCount; ++category)
        if (!base::createFolders(m_root + std::string(categoryName(category)) + "/")) return false;
    // Without this line feed the first line of the new entry would be joined to the last line of
    // the old text.
    if (!kept.empty() && kept.back() != '\n') kept += '\n';
    return base::writeFileAtomically(file, kept + WriteEntry(disc));
}

}  // namespace tavrel::cd
