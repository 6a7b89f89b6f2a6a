// SPDX-License-Identifier: GPL-3.0-or-later
#include "cd/xmcd_entry.h"

#include <cctype>
#include <vector>

#include "base/text.h"
#include "cd/outside_text.h"

namespace tavrel::cd {

namespace {

bool startsWith(std::string_view text, std::string_view prefix) {
    return text.substr(0, prefix.size()) == prefix;
}

std::string_view trimmed(std::string_view text) {
    const size_t first = text.find_first_not_of(" \t\r\n");
    if (first == std::string_view::npos) return {};
    const size_t last = text.find_last_not_of(" \t\r\n");
    return text.substr(first, last - first + 1);
}

// The track index of "TTITLE12=..." or "EXTT3=..." and the value after "="; -1 when the key
// has no number.
int keyIndex(std::string_view line, size_t prefixLength, std::string_view& value) {
    const size_t equals = line.find('=');
    if (equals == std::string_view::npos || equals == prefixLength || equals > prefixLength + 2)
        return -1;
    int index = 0;
    for (size_t i = prefixLength; i < equals; ++i) {
        if (!std::isdigit(static_cast<unsigned char>(line[i]))) return -1;
        index = index * 10 + (line[i] - '0');
    }
    value = line.substr(equals + 1);
    return index;
}

// Takes the year and genre suffix that WriteEntry appends ("\nYEAR: 1999  ID3G:  17") out of
// the extended data, with the escaped line break before it, so they do not pile up.
void takeSuffix(std::string& extended, DiscRecord& disc) {
    auto cutAt = [&](size_t at) {
        extended.erase(at);
        while (base::endsWith(extended, "\\n")) extended.erase(extended.size() - 2);
    };
    if (size_t at = extended.find("ID3G:"); at != std::string::npos) {
        disc.genreCode = base::parseLeadingInt(std::string_view(extended).substr(at + 5, 4));
        cutAt(at);
    }
    if (size_t at = extended.find("ID3Y:"); at != std::string::npos) {
        disc.year =
            cleanOutsideText(trimmed(std::string_view(extended).substr(at + 5, 4)), kMaxYearBytes);
        cutAt(at);
    } else if (size_t at = extended.find("YEAR:"); at != std::string::npos) {
        if (extended.size() > at + 6)
            disc.year = cleanOutsideText(trimmed(extended.substr(at + 6, 4)), kMaxYearBytes);
        cutAt(at);
    }
}

// "Artist / Title": xmcd's separator is " / " (so "AC/DC / Powerage" keeps its artist); a bare
// "/" also splits. Without one, artist and title stay.
void splitDiscTitle(std::string_view text, DiscRecord& disc) {
    size_t at = text.find(" / ");
    size_t skip = 3;
    if (at == std::string_view::npos) {
        at = text.find('/', 1);
        skip = 1;
    }
    if (at == std::string_view::npos || at == 0) return;
    disc.artist = cleanOutsideText(trimmed(text.substr(0, at)));
    disc.title = cleanOutsideText(trimmed(text.substr(at + skip)));
}

}  // namespace

namespace {

// The values of one per-track key (TTITLE or EXTT): consecutive lines with the same index are
// one value split over lines, a new run of an index starts it afresh.
class TrackValues {
public:
    explicit TrackValues(int tracks)
        : m_values(static_cast<size_t>(tracks)), m_seen(m_values.size()) {}

    void add(int index, std::string_view value) {
        if (index < 0 || index >= static_cast<int>(m_values.size())) return;
        std::string& text = m_values[static_cast<size_t>(index)];
        if (index != m_previous) text.clear();
        if (text.size() < kMaxEntryBytes) text += value;
        m_seen[static_cast<size_t>(index)] = true;
        m_previous = index;
    }
    // Gives every value that was seen to its track's field.
    template <typename Field>
    void applyTo(DiscRecord& disc, Field field, size_t maxBytes) const {
        for (size_t k = 0; k < m_values.size(); ++k)
            if (m_seen[k]) disc.entries[k].*field = cleanOutsideText(m_values[k], maxBytes);
    }

private:
    std::vector<std::string> m_values;
    std::vector<bool> m_seen;
    int m_previous = -1;
};

}  // namespace

void ParseEntry(std::string_view text, DiscRecord& disc) {
    text = text.substr(0, kMaxEntryBytes);
    std::string discTitle, extended;
    TrackValues titles(disc.trackCount()), trackTexts(disc.trackCount());
    size_t lineStart = 0;
    // A last line without its line feed is cut off and ignored.
    for (size_t end; (end = text.find('\n', lineStart)) != std::string_view::npos;
         lineStart = end + 1) {
        std::string line(text.substr(lineStart, end - lineStart));
        std::erase(line, '\r');
        if (line.size() > kMaxLineBytes) line.resize(kMaxLineBytes);
        std::string_view view = line, value;
        if (startsWith(view, "DTITLE=")) {
            if (discTitle.size() < kMaxEntryBytes) discTitle += view.substr(7);
        } else if (startsWith(view, "EXTD=")) {
            if (extended.size() < kMaxEntryBytes) extended += view.substr(5);
        } else if (startsWith(view, "DYEAR=")) {
            if (std::string_view year = trimmed(view.substr(6)); !year.empty())
                disc.year = cleanOutsideText(year, kMaxYearBytes);
        } else if (startsWith(view, "TTITLE")) {
            const int index = keyIndex(view, 6, value);
            titles.add(index, value);
        } else if (startsWith(view, "EXTT")) {
            const int index = keyIndex(view, 4, value);
            trackTexts.add(index, value);
        } else if (startsWith(view, "# Revision:")) {
            disc.revision = base::parseLeadingInt(view.substr(11));
        } else if (startsWith(view, "# Submitted via:")) {
            disc.submittedVia = cleanOutsideText(trimmed(view.substr(16)));
        }
    }
    titles.applyTo(disc, &TrackEntry::title, kMaxNameBytes);
    trackTexts.applyTo(disc, &TrackEntry::extendedData, kMaxExtendedBytes);
    takeSuffix(extended, disc);
    disc.extendedData = cleanOutsideText(trimmed(extended), kMaxExtendedBytes);
    splitDiscTitle(discTitle, disc);
}

namespace {

// "KEY=value\n", the value in pieces of at most 75 - (length of key) bytes, each on a line of
// its own with the same key; a UTF-8 character is never split.
void appendKey(std::string& out, const std::string& key, std::string_view value) {
    const size_t width = 75 - key.size();
    do {
        size_t piece = std::min(width, value.size());
        while (piece > 0 && piece < value.size() &&
               (static_cast<unsigned char>(value[piece]) & 0xC0) == 0x80)
            --piece;
        if (piece == 0) piece = std::min(width, value.size());
        out += key + "=" + std::string(value.substr(0, piece)) + "\n";
        value.remove_prefix(piece);
    } while (!value.empty());
}

}  // namespace

std::string WriteEntry(const DiscRecord& disc) {
    const std::string id = disc.discIdText();
    std::string out = "#FILENAME=" + id + "\n";
    out += "# xmcd CD database file\n";
    out += "# Written by Tavrel from a CDDB server's answer\n";
    out += "#\n# Track frame offsets:\n";
    for (int k = 0; k < disc.trackCount(); ++k)
        out += base::formatText("#\t%d\n",
                                disc.entries[static_cast<size_t>(k)].start + kPregapSectors);
    out += base::formatText("#\n# Disc length: %d seconds\n#\n", disc.discLength);
    out += base::formatText("# Revision: %d\n", disc.revision);
    out += "# Submitted via: " + disc.submittedVia + "\n#\n";
    appendKey(out, "DISCID", id);
    appendKey(out, "DTITLE", disc.artist + " / " + disc.title);
    for (int k = 0; k < disc.trackCount(); ++k)
        appendKey(out, base::formatText("TTITLE%d", k), disc.entries[static_cast<size_t>(k)].title);
    appendKey(out, "EXTD",
              disc.extendedData +
                  base::formatText("\\nYEAR: %4s  ID3G:%4d", disc.year.c_str(), disc.genreCode));
    for (int k = 0; k < disc.trackCount(); ++k)
        appendKey(out, base::formatText("EXTT%d", k),
                  disc.entries[static_cast<size_t>(k)].extendedData);
    out += "PLAYORDER=\n";
    return out;
}

}  // namespace tavrel::cd
