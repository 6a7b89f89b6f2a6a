// SPDX-License-Identifier: GPL-3.0-or-later
// xmcd entries from a CDDB server or the local database: whatever the bytes, parsing must
// neither crash nor keep a control character, and the track titles it keeps must come back the
// same after writing the entry and parsing it again.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "cd/disc_record.h"
#include "cd/xmcd_entry.h"

namespace {

tavrel::cd::DiscRecord fullDisc() {
    tavrel::cd::DiscRecord disc;
    for (int k = 0; k <= tavrel::cd::kMaxTracks; ++k) {
        tavrel::cd::TrackEntry entry;
        entry.number =
            k < tavrel::cd::kMaxTracks ? static_cast<uint8_t>(k + 1) : tavrel::cd::kLeadOutNumber;
        entry.start = k * 300;
        disc.entries.push_back(entry);
    }
    tavrel::cd::ComputeDiscId(disc);
    tavrel::cd::ResetDiscTexts(disc);
    return disc;
}

bool hasControl(const std::string& text) {
    for (char c : text)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) return true;
    return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    tavrel::cd::DiscRecord disc = fullDisc();
    tavrel::cd::ParseEntry(std::string_view(reinterpret_cast<const char*>(data), size), disc);
    if (hasControl(disc.artist) || hasControl(disc.title) || hasControl(disc.extendedData))
        std::abort();
    tavrel::cd::DiscRecord again = fullDisc();
    tavrel::cd::ParseEntry(tavrel::cd::WriteEntry(disc), again);
    for (int k = 0; k < disc.trackCount(); ++k) {
        const std::string& title = disc.entries[static_cast<size_t>(k)].title;
        if (hasControl(title) || again.entries[static_cast<size_t>(k)].title != title) std::abort();
    }
    return 0;
}
