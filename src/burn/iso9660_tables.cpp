// SPDX-License-Identifier: GPL-3.0-or-later
#include "burn/iso9660_tables.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "burn/disc_fields.h"

namespace tavrel::burn {
namespace {

using L = ImageLayout;

// Writes the ISO 9660 tables straight into the image buffer, at the fixed sectors of ImageLayout
// and with the extents the layout has already chosen. writeIsoTables goes through the volume
// descriptor, its terminator, the two path tables and the three directories, using putRecord for
// every directory record. Bytes that are not set explicitly keep the buffer's value, so the buffer
// must arrive zeroed and reach at least to the layout's dataStart.
constexpr std::uint8_t kDirectoryFlag = 0x02;

// ECMA-119 8.4.26.1: "YYYYMMDDHHMMSScc" and the offset from UTC in 15-minute steps.
void putLongDate(std::uint8_t* p, const std::tm* t) {
    // Without a time the field stays sixteen "0" characters and a zero offset, the standard's form
    // for a date not specified.
    char digits[64] = "0000000000000000";
    if (t)
        std::snprintf(digits, sizeof digits, "%04d%02d%02d%02d%02d%02d00", t->tm_year + 1900,
                      t->tm_mon + 1, t->tm_mday, t->tm_hour, t->tm_min, t->tm_sec);
    std::memcpy(p, digits, 16);
    p[16] = 0;
}

// ECMA-119 9.1; returns its length.
std::uint32_t putRecord(std::uint8_t* p, std::uint32_t extent, std::uint32_t bytes,
                        const std::tm& t, std::uint8_t flags, std::string_view id) {
    // The length includes the pad byte after an even identifier; that byte is not written here and
    // keeps the buffer's zero.
    const std::uint32_t length = isoRecordBytes(id.size());
    p[0] = static_cast<std::uint8_t>(length);
    putBoth32(p + 2, extent);
    putBoth32(p + 10, bytes);
    // The field counts years from 1900, just as tm_year does, while tm_mon counts from 0 and needs
    // the 1. Byte 24, the offset from UTC, stays zero, which fits the time from gmtime_r.
    p[18] = static_cast<std::uint8_t>(t.tm_year);
    p[19] = static_cast<std::uint8_t>(t.tm_mon + 1);
    p[20] = static_cast<std::uint8_t>(t.tm_mday);
    p[21] = static_cast<std::uint8_t>(t.tm_hour);
    p[22] = static_cast<std::uint8_t>(t.tm_min);
    p[23] = static_cast<std::uint8_t>(t.tm_sec);
    p[25] = flags;
    putBoth16(p + 28, 1);
    p[32] = static_cast<std::uint8_t>(id.size());
    putText(p + 33, id);
    return length;
}

// The explicit length is needed because a view made from "\0" alone would be empty. One-byte
// identifiers make these records 34 bytes long.
const std::string_view kSelf("\0", 1), kParent("\1", 1);

// ECMA-119 9.4: root, then its children in name order, each naming its parent's number.
void putPathTable(std::uint8_t* p, bool bigEndian) {
    auto put32 = bigEndian ? writeBe32 : writeLe32;
    auto put16 = bigEndian ? writeBe16 : writeLe16;
    // The root's identifier is a single zero byte, left as it is in the buffer. With its pad byte
    // the entry takes 8 + 1 + 1 = 10 bytes, and the root names itself, number 1, as its parent.
    p[0] = 1;
    put32(p + 2, L::kIsoRoot);
    put16(p + 6, 1);
    p += 10;
    // Each 8-character name makes an entry of 16 bytes without padding, so the table ends at 42
    // bytes, the isoPathTableBytes of the layout.
    for (auto [name, sector] : {std::pair{"AUDIO_TS", L::kIsoAudio}, {"VIDEO_TS", L::kIsoVideo}}) {
        p[0] = 8;
        put32(p + 2, sector);
        put16(p + 6, 1);
        putText(p + 8, name);
        p += 16;
    }
}

}  // namespace

// Each UTF-8 character outside ASCII gives one "_", from its first byte: "Été 1" becomes "_T__1".
std::string isoVolumeIdentifier(std::string_view label) {
    std::string id;
    for (char c : label) {
        const auto u = static_cast<unsigned char>(c);
        if ((u & 0xC0) == 0x80) continue;  // the rest of one UTF-8 character
        // The cast to unsigned char above keeps isalnum within its valid range, and the test
        // against 0x80 keeps the locale from letting other bytes through.
        id += std::isalnum(u) && u < 0x80 ? static_cast<char>(std::toupper(u)) : '_';
        if (id.size() == 32) break;
    }
    return id;
}

void writeIsoTables(const ImageLayout& layout, const VolumeIdentity& volume, std::uint8_t* image) {
    auto sector = [&](std::uint32_t n) {
        return image + static_cast<std::size_t>(n) * base::kSectorBytes;
    };
    std::tm t{};
    gmtime_r(&volume.created, &t);

    std::uint8_t* d = sector(L::kIsoPrimary);  // ECMA-119 8.4
    d[0] = 1;
    putText(d + 1, "CD001");
    d[6] = 1;
    putPadded(d + 8, "", 32);
    putPadded(d + 40, isoVolumeIdentifier(volume.label), 32);
    putBoth32(d + 80, layout.totalSectors);
    putBoth16(d + 120, 1);
    putBoth16(d + 124, 1);
    putBoth16(d + 128, base::kSectorBytes);
    putBoth32(d + 132, layout.isoPathTableBytes);
    writeLe32(d + 140, L::kIsoPathTableL);
    writeBe32(d + 148, L::kIsoPathTableM);
    // The root's record is exactly 34 bytes and fills 156 to 189; the next field starts at 190. It
    // must agree with the "." record in the root directory below.
    putRecord(d + 156, L::kIsoRoot, base::kSectorBytes, t, kDirectoryFlag, kSelf);
    putPadded(d + 190, "", 128);
    putPadded(d + 318, "", 128);
    putPadded(d + 446, "", 128);
    putPadded(d + 574, "TAVREL", 128);
    putPadded(d + 702, "", 37 * 3);
    putLongDate(d + 813, &t);
    putLongDate(d + 830, &t);
    // Expiration and effective dates are left unspecified. Each date takes 17 bytes, hence the
    // steps from 813 to 830, 847 and 864.
    putLongDate(d + 847, nullptr);
    putLongDate(d + 864, nullptr);
    d[881] = 1;

    d = sector(L::kIsoTerminator);  // ECMA-119 8.3
    d[0] = 255;
    putText(d + 1, "CD001");
    d[6] = 1;

    putPathTable(sector(L::kIsoPathTableL), false);
    putPathTable(sector(L::kIsoPathTableM), true);

    // A directory's length is given in whole sectors, including the unused tails. The same value
    // goes into the root's record for VIDEO_TS and into the directory's own "." record.
    const std::uint32_t videoBytes = layout.isoVideoSectors * base::kSectorBytes;
    d = sector(L::kIsoRoot);
    d += putRecord(d, L::kIsoRoot, base::kSectorBytes, t, kDirectoryFlag, kSelf);
    // The root has no parent, so its ".." points back to itself.
    d += putRecord(d, L::kIsoRoot, base::kSectorBytes, t, kDirectoryFlag, kParent);
    d += putRecord(d, L::kIsoAudio, base::kSectorBytes, t, kDirectoryFlag, "AUDIO_TS");
    putRecord(d, L::kIsoVideo, videoBytes, t, kDirectoryFlag, "VIDEO_TS");

    d = sector(L::kIsoAudio);
    d += putRecord(d, L::kIsoAudio, base::kSectorBytes, t, kDirectoryFlag, kSelf);
    putRecord(d, L::kIsoRoot, base::kSectorBytes, t, kDirectoryFlag, kParent);

    std::uint8_t* start = sector(L::kIsoVideo);
    std::uint32_t at = 0;
    auto add = [&](std::uint32_t extent, std::uint32_t bytes, std::uint8_t flags,
                   std::string_view id) {
        // The same packing rule as in isoDirectorySectors, which set the length recorded above;
        // change both together. At 2036 a 48-byte record would end at 2084, so it moves to 2048.
        if (at % base::kSectorBytes + isoRecordBytes(id.size()) > base::kSectorBytes)
            at =
                (at / base::kSectorBytes + 1) * base::kSectorBytes;  // records never cross a sector
        at += putRecord(start + at, extent, bytes, t, flags, id);
    };
    add(L::kIsoVideo, videoBytes, kDirectoryFlag, kSelf);
    add(L::kIsoRoot, base::kSectorBytes, kDirectoryFlag, kParent);
    // Records go in name order while the data stays in disc order: VIDEO_TS.BUP is listed before
    // VIDEO_TS.IFO although its extent lies further on.
    for (std::size_t i : isoDirectoryOrder(layout.files)) {
        const PlacedFile& f = layout.files[i];
        // One record covers the whole file, so the size must fit 32 bits, which the limit of
        // kMaxImageFileBytes on inputs ensures. An empty file gets extent 0 and length 0.
        add(f.sector, static_cast<std::uint32_t>(f.size), 0, f.name + ";1");
    }
}

}  // namespace tavrel::burn
