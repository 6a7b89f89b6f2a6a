// SPDX-License-Identifier: GPL-3.0-or-later
// MusicBrainz answers: whatever the bytes, reading them must neither crash nor keep more
// releases, tracks or bytes than the bounds allow, nor a control character in a name.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "cd/musicbrainz_release.h"
#include "cd/outside_text.h"

namespace {

bool unfit(const std::string& text) {
    if (text.size() > tavrel::cd::kMaxNameBytes) return true;
    for (char c : text)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) return true;
    return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view json(reinterpret_cast<const char*>(data), size);
    const tavrel::cd::ReleaseList list = tavrel::cd::parseReleases(json, "abc", 3);
    if (list.releases.size() > tavrel::cd::kMaxReleases) std::abort();
    for (const tavrel::cd::Release& release : list.releases) {
        if (unfit(release.artist) || unfit(release.title) || release.year.size() > 4 ||
            release.trackTitles.size() > static_cast<size_t>(tavrel::cd::kMaxTracks))
            std::abort();
        for (const std::string& title : release.trackTitles)
            if (unfit(title)) std::abort();
    }
    return 0;
}
