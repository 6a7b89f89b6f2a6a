// SPDX-License-Identifier: GPL-3.0-or-later
#include "burn/udf_tables.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "burn/disc_fields.h"

namespace tavrel::burn {
namespace {

using L = ImageLayout;

// Descriptor tag identifiers (ECMA-167 3/7.2.1, 4/7.2.1).
enum TagId : std::uint16_t {
    kPrimaryVolume = 1,
    kAnchorPointer = 2,
    kImplementationUse = 4,
    kPartition = 5,
    kLogicalVolume = 6,
    kUnallocatedSpace = 7,
    kTerminating = 8,
    kIntegrity = 9,
    // The structures from 256 up live inside the partition and carry partition-relative blocks in
    // their tags, while the lower ones carry absolute sectors. The terminating descriptor is used
    // in both places.
    kFileSet = 256,
    kFileIdentifier = 257,
    kFileEntry = 261,
};

// Binary-coded decimal: 0x0102 is UDF 1.02.
constexpr std::uint16_t kUdfRevision = 0x0102;
constexpr std::uint32_t kDescriptorVersion = 2;  // NSR02
constexpr std::uint32_t kRootUniqueId = 0;
constexpr std::uint32_t kFirstUniqueId = 16;  // 1..15 are reserved (UDF 3.2.1.1)

// ECMA-167 3/7.2: the checksum covers the tag itself, the CRC the descriptor after it.
void finishTag(std::uint8_t* d, std::uint16_t id, std::uint32_t location, std::size_t bytes) {
    // Has to run after the descriptor's other fields are set, because a later change would break
    // the CRC. bytes counts the descriptor with its 16-byte tag: 512 gives a CRC over 496 bytes.
    writeLe16(d, id);
    writeLe16(d + 2, kDescriptorVersion);
    writeLe16(d + 6, 1);  // tag serial number
    writeLe16(d + 8, udfCrc(d + 16, bytes - 16));
    writeLe16(d + 10, static_cast<std::uint32_t>(bytes - 16));
    writeLe32(d + 12, location);
    std::uint8_t sum = 0;
    // The sum skips byte 4, where it is stored itself, and runs last since it covers the CRC and
    // the location too.
    for (int i = 0; i < 16; ++i)
        if (i != 4) sum = static_cast<std::uint8_t>(sum + d[i]);
    d[4] = sum;
}

// ECMA-167 1/7.2.1 charspec: CS0 as OSTA Compressed Unicode (UDF 2.1.2).
void putCharspec(std::uint8_t* p) {
    p[0] = 0;
    putText(p + 1, "OSTA Compressed Unicode");
}

// ECMA-167 1/7.4 regid; suffixes per UDF 2.1.5.
void putDomainId(std::uint8_t* p) {
    putText(p + 1, "*OSTA UDF Compliant");
    writeLe16(p + 24, kUdfRevision);
}
void putUdfId(std::uint8_t* p, std::string_view id) {
    putText(p + 1, id);
    writeLe16(p + 24, kUdfRevision);
    p[26] = 4;  // OS class: UNIX
}
void putImplementationId(std::uint8_t* p) {
    putText(p + 1, "*Tavrel");
    // An implementation suffix starts with the OS class, without the revision that the other two
    // kinds put at bytes 24 and 25.
    p[24] = 4;  // OS class: UNIX
}

// ECMA-167 1/7.3: local time with an offset of 0 minutes, that is UTC.
void putTimestamp(std::uint8_t* p, std::time_t when) {
    std::tm t{};
    gmtime_r(&when, &t);
    // The top four bits hold type 1, local time; the lower twelve hold the offset of 0.
    writeLe16(p, 0x1000);
    writeLe16(p + 2, static_cast<std::uint32_t>(t.tm_year + 1900));
    p[4] = static_cast<std::uint8_t>(t.tm_mon + 1);
    p[5] = static_cast<std::uint8_t>(t.tm_mday);
    p[6] = static_cast<std::uint8_t>(t.tm_hour);
    p[7] = static_cast<std::uint8_t>(t.tm_min);
    p[8] = static_cast<std::uint8_t>(t.tm_sec);
}

// long_ad (ECMA-167 4/14.14.2) of one block in partition 0.
void putLongAd(std::uint8_t* p, std::uint32_t length, std::uint32_t block) {
    // The top two bits of the length are the extent type; a length of one block leaves them 0,
    // which means recorded and allocated.
    writeLe32(p, length);
    writeLe32(p + 4, block);
    writeLe16(p + 8, 0);
}

// Code points of UTF-8 text; a byte that starts no valid sequence, a control character or a
// character beyond 16 bits becomes '_'.
std::vector<char32_t> codePoints(std::string_view text) {
    std::vector<char32_t> out;
    // The lead byte gives the number of continuation bytes, each adding six bits. C3 A9 starts
    // with 3, and 3 << 6 | 0x29 gives 0xE9.
    for (std::size_t i = 0; i < text.size();) {
        const auto b = static_cast<unsigned char>(text[i]);
        int extra = b < 0x80             ? 0
                    : (b & 0xE0) == 0xC0 ? 1
                    : (b & 0xF0) == 0xE0 ? 2
                    : (b & 0xF8) == 0xF0 ? 3
                                         : -1;
        char32_t c = extra == 0   ? b
                     : extra == 1 ? (b & 0x1F)
                     : extra == 2 ? (b & 0x0F)
                                  : (b & 0x07);
        bool valid = extra >= 0;
        for (int k = 1; valid && k <= extra; ++k) {
            if (i + k >= text.size()) {
                valid = false;
                break;
            }
            const auto n = static_cast<unsigned char>(text[i + k]);
            if ((n & 0xC0) != 0x80) valid = false;
            c = c << 6 | (n & 0x3F);
        }
        if (!valid) {
            out.push_back(U'_');
            // Steps over one byte only, so that decoding picks up again at the next one: C3 28
            // becomes '_' and '('. A sequence cut off at the end gives one '_' for each of its
            // bytes.
            ++i;
            continue;
        }
        i += static_cast<std::size_t>(extra) + 1;
        // A well-formed character that cannot be stored was consumed whole and becomes a single
        // '_', even if it took four bytes.
        if (c < 0x20 || c == 0x7F || c > 0xFFFF || (c >= 0xD800 && c <= 0xDFFF)) c = U'_';
        out.push_back(c);
    }
    return out;
}

// Fills in the UDF structures at the places the layout has assigned. Mostly just the nonzero
// fields are written, so the image has to be zero there beforehand. Volume descriptors are
// addressed by absolute sector, and the file set, file entries and directories by block within the
// partition.
class UdfWriter {
public:
    UdfWriter(const ImageLayout& layout, const VolumeIdentity& volume, std::uint8_t* image)
        : m_layout(layout), m_volume(volume), m_image(image) {}

    void write() {
        // The order counts: the NSR02 descriptor that announces the file system has to stand
        // between the begin and end markers.
        static const char* const kRecognition[] = {"BEA01", "NSR02", "TEA01"};
        for (std::uint32_t i = 0; i < 3; ++i) {
            std::uint8_t* s = sector(L::kBeginExtended + i);
            putText(s + 1, kRecognition[i]);  // ECMA-167 2/9.1, 3/9.1
            s[6] = 1;
        }
        // The reserve copy is built anew rather than copied, because the tags hold the sector each
        // descriptor stands in and so differ between the two.
        for (std::uint32_t start : {L::kMainSequence, L::kReserveSequence}) writeSequence(start);
        writeIntegrity();
        writeUdfAnchor(L::kAnchor, sector(L::kAnchor));
        writeFileSet();
        writeDirectories();
    }

private:
    std::uint8_t* sector(std::uint32_t n) {
        return m_image + static_cast<std::size_t>(n) * base::kSectorBytes;
    }
    // Takes a partition-relative block number, where sector takes an absolute one; mixing the two
    // would put a structure in the wrong place.
    std::uint8_t* block(std::uint32_t n) { return sector(m_layout.absolute(n)); }

    // ECMA-167 3/10.1, 10.4, 10.5, 10.6, 10.8, 10.9 in the order UDF 2.2 lists them.
    void writeSequence(std::uint32_t start) {
        // Six descriptors in consecutive sectors. The first five carry the sequence numbers 0 to 4
        // at byte 16, and the terminator ends the list.
        std::uint8_t* d = sector(start);
        writeLe32(d + 16, 0);
        putDString(d + 24, 32, m_volume.label);
        writeLe16(d + 56, 1);
        writeLe16(d + 58, 1);
        writeLe16(d + 60, 2);  // one volume (UDF 2.2.2.1)
        writeLe16(d + 62, 3);
        writeLe32(d + 64, 1);
        writeLe32(d + 68, 1);
        // UDF 2.2.2.5: the volume set identifier starts with 16 characters unique to the disc.
        char unique[17];
        // Sixteen hex digits, zero-padded, and the terminating null fill the 17 bytes. They go
        // before the label because putDString cuts at the end: of the 126 single-byte characters
        // that fit, 110 are left for the label.
        std::snprintf(unique, sizeof unique, "%016llX",
                      static_cast<unsigned long long>(m_volume.created));
        putDString(d + 72, 128, std::string(unique) + m_volume.label);
        putCharspec(d + 200);
        putCharspec(d + 264);
        putTimestamp(d + 376, m_volume.created);
        putImplementationId(d + 388);
        finishTag(d, kPrimaryVolume, start, 512);

        d = sector(start + 1);
        writeLe32(d + 16, 1);
        putUdfId(d + 20, "*UDF LV Info");
        putCharspec(d + 52);
        putDString(d + 116, 128, m_volume.label);
        putImplementationId(d + 352);
        finishTag(d, kImplementationUse, start + 1, 512);

        d = sector(start + 2);
        writeLe32(d + 16, 2);
        writeLe16(d + 20, 1);  // allocated
        // Partition number 0, which the partition map in the logical volume descriptor and the
        // long_ad fields refer to.
        writeLe16(d + 22, 0);
        putText(d + 25, "+NSR02");
        writeLe32(d + 184, 1);  // read only
        // Absolute start of the partition, from which readers count its block numbers.
        writeLe32(d + 188, L::kPartitionStart);
        writeLe32(d + 192, m_layout.partitionBlocks);
        putImplementationId(d + 196);
        finishTag(d, kPartition, start + 2, 512);

        d = sector(start + 3);
        writeLe32(d + 16, 3);
        putCharspec(d + 20);
        putDString(d + 84, 128, m_volume.label);
        // The logical block is one sector, so block and sector numbers differ by nothing but the
        // partition's start.
        writeLe32(d + 212, base::kSectorBytes);
        putDomainId(d + 216);
        // Where a reader goes on from the volume to the files: this points to the file set, which
        // in turn points to the root entry.
        putLongAd(d + 248, base::kSectorBytes, L::kFileSet);
        // Six bytes of map table holding one map; they follow the 440 fixed bytes, hence the 446
        // given to finishTag.
        writeLe32(d + 264, 6);
        writeLe32(d + 268, 1);
        putImplementationId(d + 272);
        // Two sectors: the integrity descriptor and its terminator.
        writeLe32(d + 432, 2 * base::kSectorBytes);
        writeLe32(d + 436, L::kIntegrity);
        d[440] = 1;  // type 1 partition map (ECMA-167 3/10.7.2)
        d[441] = 6;
        writeLe16(d + 442, 1);
        writeLe16(d + 444, 0);
        finishTag(d, kLogicalVolume, start + 3, 446);

        d = sector(start + 4);
        writeLe32(d + 16, 4);
        // 24 bytes are the fixed part alone: the count of unallocated extents at byte 20 stays 0.
        finishTag(d, kUnallocatedSpace, start + 4, 24);

        finishTag(sector(start + 5), kTerminating, start + 5, 512);
    }

    // ECMA-167 3/10.10 with UDF 2.2.6: closed, with the counts a reader checks.
    void writeIntegrity() {
        std::uint8_t* d = sector(L::kIntegrity);
        putTimestamp(d + 16, m_volume.created);
        // Type 1 marks the volume as closed properly.
        writeLe32(d + 28, 1);
        // The next free unique id. The two subdirectories take 16 and 17 and the files follow, so
        // with three files (18 to 20) this is 21. It has to keep step with the numbering in
        // writeDirectories.
        writeLe64(d + 40, kFirstUniqueId + 2 + m_layout.files.size());
        writeLe32(d + 72, 1);
        // Length of the implementation use area that starts at byte 88; 88 + 46 gives the 134
        // bytes tagged below.
        writeLe32(d + 76, 46);
        // No free blocks, as the partition is read only.
        writeLe32(d + 80, 0);
        writeLe32(d + 84, m_layout.partitionBlocks);
        putImplementationId(d + 88);
        writeLe32(d + 120, static_cast<std::uint32_t>(m_layout.files.size()));
        // The root, VIDEO_TS and AUDIO_TS.
        writeLe32(d + 124, 3);
        writeLe16(d + 128, kUdfRevision);
        writeLe16(d + 130, kUdfRevision);
        writeLe16(d + 132, kUdfRevision);
        finishTag(d, kIntegrity, L::kIntegrity, 134);
        finishTag(sector(L::kIntegrity + 1), kTerminating, L::kIntegrity + 1, 512);
    }

    // ECMA-167 4/14.1.
    void writeFileSet() {
        std::uint8_t* d = block(L::kFileSet);
        putTimestamp(d + 16, m_volume.created);
        writeLe16(d + 28, 3);
        writeLe16(d + 30, 3);
        writeLe32(d + 32, 1);
        writeLe32(d + 36, 1);
        putCharspec(d + 48);
        putDString(d + 112, 128, m_volume.label);
        putCharspec(d + 240);
        putDString(d + 304, 32, m_volume.label);
        putLongAd(d + 400, base::kSectorBytes, L::kRootEntry);
        putDomainId(d + 416);
        // The tag location is the block within the partition, although block() writes to the
        // absolute sector.
        finishTag(d, kFileSet, L::kFileSet, 512);
        finishTag(block(L::kFileSetTerminator), kTerminating, L::kFileSetTerminator, 512);
    }

    // ECMA-167 4/14.9 with one short_ad (4/14.14.1) for the data; UDF 2.3.6.
    void writeFileEntry(std::uint32_t at, bool directory, int links, std::uint64_t uniqueId,
                        std::uint64_t bytes, std::uint32_t firstBlock) {
        std::uint8_t* d = block(at);
        writeLe16(d + 20, 4);  // ICB strategy 4 with one entry (UDF 2.3.5.1)
        writeLe16(d + 24, 1);
        // File type 4 is a directory, 5 a plain sequence of bytes.
        d[27] = directory ? 4 : 5;
        writeLe32(d + 36, 0xFFFFFFFF);  // uid and gid not given
        writeLe32(d + 40, 0xFFFFFFFF);
        // Read (and for directories search) for owner, group and others.
        writeLe32(d + 44, directory ? 0x14A5 : 0x1084);
        writeLe16(d + 48, static_cast<std::uint32_t>(links));
        writeLe64(d + 56, bytes);
        // Rounded up: one byte more than a full block counts as two blocks, and an empty file as
        // none.
        const std::uint32_t blocks =
            static_cast<std::uint32_t>((bytes + base::kSectorBytes - 1) / base::kSectorBytes);
        writeLe64(d + 64, blocks);
        // Access, modification and attribute times, 12 bytes each, are set alike.
        for (int t = 0; t < 3; ++t) putTimestamp(d + 72 + 12 * t, m_volume.created);
        writeLe32(d + 108, 1);
        putImplementationId(d + 128);
        writeLe64(d + 160, uniqueId);
        // An empty file gets no allocation descriptor, so its entry ends at 176 bytes instead of
        // 184.
        const std::uint32_t adBytes = bytes ? 8 : 0;
        writeLe32(d + 172, adBytes);
        if (bytes) {
            // The top two bits of this length are the extent type, so a single descriptor can
            // describe at most 2^30 - 1 bytes.
            writeLe32(d + 176, static_cast<std::uint32_t>(bytes));
            writeLe32(d + 180, firstBlock);
        }
        finishTag(d, kFileEntry, at, 176 + adBytes);
    }

    // ECMA-167 4/14.4; returns the offset after it. Descriptors may run on into the next block.
    std::size_t putIdentifier(std::vector<std::uint8_t>& dir, std::size_t at,
                              std::uint32_t firstBlock, std::string_view name,
                              std::uint8_t characteristics, std::uint32_t entry) {
        std::uint8_t* d = dir.data() + at;
        writeLe16(d + 16, 1);
        d[18] = characteristics;
        // The length includes the compression byte before the name, so VIDEO_TS gives 9. A parent
        // entry has no name and a length of 0.
        d[19] = static_cast<std::uint8_t>(name.empty() ? 0 : name.size() + 1);
        putLongAd(d + 20, base::kSectorBytes, entry);
        if (!name.empty()) {
            // Compression id 8 means one byte per character; the name is then stored byte for
            // byte, without the decoding putDString does.
            d[38] = 8;
            putText(d + 39, name);
        }
        const std::uint32_t bytes = fileIdentifierBytes(name.size());
        // The tag names the block in which the identifier begins, even when it runs on into the
        // next: one at offset 0 gets firstBlock, one at exactly kSectorBytes gets firstBlock + 1.
        finishTag(d, kFileIdentifier,
                  firstBlock + static_cast<std::uint32_t>(at / base::kSectorBytes), bytes);
        return at + bytes;
    }

    void copyDirectory(const std::vector<std::uint8_t>& dir, std::uint32_t firstBlock) {
        std::memcpy(block(firstBlock), dir.data(), dir.size());
    }

    void writeDirectories() {
        constexpr std::uint8_t kDirectory = 0x02, kParent = 0x08;
        const ImageLayout& l = m_layout;
        // The link counts match the identifiers that point to an entry. The root has three, its
        // own parent entry and those of the two subdirectories; each subdirectory has one, in the
        // root.
        writeFileEntry(L::kRootEntry, true, 3, kRootUniqueId, l.rootDirectoryBytes,
                       L::kRootDirectory);
        writeFileEntry(l.videoEntry, true, 1, kFirstUniqueId, l.videoDirectoryBytes,
                       l.videoDirectory);
        writeFileEntry(l.audioEntry, true, 1, kFirstUniqueId + 1, l.audioDirectoryBytes,
                       l.audioDirectory);

        // The root's parent is the root itself (ECMA-167 4/8.6).
        std::vector<std::uint8_t> root(l.rootDirectoryBytes + base::kSectorBytes, 0);
        std::size_t at =
            putIdentifier(root, 0, L::kRootDirectory, {}, kDirectory | kParent, L::kRootEntry);
        at = putIdentifier(root, at, L::kRootDirectory, "VIDEO_TS", kDirectory, l.videoEntry);
        putIdentifier(root, at, L::kRootDirectory, "AUDIO_TS", kDirectory, l.audioEntry);
        // Drops the spare sector that gave the identifiers room to be written, so that the copy
        // covers just the bytes the layout has reserved.
        root.resize(l.rootDirectoryBytes);
        copyDirectory(root, L::kRootDirectory);

        std::vector<std::uint8_t> video(l.videoDirectoryBytes + base::kSectorBytes, 0);
        at = putIdentifier(video, 0, l.videoDirectory, {}, kDirectory | kParent, L::kRootEntry);
        // Files continue after the ids 16 and 17 of the two subdirectories.
        std::uint64_t uniqueId = kFirstUniqueId + 2;
        for (const PlacedFile& f : l.files) {
            at = putIdentifier(video, at, l.videoDirectory, f.name, 0, f.entryBlock);
            // Written in the same pass as the identifier that points to it. The layout gives an
            // absolute sector, so the partition start is taken off; a file without data has no
            // first block and passes 0.
            writeFileEntry(f.entryBlock, false, 1, uniqueId++, f.size,
                           f.sectors ? f.sector - L::kPartitionStart : 0);
        }
        video.resize(l.videoDirectoryBytes);
        copyDirectory(video, l.videoDirectory);

        std::vector<std::uint8_t> audio(l.audioDirectoryBytes + base::kSectorBytes, 0);
        // AUDIO_TS holds no files, but it still needs the identifier of its parent.
        putIdentifier(audio, 0, l.audioDirectory, {}, kDirectory | kParent, L::kRootEntry);
        audio.resize(l.audioDirectoryBytes);
        copyDirectory(audio, l.audioDirectory);
    }

    // References to the caller's objects, which have to outlive the writer; writeUdfTables uses it
    // within one statement.
    const ImageLayout& m_layout;
    const VolumeIdentity& m_volume;
    std::uint8_t* m_image;
};

}  // namespace

// CRC-16 with polynomial 0x1021, starting from 0, highest bit first. For the single byte 0x01 the
// register starts as 0x0100, seven shifts make it 0x8000, and the eighth drops the top bit and
// leaves 0x1021.
std::uint16_t udfCrc(const std::uint8_t* bytes, std::size_t count) {
    std::uint16_t crc = 0;
    for (std::size_t i = 0; i < count; ++i) {
        crc = static_cast<std::uint16_t>(crc ^ bytes[i] << 8);
        for (int bit = 0; bit < 8; ++bit)
            crc = static_cast<std::uint16_t>(crc & 0x8000 ? crc << 1 ^ 0x1021 : crc << 1);
    }
    return crc;
}

// Layout of the field: a compression id, the characters, zeros, and in the last byte the length
// used including the id. Text that does not fit is cut without notice. Empty text leaves the whole
// field zero, length byte included.
void putDString(std::uint8_t* field, std::size_t fieldBytes, std::string_view utf8) {
    std::memset(field, 0, fieldBytes);
    const std::vector<char32_t> chars = codePoints(utf8);
    if (chars.empty()) return;
    bool wide = false;
    // One character above 0xFF switches the whole string to two bytes each, so a 32-byte field
    // holds 30 narrow characters but just 15 wide ones.
    for (char32_t c : chars) wide = wide || c > 0xFF;
    const std::size_t width = wide ? 2 : 1;
    const std::size_t count = std::min(chars.size(), (fieldBytes - 2) / width);
    field[0] = wide ? 16 : 8;
    for (std::size_t i = 0; i < count; ++i) {
        if (wide)
            writeBe16(field + 1 + 2 * i, chars[i]);
        else
            field[1 + i] = static_cast<std::uint8_t>(chars[i]);
    }
    // Three narrow characters give 4, three wide ones 7.
    field[fieldBytes - 1] = static_cast<std::uint8_t>(1 + count * width);
}

// Unlike the other writers this clears its sector first, so out may hold anything. It must have
// room for a full sector. The sector number goes into the tag alone and does not move the output.
void writeUdfAnchor(std::uint32_t sector, std::uint8_t* out) {
    std::memset(out, 0, base::kSectorBytes);
    writeLe32(out + 16, L::kSequenceSectors * base::kSectorBytes);
    writeLe32(out + 20, L::kMainSequence);
    writeLe32(out + 24, L::kSequenceSectors * base::kSectorBytes);
    writeLe32(out + 28, L::kReserveSequence);
    finishTag(out, kAnchorPointer, sector, 512);
}

// The image is addressed from absolute sector 0, so it has to reach to the end of the last
// directory or file entry the layout places.
void writeUdfTables(const ImageLayout& layout, const VolumeIdentity& volume, std::uint8_t* image) {
    UdfWriter(layout, volume, image).write();
}

}  // namespace tavrel::burn
