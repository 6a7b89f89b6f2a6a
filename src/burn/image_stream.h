// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The DVD image as a stream of bytes read front to back: its layout is worked out and its tables
// written into memory when it is made (the first two passes), the files' data is read from
// their open descriptors only as the reader gets there, so the image never exists twice. Used
// for an image file and as libburn's track source alike. Sizes in bytes; nothing throws but
// std::bad_alloc; read failures come back from read().
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "burn/disc_fields.h"
#include "burn/image_layout.h"
#include "burn/volume_identity.h"

namespace tavrel::burn {

// One file of VIDEO_TS: its disc name, its size when it was opened and the descriptor to read
// it from (not owned: BurnFileList keeps it open while the stream is read).
struct ImageInput {
    std::string name;
    std::string path;  // for messages
    std::uint64_t size = 0;
    int fd = -1;
};

class ImageStream {
public:
    // inputs in disc order, names upper-case 8.3, each at most kMaxImageFileBytes.
    ImageStream(std::vector<ImageInput> inputs, const VolumeIdentity& volume);

    std::uint64_t size() const { return std::uint64_t(m_layout.totalSectors) * base::kSectorBytes; }
    std::uint64_t position() const { return m_position; }
    const ImageLayout& layout() const { return m_layout; }

    // Fills buffer with the next bytes and returns how many: fewer than count only at the end of
    // the image. -1 when a file cannot be read or is no longer as long as it was (error() says
    // which and why); the stream stays failed.
    long long read(std::uint8_t* buffer, std::size_t count);
    const std::string& error() const { return m_error; }

    // When the next bytes are a file's data: where they are, for a writer that copies them in
    // the kernel and then skip()s them.
    struct FileRun {
        int fd = -1;
        std::uint64_t offset = 0;  // in the file
        std::uint64_t length = 0;  // bytes of the file from there (its padding not included)
    };
    std::optional<FileRun> nextFileRun() const;
    // Moves past bytes the caller has taken itself, at most the current file run.
    void skip(std::uint64_t bytes);

private:
    struct Piece {
        std::uint64_t start = 0;  // byte offset in the image
        std::uint64_t length = 0;
        int input = -1;  // index into m_inputs; -1: bytes of m_tables at tableOffset, or zeros
        const std::uint8_t* bytes = nullptr;
    };
    bool fill(const Piece& piece, std::uint64_t offset, std::uint8_t* out, std::size_t count);

    std::vector<ImageInput> m_inputs;
    ImageLayout m_layout;
    std::vector<std::uint8_t> m_tables;  // sectors 0 .. dataStart - 1
    std::vector<std::uint8_t> m_anchor;  // the last sector
    std::vector<Piece> m_pieces;
    std::size_t m_piece = 0;
    std::uint64_t m_position = 0;
    std::string m_error;
};

}  // namespace tavrel::burn
