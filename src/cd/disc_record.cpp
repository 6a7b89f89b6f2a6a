// SPDX-License-Identifier: GPL-3.0-or-later
#include "cd/disc_record.h"

#include <ctime>

#include "base/text.h"
#include "cd/outside_text.h"

namespace tavrel::cd {

// Computes the CDDB disc id and length from the table of contents, and fills in or changes the
// texts of a disc. ComputeDiscId needs the entries with the lead-out last, and the two id texts
// only format the discId it stored, so it must run before them. The default titles depend on the
// entries too, which tell data tracks from audio tracks.
std::string DiscRecord::cdPlayerKey() const { return base::formatText("%X", discId); }

std::string DiscRecord::discIdText() const { return base::formatText("%08x", discId); }

std::string playTimeText(int sectors) {
    // A minute has 4500 sectors, so 4726 gives "1:03.01"; a negative length counts as 0.
    const unsigned length = sectors > 0 ? static_cast<unsigned>(sectors) : 0;
    return base::formatText("%u:%02u.%02u", length / 4500, length % 4500 / 75, length % 75);
}

void ComputeDiscId(DiscRecord& disc) {
    const int n = disc.trackCount();
    if (n == 0) {
        disc.discId = 0;
        disc.discLength = 0;
        return;
    }
    auto seconds = [](int start) { return (start + kPregapSectors) / kSectorsPerSecond; };
    unsigned digitSum = 0;
    for (int k = 0; k < n; ++k)
        for (int s = seconds(disc.entries[static_cast<size_t>(k)].start); s > 0; s /= 10)
            digitSum += static_cast<unsigned>(s % 10);
    disc.discLength = seconds(disc.leadOut().start);
    // Both ends are rounded down to seconds before the subtraction, which can differ by one from
    // rounding the difference. One track at sector 0 with the lead-out at 15000: digit sum 2, 202
    // - 2 = 200 seconds (0xC8), id 0200c801.
    const unsigned length = static_cast<unsigned>(disc.discLength - seconds(disc.entries[0].start));
    disc.discId = (digitSum % 255) << 24 | (length & 0xFFFF) << 8 | static_cast<unsigned>(n);
}

std::string defaultTrackTitle(const DiscRecord& disc, int k) {
    const bool data = disc.entries[static_cast<size_t>(k)].isData();
    return base::formatText(data ? "DataTrack %02d" : "AudioTrack %02d", k + 1);
}

std::string defaultYearText() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    return base::formatText("%d", local.tm_year + 1900);
}

void ResetDiscTexts(DiscRecord& disc) {
    disc.artist = "no artist";
    disc.title = "no title";
    disc.extendedData.clear();
    disc.genreCode = 17;
    disc.categoryIndex = -1;
    disc.year = defaultYearText();
    disc.revision = 1;
    disc.submittedVia = "Tavrel(CDDB) 1.0";
    for (int k = 0; k < disc.trackCount(); ++k) {
        TrackEntry& track = disc.entries[static_cast<size_t>(k)];
        track.title = defaultTrackTitle(disc, k);
        track.extendedData.clear();
    }
}

bool RenameTrack(DiscRecord& disc, int k, std::string_view text) {
    if (k < 0 || k >= disc.trackCount()) return false;
    const std::string clean = cleanOutsideText(text);
    if (clean.find_first_not_of(" \t") == std::string::npos) return false;
    std::string& title = disc.entries[static_cast<size_t>(k)].title;
    if (clean == title) return false;
    title = clean;
    return true;
}

}  // namespace tavrel::cd
