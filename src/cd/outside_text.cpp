// SPDX-License-Identifier: GPL-3.0-or-later
#include "cd/outside_text.h"

#include "base/text.h"

namespace tavrel::cd {

std::string trackFileStem(std::string_view title, int trackNumber) {
    // Room for ".wav" and a " (99)" that tells apart tracks of the same name, within 255.
    constexpr size_t kMaxStemBytes = 200;
    std::string stem = base::sanitizeFileNamePart(cleanOutsideText(title, kMaxStemBytes));
    // A name starting with "." would be a hidden file.
    stem.erase(0, stem.find_first_not_of('.'));
    if (stem.find_first_not_of(" .") == std::string::npos)
        stem = base::formatText("AudioTrack %02d", trackNumber);
    return stem;
}

}  // namespace tavrel::cd
