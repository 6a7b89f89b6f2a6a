// SPDX-License-Identifier: GPL-3.0-or-later
#include "mux/subpicture_packs.h"

#include "base/byte_order.h"
#include "base/file.h"
#include "base/log.h"

namespace tavrel::mux {

bool isSubpicturePack(const Pack& b) {
    if (b[0] != 0 || b[1] != 0 || b[2] != 1 || b[3] != 0xBA || (b[4] & 0xC0) != 0x40 ||
        (b[13] & 7) != 0)
        return false;
    size_t at = kPackHeaderSize;
    bool first = true;
    while (at < base::kSectorBytes) {
        if (at + 6 > base::kSectorBytes || b[at] != 0 || b[at + 1] != 0 || b[at + 2] != 1)
            return false;
        const uint8_t id = b[at + 3];
        if (first ? id != kPrivateStream1 : id != kPaddingStream) return false;
        at += 6 + base::readBe16(b.data() + at + 4);
        first = false;
    }
    return at == base::kSectorBytes;
}

std::vector<Pack> loadSubpicturePacks(const std::string& path) {
    std::vector<Pack> packs;
    base::File file = base::File::openForReading(path);
    if (!file) {
        base::logMessage(base::LogLevel::Warning, "WARN: fail to open file %s\n", path.c_str());
        return packs;
    }
    Pack block;
    size_t index = 0;
    while (file.read(block.data(), block.size()) == block.size()) {
        // Counting blocks read, not packs kept, bounds the reading (and the warnings) of a large
        // file that is no sub-picture file at all.
        if (index == kMaxSubpicturePacks) {
            base::logMessage(base::LogLevel::Warning,
                             "WARN: %s: more than %zu blocks; the rest are left out\n",
                             path.c_str(), kMaxSubpicturePacks);
            break;
        }
        if (isSubpicturePack(block))
            packs.push_back(block);
        else
            base::logMessage(base::LogLevel::Warning,
                             "WARN: %s: block %zu is not a sub-picture pack; left out\n",
                             path.c_str(), index);
        ++index;
    }
    return packs;
}

}  // namespace tavrel::mux
