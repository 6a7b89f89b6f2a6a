// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The first pass of the DVD image: where every table and file of the UDF 1.02 file system and
// its ISO 9660 bridge goes. Files lie in the order given (DVD-Video order), each in one run of
// sectors that both file systems point to, with blank sectors before a BUP only where its IFO
// would otherwise share an error-correction block with it. Units: 2048-byte sectors, counted
// from the start of the image; UDF blocks are counted from kPartitionStart. Nothing throws but
// std::bad_alloc; the caller keeps names upper-case 8.3 and sizes within one UDF extent.
#include <cstdint>
#include <string>
#include <vector>

namespace tavrel::burn {

// The largest file one UDF short allocation descriptor holds, as DVD-Video allows.
inline constexpr std::uint64_t kMaxImageFileBytes = 0x3FFFF800;  // 1 GiB less one sector

struct ImageFileEntry {
    std::string name;  // "VIDEO_TS.IFO"
    std::uint64_t size = 0;
};

struct PlacedFile {
    std::string name;
    std::uint64_t size = 0;
    std::uint32_t sector = 0;      // first sector of its data (0 for an empty file)
    std::uint32_t sectors = 0;     // sectors its data takes
    std::uint32_t entryBlock = 0;  // its UDF file entry
};

struct ImageLayout {
    // Fixed places (ECMA-119 6.2, 8.1; ECMA-167 2/8, 3/8.4.2; OSTA UDF 1.02 2.2.3).
    static constexpr std::uint32_t kIsoPrimary = 16;
    static constexpr std::uint32_t kIsoTerminator = 17;
    static constexpr std::uint32_t kBeginExtended = 18;  // BEA01, NSR02, TEA01
    static constexpr std::uint32_t kMainSequence = 32;
    static constexpr std::uint32_t kReserveSequence = 48;
    static constexpr std::uint32_t kSequenceSectors = 16;
    static constexpr std::uint32_t kIntegrity = 64;  // LVID, then its terminator
    static constexpr std::uint32_t kIsoPathTableL = 66;
    static constexpr std::uint32_t kIsoPathTableM = 67;
    static constexpr std::uint32_t kIsoRoot = 68;
    static constexpr std::uint32_t kIsoAudio = 69;
    static constexpr std::uint32_t kIsoVideo = 70;
    static constexpr std::uint32_t kAnchor = 256;
    static constexpr std::uint32_t kPartitionStart = 257;
    // Blocks of the file set inside the partition.
    static constexpr std::uint32_t kFileSet = 0;
    static constexpr std::uint32_t kFileSetTerminator = 1;
    static constexpr std::uint32_t kRootEntry = 2;
    static constexpr std::uint32_t kRootDirectory = 3;

    std::uint32_t isoVideoSectors = 0;  // the ISO VIDEO_TS directory's length
    std::uint32_t isoPathTableBytes = 0;

    std::uint32_t videoEntry = 0, videoDirectory = 0;  // UDF blocks
    std::uint32_t audioEntry = 0, audioDirectory = 0;
    std::uint32_t rootDirectoryBytes = 0, videoDirectoryBytes = 0, audioDirectoryBytes = 0;

    std::vector<PlacedFile> files;  // in disc order
    std::uint32_t dataStart = 0;    // first sector after the tables
    std::uint32_t partitionBlocks = 0;
    std::uint32_t totalSectors = 0;  // the last sector holds the second anchor

    std::uint32_t absolute(std::uint32_t block) const { return kPartitionStart + block; }
};

ImageLayout layOutImage(const std::vector<ImageFileEntry>& files);

// Bytes of a UDF file identifier descriptor naming nameLength characters (ECMA-167 4/14.4),
// 0 for the parent entry.
std::uint32_t fileIdentifierBytes(std::size_t nameLength);

// ISO 9660 directory record of an identifier of idLength bytes (ECMA-119 9.1).
std::uint32_t isoRecordBytes(std::size_t idLength);

// Indexes of files in the order ECMA-119 9.3 wants their records in a directory (by name,
// then extension, each compared padded with blanks).
std::vector<std::size_t> isoDirectoryOrder(const std::vector<PlacedFile>& files);

// The BUP's IFO ("VTS_01_0.BUP" -> "VTS_01_0.IFO"), or empty when name is no BUP.
std::string informationFileOf(const std::string& backupName);

}  // namespace tavrel::burn
