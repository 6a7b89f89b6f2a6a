// SPDX-License-Identifier: GPL-3.0-or-later
#include "verify/structure_check.h"

#include <cctype>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <span>
#include <vector>

#include "base/disc_layout.h"
#include "base/file_kind.h"
#include "base/text.h"

namespace tavrel::verify {
namespace {

// No information file of a disc comes near this; reading stops here.
constexpr uint64_t kMaxIfoBytes = 64u << 20;

// The cast to uint32_t comes before the shift because a plain byte is promoted to int, where a top
// byte of 0x80 or more would reach the sign bit. Nothing is bounds-checked here: the caller must
// know that at + 3 lies inside the vector.
uint32_t be32(const std::vector<uint8_t>& b, size_t at) {
    return uint32_t(b[at]) << 24 | uint32_t(b[at + 1]) << 16 | uint32_t(b[at + 2]) << 8 | b[at + 3];
}

// One table as a header points to it. bytesProblem reads the start sector at pointer, then the
// table's own length at lastByteField, which is 0 for the VOBU address maps and 4 for the others.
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
// The same offset means different tables in the two headers: 0xC8 is the menu PGCI unit table in
// the manager but the part-of-title search table in a titleset. The identifier therefore has to
// pick the list.
const Table kTitlesetTables[] = {
    {"part-of-title search table", 0xC8, 4}, {"title PGCI table", 0xCC, 4},
    {"menu PGCI unit table", 0xD0, 4},       {"time map table", 0xD4, 4},
    {"menu cell address table", 0xD8, 4},    {"menu VOBU address map", 0xDC, 0},
    {"title cell address table", 0xE0, 4},   {"title VOBU address map", 0xE4, 0},
};

// The whole file, bounded; nullopt with the reason when it cannot be read.
std::optional<std::vector<uint8_t>> readInformationFile(const std::string& path,
                                                        std::string& problem) {
    if (std::optional<std::string> reason = base::notRegularFileReason(path)) {
        problem = *reason;
        return std::nullopt;
    }
    std::error_code ec;
    const uint64_t size = std::filesystem::file_size(path, ec);
    if (ec) {
        problem = ec.message();
        return std::nullopt;
    }
    // Tested before the vector is allocated, so a huge file costs no memory.
    if (size > kMaxIfoBytes) {
        problem = "larger than any information file";
        return std::nullopt;
    }
    std::ifstream in(path, std::ios::binary);
    std::vector<uint8_t> bytes(size);
    in.read(reinterpret_cast<char*>(bytes.data()), std::streamsize(bytes.size()));
    // One test covers a failed open, which leaves gcount at 0, and a short read. An empty file
    // passes with an empty vector, and bytesProblem then reports it as cut short.
    if (uint64_t(in.gcount()) != size) {
        problem = "cannot be read";
        return std::nullopt;
    }
    return bytes;
}

// Returns the first fault found. The order matters: each test makes the reads of the later ones
// fall inside the vector.
std::optional<std::string> bytesProblem(const std::vector<uint8_t>& bytes) {
    const uint64_t size = bytes.size();
    // With a whole sector present, the fixed header offsets used below, up to 0xE4, can be read
    // without further checks.
    if (size < base::kSectorBytes)
        return base::formatText("cut short: %llu bytes", (unsigned long long)size);

    const bool manager = std::memcmp(bytes.data(), "DVDVIDEO-VMG", 12) == 0;
    if (!manager && std::memcmp(bytes.data(), "DVDVIDEO-VTS", 12) != 0)
        return "not a DVD-Video information file (no DVDVIDEO-VMG or DVDVIDEO-VTS)";
    // The field holds the number of the last sector, counted from 0, hence the + 1: a value of 4
    // claims 5 sectors, 10240 bytes. Widening to 64 bits first keeps 0xFFFFFFFF from wrapping
    // round to 0.
    const uint64_t claimed = (uint64_t(be32(bytes, 0x1C)) + 1) * base::kSectorBytes;
    if (claimed > size)
        return base::formatText("cut short: %llu bytes, its header says %llu",
                                (unsigned long long)size, (unsigned long long)claimed);
    // The field is the offset of the header's last byte, so a value equal to the size is already
    // one too far.
    if (be32(bytes, 0x80) >= size) return "its header ends beyond the file";
    if (manager && be32(bytes, 0x84) >= size) return "its first-play PGC lies beyond the file";

    // The arrays have different lengths, six and eight, so both are turned into spans to give the
    // conditional one type.
    for (const Table& table : manager ? std::span<const Table>(kManagerTables)
                                      : std::span<const Table>(kTitlesetTables)) {
        const uint64_t sector = be32(bytes, table.pointer);
        // Sector 0 holds the header itself, so a 0 here means that the disc has no such table.
        if (sector == 0) continue;
        const uint64_t start = sector * base::kSectorBytes;
        // Eight bytes are enough to read the length field at either place, 0 or 4, so the be32
        // below stays in range.
        if (start + 8 > size)
            return base::formatText("its %s lies beyond the file (sector %llu)", table.name,
                                    (unsigned long long)sector);
        // The stored value is the offset of the last byte, so + 1 gives the length. A table at
        // sector 1 with last byte 2047 ends at 4096 and just fits a file of that size.
        const uint64_t end = start + uint64_t(be32(bytes, start + table.lastByteField)) + 1;
        if (end > size) return base::formatText("its %s runs past the end of the file", table.name);
    }
    return std::nullopt;
}

std::string upperCase(std::string text) {
    // std::toupper is undefined for negative values, which a plain char can hold for bytes above
    // 0x7F, so each goes through unsigned char.
    for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

// The folder's entries by upper-case name, as a player finds them whatever their case; an
// upper-case entry wins over other spellings.
std::map<std::string, std::string> entriesByUpperName(const std::filesystem::path& folder) {
    std::map<std::string, std::string> names;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
        const std::string name = entry.path().filename().string();
        // emplace keeps the entry already there, so of two spellings that are both not upper case
        // the first one listed stays.
        auto [at, inserted] = names.emplace(upperCase(name), name);
        if (!inserted && name == at->first) at->second = name;
    }
    return names;
}

}  // namespace

// Each file goes through reading, bytesProblem and the comparison with its backup. A damaged file
// gives one problem and skips the comparison.
std::vector<StructureProblem> checkStructure(const std::string& videoTs) {
    std::vector<StructureProblem> problems;
    const std::map<std::string, std::string> entries = entriesByUpperName(videoTs);
    // Looks up the upper-case name but returns the path in the spelling found on disk, which a
    // case-sensitive file system needs.
    auto pathOf = [&](const std::string& upperName) -> std::optional<std::string> {
        const auto at = entries.find(upperName);
        if (at == entries.end()) return std::nullopt;
        return (std::filesystem::path(videoTs) / at->second).string();
    };
    std::vector<std::string> names = {"VIDEO_TS"};
    for (int t = 1; t <= 99; ++t) names.push_back(base::formatText("VTS_%02d_0", t));
    for (const std::string& name : names) {
        const std::optional<std::string> path = pathOf(name + ".IFO");
        // A missing file is no problem here, VIDEO_TS.IFO included, and gaps in the titleset
        // numbers are passed over.
        if (!path) continue;
        std::string problem;
        const std::optional<std::vector<uint8_t>> bytes = readInformationFile(*path, problem);
        if (bytes)
            if (std::optional<std::string> fault = bytesProblem(*bytes)) problem = *fault;
        if (!problem.empty()) {
            problems.push_back({*path, "is damaged: " + problem, true});
            continue;
        }
        const std::optional<std::string> backup = pathOf(name + ".BUP");
        // A missing backup is not reported either; only one that is present gets compared.
        if (!backup) continue;
        std::string backupProblem;
        const std::optional<std::vector<uint8_t>> copy =
            readInformationFile(*backup, backupProblem);
        const std::string backupName = std::filesystem::path(*backup).filename().string();
        // damaged keeps its default of false for both backup problems, since the information file
        // itself has passed its checks by now.
        if (!copy)
            problems.push_back({*path, "has a backup " + backupName +
                                           " that cannot be compared: " + backupProblem});
        else if (*copy != *bytes)
            problems.push_back({*path, "differs from its backup " + backupName});
    }
    return problems;
}

// A backup that differs or cannot be compared counts here as much as damage does.
std::optional<std::string> structureProblem(const std::string& videoTs) {
    const std::vector<StructureProblem> problems = checkStructure(videoTs);
    if (problems.empty()) return std::nullopt;
    return problems.front().text();
}

std::optional<std::string> videoTsFolderOf(const std::string& disc) {
    std::error_code ec;
    const std::filesystem::path folder(disc);
    // The inner folder is tried first, because a disc folder that holds VIDEO_TS would pass the
    // plain folder test below as well. Through ec, a path that cannot be examined counts as no
    // folder instead of throwing.
    if (std::filesystem::is_directory(folder / "VIDEO_TS", ec))
        return (folder / "VIDEO_TS").string();
    if (std::filesystem::is_directory(folder, ec)) return disc;
    return std::nullopt;
}

}  // namespace tavrel::verify
