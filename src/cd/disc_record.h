// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The audio CD as the tracks dialog and the CDDB client see it: the table of contents (track
// entries and the lead-out, positions in sectors of 1/75 s counted from the start of the program
// area) and the disc texts, with the CDDB disc id. Plain values; nothing here throws.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tavrel::cd {

inline constexpr int kSectorsPerSecond = 75;
// Positions in the CDDB formulas count the 2-second pregap before the program area.
inline constexpr int kPregapSectors = 150;
inline constexpr int kLeadOutNumber = 170;
inline constexpr int kMaxTracks = 99;
inline constexpr uint8_t kDataTrackFlag = 4;

struct TrackEntry {
    uint8_t flags = 0;
    uint8_t number = 0;  // kLeadOutNumber for the lead-out
    int start = 0;       // first sector
    std::string title;
    std::string extendedData;

    bool isData() const { return (flags & kDataTrackFlag) != 0; }
};

struct DiscRecord {
    // The tracks in disc order, then the lead-out; empty before a table of contents was read.
    std::vector<TrackEntry> entries;
    std::string artist;
    std::string title;
    std::string extendedData;
    int genreCode = 17;
    int categoryIndex = -1;
    std::string year;
    int revision = 1;
    std::string submittedVia;
    uint32_t discId = 0;
    int discLength = 0;  // seconds

    int trackCount() const { return entries.empty() ? 0 : static_cast<int>(entries.size()) - 1; }
    const TrackEntry& leadOut() const { return entries.back(); }
    // The last sector of track k (0-based): the next entry's start minus 1.
    int lastSector(int k) const { return entries[static_cast<size_t>(k) + 1].start - 1; }
    // Last minus start: one less than the number of sectors, as play times and songs count it.
    int trackLength(int k) const { return lastSector(k) - entries[static_cast<size_t>(k)].start; }
    // The key of the disc's section in Cdplayer.ini: the disc id as "%X".
    std::string cdPlayerKey() const;
    std::string discIdText() const;  // "%08x", as the databases write it
};

// "%u:%02u.%02u" of minutes, seconds and frames of a length in sectors.
std::string playTimeText(int sectors);

// The standard CDDB disc id of the table of contents; also sets the disc length.
void ComputeDiscId(DiscRecord& disc);

// "AudioTrack %02d" or "DataTrack %02d" of track k (0-based), the title it has by default.
std::string defaultTrackTitle(const DiscRecord& disc, int k);

// The year a disc has before any source was asked: the current one, "%d".
std::string defaultYearText();

// The texts before any source was asked: "no artist", "AudioTrack %02d" / "DataTrack %02d"...
void ResetDiscTexts(DiscRecord& disc);

// Track k (0-based) renamed as the user typed it, cleaned and cut as names from outside are; a
// text with nothing but blanks keeps the old title, since the song and its file need a name.
// False when the title stayed.
bool RenameTrack(DiscRecord& disc, int k, std::string_view text);

}  // namespace tavrel::cd
