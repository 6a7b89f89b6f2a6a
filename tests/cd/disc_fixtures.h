// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Disc records for the CD tests, built from track starts without any image.
#include <vector>

#include "cd/disc_record.h"

namespace tavrel::cd {

// Tracks at the given starts, the last start being the lead-out's.
inline DiscRecord discWithStarts(const std::vector<int>& starts) {
    DiscRecord disc;
    for (size_t i = 0; i < starts.size(); ++i) {
        TrackEntry entry;
        entry.number = i + 1 < starts.size() ? static_cast<uint8_t>(i + 1) : kLeadOutNumber;
        entry.start = starts[i];
        disc.entries.push_back(entry);
    }
    return disc;
}

// Tracks at 0, 18000 and 36000, lead-out 54000 (id 1802d003, 722 seconds), default texts.
inline DiscRecord threeTrackDisc() {
    DiscRecord disc = discWithStarts({0, 18000, 36000, 54000});
    ComputeDiscId(disc);
    ResetDiscTexts(disc);
    return disc;
}

}  // namespace tavrel::cd
