// SPDX-License-Identifier: GPL-3.0-or-later
#include "burn/image_stream.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "base/text.h"
#include "burn/disc_fields.h"
#include "burn/iso9660_tables.h"
#include "burn/udf_tables.h"

namespace tavrel::burn {
namespace {

// Presents the image as a row of adjoining pieces: the tables in memory, the files with any blank
// sectors before them, and the closing anchor. The constructor builds the pieces from the layout;
// after that m_piece and m_position move forward together, through read() or through nextFileRun()
// followed by skip(). The first read failure is kept in m_error and ends both ways of reading.
std::vector<ImageFileEntry> entriesOf(const std::vector<ImageInput>& inputs) {
    std::vector<ImageFileEntry> entries;
    for (const ImageInput& input : inputs) entries.push_back({input.name, input.size});
    return entries;
}

}  // namespace

// m_layout is computed from m_inputs after the argument has been moved into it, so m_inputs must
// stay declared before m_layout.
ImageStream::ImageStream(std::vector<ImageInput> inputs, const VolumeIdentity& volume)
    : m_inputs(std::move(inputs)), m_layout(layOutImage(entriesOf(m_inputs))) {
    // The buffer starts zeroed, and the ISO writer relies on that for the bytes it does not set.
    // The pieces point into m_tables and m_anchor, so neither may be resized afterwards.
    m_tables.assign(std::size_t(m_layout.dataStart) * base::kSectorBytes, 0);
    writeIsoTables(m_layout, volume, m_tables.data());
    writeUdfTables(m_layout, volume, m_tables.data());
    m_anchor.assign(base::kSectorBytes, 0);
    writeUdfAnchor(m_layout.totalSectors - 1, m_anchor.data());

    // Tables, then each file's sectors (its last one padded with zeros) with the blank sectors
    // before it, then the second anchor.
    m_pieces.push_back({0, m_tables.size(), -1, m_tables.data()});
    std::uint64_t at = m_tables.size();
    for (std::size_t i = 0; i < m_layout.files.size(); ++i) {
        const PlacedFile& file = m_layout.files[i];
        // An empty file has sector 0, which would send the running offset back to the start of the
        // image.
        if (!file.sectors) continue;
        const std::uint64_t start = std::uint64_t(file.sector) * base::kSectorBytes;
        // The layout left a gap here, before a BUP; a piece with neither input nor bytes reads as
        // zeros.
        if (start > at) m_pieces.push_back({at, start - at, -1, nullptr});
        m_pieces.push_back({start, std::uint64_t(file.sectors) * base::kSectorBytes,
                            static_cast<int>(i), nullptr});
        at = start + std::uint64_t(file.sectors) * base::kSectorBytes;
    }
    m_pieces.push_back({at, base::kSectorBytes, -1, m_anchor.data()});
}

// offset counts from the start of the piece. A file of 3000 bytes has a piece of 4096, so its last
// 1096 bytes are zeros and not read from the file.
bool ImageStream::fill(const Piece& piece, std::uint64_t offset, std::uint8_t* out,
                       std::size_t count) {
    if (piece.input < 0) {
        if (piece.bytes)
            std::memcpy(out, piece.bytes + offset, count);
        else
            std::memset(out, 0, count);
        return true;
    }
    const ImageInput& input = m_inputs[static_cast<std::size_t>(piece.input)];
    std::size_t done = 0;
    while (done < count) {
        const std::uint64_t from = offset + done;
        if (from >= input.size) {  // the last sector's padding
            std::memset(out + done, 0, count - done);
            break;
        }
        // The size recorded at opening is the limit, so data appended to the file since then is
        // not read.
        const std::size_t want =
            static_cast<std::size_t>(std::min<std::uint64_t>(count - done, input.size - from));
        const ssize_t n = ::pread(input.fd, out + done, want, static_cast<off_t>(from));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            m_error = "Could not read " + base::systemErrorText(input.path, errno);
            return false;
        }
        // End of file before the recorded size: going on would loop forever, and padding with
        // zeros would hide the lost data.
        if (n == 0) {
            m_error =
                base::formatText("Could not read %s: it became shorter while the disc was written",
                                 input.path.c_str());
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    return true;
}

// Gives nothing in tables, gaps and padding, or after a failure, so the caller turns to read(),
// which delivers those bytes or reports the error.
std::optional<ImageStream::FileRun> ImageStream::nextFileRun() const {
    if (!m_error.empty() || m_piece >= m_pieces.size() || m_pieces[m_piece].input < 0) return {};
    const Piece& piece = m_pieces[m_piece];
    const ImageInput& input = m_inputs[static_cast<std::size_t>(piece.input)];
    const std::uint64_t offset = m_position - piece.start;
    if (offset >= input.size) return {};
    return FileRun{input.fd, offset, input.size - offset};
}

// Steps over one piece end at most, so a longer skip would leave m_position outside the current
// piece. After the 3000 bytes of a 3000-byte file the piece stays current, and read() supplies the
// padding.
void ImageStream::skip(std::uint64_t bytes) {
    m_position += bytes;
    const Piece& piece = m_pieces[m_piece];
    if (m_position == piece.start + piece.length) ++m_piece;
}

long long ImageStream::read(std::uint8_t* buffer, std::size_t count) {
    if (!m_error.empty()) return -1;
    std::size_t done = 0;
    while (done < count && m_piece < m_pieces.size()) {
        const Piece& piece = m_pieces[m_piece];
        const std::uint64_t offset = m_position - piece.start;
        const std::size_t take =
            static_cast<std::size_t>(std::min<std::uint64_t>(count - done, piece.length - offset));
        // The position moves only after a successful fill. On failure, bytes already placed in the
        // buffer by this call are not reported.
        if (!fill(piece, offset, buffer + done, take)) return -1;
        done += take;
        m_position += take;
        if (m_position == piece.start + piece.length) ++m_piece;
    }
    return static_cast<long long>(done);
}

}  // namespace tavrel::burn
