// SPDX-License-Identifier: GPL-3.0-or-later
#include "author/sector_pes.h"

#include <algorithm>

#include "author/byte_writer.h"

namespace tavrel::author {

// Turns the length and flag fields of one PES header into sector offsets; on false, pes may be
// partly written and is not to be used.
bool parseSectorPes(const std::uint8_t* sector, int pos, SectorPes& pes) {
    if (pos + 9 > base::kSectorBytes || sector[pos] || sector[pos + 1] || sector[pos + 2] != 1)
        return false;
    pes.streamId = sector[pos + 3];
    pes.end = std::min(pos + 6 + static_cast<int>(readBe16(sector + pos + 4)), base::kSectorBytes);
    if ((sector[pos + 6] & 0xC0) != 0x80) return false;  // DVD streams use MPEG-2 PES headers
    const int flags = sector[pos + 7] >> 6;
    const int headerLength = sector[pos + 8];
    pes.payload = pos + 9 + headerLength;
    if (pes.payload > pes.end) return false;
    pes.ptsOffset = pes.dtsOffset = 0;
    if ((flags & 2) && headerLength >= 5) pes.ptsOffset = pos + 9;
    // The decode stamp follows the five-byte PTS: a packet at 14 has them at 23 and 28.
    if (flags == 3 && headerLength >= 10) pes.dtsOffset = pos + 14;
    return true;
}

}  // namespace tavrel::author
