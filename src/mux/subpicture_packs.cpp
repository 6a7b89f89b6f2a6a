// SPDX-License-Identifier: GPL-3.0-or-later
#include "mux/subpicture_packs.h"

#include <algorithm>
#include <cstring>
#include <optional>

#include "base/disc_layout.h"
#include "base/file.h"
#include "base/log.h"

namespace tavrel::mux {
namespace {

// Cuts sub-picture units into sectors that are complete except for the pack header. The loader
// reads a bounded part of a file, has it parsed into units, packs each one and appends its packs
// while the total stays within the limit. Trouble with the file ends in a warning and fewer packs,
// not in an error for the caller.
constexpr size_t kPesFixedSize = 9;       // start code, stream id, length, two flag bytes, length
constexpr size_t kFirstOptionalSize = 8;  // PTS (5) and the PES extension with P-STD buffer (3)
// Room left over smaller than this goes into the PES header as stuffing: a padding packet that
// small would carry next to nothing.
constexpr size_t kPaddingMinimum = 8;
// Units that fit kMaxSubpicturePacks take fewer bytes than their packs: a longer file could
// not be packed whole anyway.
constexpr size_t kMaxFileBytes = kMaxSubpicturePacks * base::kSectorBytes;

}  // namespace

std::vector<Pack> packSubpictureUnit(const mpeg::SubpictureUnit& unit) {
    std::vector<Pack> packs;
    size_t done = 0;
    while (done < unit.bytes.size()) {
        const bool first = done == 0;
        const size_t optional = first ? kFirstOptionalSize : 0;
        // The last byte taken off is the substream id. The first pack has room for 2048 - 14 - 9 -
        // 8 - 1 = 2016 bytes, later ones for 2024.
        const size_t room = base::kSectorBytes - kPackHeaderSize - kPesFixedSize - optional - 1;
        const size_t payload = std::min(room, unit.bytes.size() - done);
        const size_t spare = room - payload;
        PesHeader header;
        header.streamId = kPrivateStream1;
        header.hasPts = first;
        header.pts = unit.pts;
        header.hasBufferSize = first;
        header.bufferSize = kPrivate1BufferSize;
        header.extensionReservedClear = true;
        // A spare of 5 becomes 5 stuffing bytes and fills the sector; a spare of 8 or more is left
        // for a padding packet, which needs 6 bytes for its header alone.
        header.stuffing = spare < kPaddingMinimum ? spare : 0;
        // Counts what follows the length field: 3 header bytes, optional fields, stuffing,
        // substream id and payload. A full first pack gives 3 + 8 + 0 + 1 + 2016 = 2028.
        header.packetLength = static_cast<uint16_t>(3 + optional + header.stuffing + 1 + payload);

        // The new array starts zeroed, so the 14 bytes skipped below stay zero.
        Pack& pack = packs.emplace_back();
        uint8_t* p = pack.data() + kPackHeaderSize;
        p += writePesHeader(p, header);
        *p++ = unit.substream;
        std::memcpy(p, unit.bytes.data() + done, payload);
        p += payload;
        done += payload;
        const size_t used = static_cast<size_t>(p - pack.data());
        if (used < base::kSectorBytes) writePaddingPacket(p, base::kSectorBytes - used);
    }
    return packs;
}

std::vector<Pack> loadSubpicturePacks(const std::string& path) {
    std::vector<Pack> packs;
    base::File file = base::File::openForReading(path);
    if (!file) {
        base::logMessage(base::LogLevel::Warning, "WARN: fail to open file %s\n", path.c_str());
        return packs;
    }
    std::vector<uint8_t> bytes(kMaxFileBytes + 1);
    const std::optional<size_t> read = file.read(bytes.data(), bytes.size());
    if (!read) {
        base::logMessage(base::LogLevel::Warning, "WARN: %s: %s\n", path.c_str(),
                         file.error().c_str());
        return packs;
    }
    bytes.resize(std::min(*read, kMaxFileBytes));
    std::string problem;
    const std::vector<mpeg::SubpictureUnit> units = mpeg::parseSubpictureRecords(bytes, problem);
    if (!problem.empty())
        base::logMessage(base::LogLevel::Warning, "WARN: %s: %s; the rest is left out\n",
                         path.c_str(), problem.c_str());
    for (const mpeg::SubpictureUnit& unit : units) {
        const std::vector<Pack> unitPacks = packSubpictureUnit(unit);
        // Tested before appending, so a unit goes in whole or not at all: 40 packs held and 33
        // more make 73, over 64. Later units are not tried, even if they would fit.
        if (packs.size() + unitPacks.size() > kMaxSubpicturePacks) {
            base::logMessage(base::LogLevel::Warning,
                             "WARN: %s: more than %zu packs; the rest are left out\n", path.c_str(),
                             kMaxSubpicturePacks);
            break;
        }
        packs.insert(packs.end(), unitPacks.begin(), unitPacks.end());
    }
    return packs;
}

}  // namespace tavrel::mux
