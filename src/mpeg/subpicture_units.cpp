// SPDX-License-Identifier: GPL-3.0-or-later
#include "mpeg/subpicture_units.h"

#include "base/byte_order.h"

namespace tavrel::mpeg {
namespace {

// Stores sub-picture units one after another in a byte stream and reads them back. A record is the
// magic, the substream number, a big-endian pts and the unit itself. It has no length field: the
// parser finds the next record from the size in the unit's first two bytes, so a unit must begin
// with its own full size.
constexpr std::uint8_t kMagic[3] = {'S', 'P', 'U'};
constexpr std::size_t kUnitHeaderSize = 4;  // its size and the offset of its control sequence

}  // namespace

void appendSubpictureRecord(std::vector<std::uint8_t>& out, const SubpictureUnit& unit) {
    std::uint8_t header[kSubpictureRecordHeaderSize] = {kMagic[0], kMagic[1], kMagic[2],
                                                        unit.substream};
    base::writeBe32(header + 4, unit.pts);
    out.insert(out.end(), header, header + sizeof header);
    out.insert(out.end(), unit.bytes.begin(), unit.bytes.end());
}

std::vector<SubpictureUnit> parseSubpictureRecords(std::span<const std::uint8_t> bytes,
                                                   std::string& problem) {
    std::vector<SubpictureUnit> units;
    // Stays empty when everything was read, empty input included; on a problem, the units before
    // it are still returned.
    problem.clear();
    std::size_t at = 0;
    while (at < bytes.size()) {
        const std::size_t left = bytes.size() - at;
        const std::uint8_t* record = bytes.data() + at;
        // Guarantees that each field read below is present and that the subtraction in the size
        // check cannot wrap.
        if (left < kSubpictureRecordHeaderSize + kUnitHeaderSize) {
            problem = "the last record is cut short";
            break;
        }
        if (record[0] != kMagic[0] || record[1] != kMagic[1] || record[2] != kMagic[2] ||
            record[3] < kFirstSubpictureSubstream || record[3] > kLastSubpictureSubstream) {
            // Counted from 1: after two good units, the message names record 3.
            problem = "record " + std::to_string(units.size() + 1) + " is no sub-picture unit";
            break;
        }
        const std::uint8_t* unit = record + kSubpictureRecordHeaderSize;
        const std::size_t size = base::readBe16(unit);
        // The lower bound keeps the unit's own header inside it; the upper one keeps the unit
        // within the input.
        if (size < kUnitHeaderSize || size > left - kSubpictureRecordHeaderSize) {
            problem =
                "the unit of record " + std::to_string(units.size() + 1) + " has a wrong size";
            break;
        }
        units.push_back({record[3], base::readBe32(record + 4), {unit, unit + size}});
        at += kSubpictureRecordHeaderSize + size;
    }
    return units;
}

}  // namespace tavrel::mpeg
