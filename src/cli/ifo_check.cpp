// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/ifo_check.h"

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <span>
#include <vector>

#include "base/file_kind.h"
#include "base/text.h"

namespace tavrel::cli {
namespace {

// Loads a whole information file into memory and tests its sizes and addresses, returning the
// first fault as text. The order of the tests matters: the size is bounded before the buffer is
// allocated, and a full sector is known to be there before a header field is read. The identifier
// then picks one of two lists of table addresses, and each table present must start and end within
// the file.
constexpr uint32_t kSector = 2048;
// No information file of a disc comes near this; reading stops here.
constexpr uint64_t kMaxIfoBytes = 64u << 20;

// Reads four bytes, most significant first, whatever the host's byte order: 00 00 02 0C gives 524.
// The index is not checked, so the caller must know that at + 3 lies within b.
uint32_t be32(const std::vector<uint8_t>& b, size_t at) {
    return uint32_t(b[at]) << 24 | uint32_t(b[at + 1]) << 16 | uint32_t(b[at + 2]) << 8 | b[at + 3];
}

struct Table {
    const char* name;
    size_t pointer;        // where the table's start sector is kept in the header
    size_t lastByteField;  // where the table keeps its own last byte, from its start
};

// The tables libdvdread reads, as the manager and titleset headers address them.
const Table kManagerTables[] = {
    {"title search pointer table", 0xC4, 4}, {"menu PGCI unit table", 0xC8, 4},
    {"parental management table", 0xCC, 4},  {"titleset attribute table", 0xD0, 4},
    {"menu cell address table", 0xD8, 4},    {"menu VOBU address map", 0xDC, 0},
};
const Table kTitlesetTables[] = {
    {"part-of-title search table", 0xC8, 4}, {"title PGCI table", 0xCC, 4},
    {"menu PGCI unit table", 0xD0, 4},       {"time map table", 0xD4, 4},
    {"menu cell address table", 0xD8, 4},    {"menu VOBU address map", 0xDC, 0},
    {"title cell address table", 0xE0, 4},   {"title VOBU address map", 0xE4, 0},
};

}  // namespace

std::optional<std::string> ifoProblem(const std::string& path) {
    if (std::optional<std::string> reason = base::notRegularFileReason(path)) return *reason;
    std::error_code ec;
    const uint64_t size = std::filesystem::file_size(path, ec);
    if (ec) return ec.message();
    if (size > kMaxIfoBytes) return "larger than any information file";
    std::ifstream in(path, std::ios::binary);
    std::vector<uint8_t> bytes(size);
    in.read(reinterpret_cast<char*>(bytes.data()), std::streamsize(bytes.size()));
    if (uint64_t(in.gcount()) != size) return "cannot be read";
    if (size < kSector) return base::formatText("cut short: %llu bytes", (unsigned long long)size);

    const bool manager = std::memcmp(bytes.data(), "DVDVIDEO-VMG", 12) == 0;
    if (!manager && std::memcmp(bytes.data(), "DVDVIDEO-VTS", 12) != 0)
        return "not a DVD-Video information file (no DVDVIDEO-VMG or DVDVIDEO-VTS)";
    // The field counts sectors from 0, hence the + 1: a value of 4 claims 5 sectors, 10240 bytes.
    // Widening to 64 bits first keeps 0xFFFFFFFF + 1 from wrapping to 0.
    const uint64_t claimed = (uint64_t(be32(bytes, 0x1C)) + 1) * kSector;
    if (claimed > size)
        return base::formatText("cut short: %llu bytes, its header says %llu",
                                (unsigned long long)size, (unsigned long long)claimed);
    if (be32(bytes, 0x80) >= size) return "its header ends beyond the file";
    if (manager && be32(bytes, 0x84) >= size) return "its first-play PGC lies beyond the file";

    for (const Table& table : manager ? std::span<const Table>(kManagerTables)
                                      : std::span<const Table>(kTitlesetTables)) {
        const uint64_t sector = be32(bytes, table.pointer);
        // A zero pointer means the table is absent, which is no fault.
        if (sector == 0) continue;
        const uint64_t start = sector * kSector;
        // Eight bytes cover the last-byte field read next, whether it sits at offset 0 or 4.
        if (start + 8 > size)
            return base::formatText("its %s lies beyond the file (sector %llu)", table.name,
                                    (unsigned long long)sector);
        // The field is an offset from the table's start, so a table at 4096 with the value 2047
        // ends at 6144 and just fits a file of that size.
        const uint64_t end = start + uint64_t(be32(bytes, start + table.lastByteField)) + 1;
        if (end > size) return base::formatText("its %s runs past the end of the file", table.name);
    }
    return std::nullopt;
}

}  // namespace tavrel::cli
