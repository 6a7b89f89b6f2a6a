// SPDX-License-Identifier: GPL-3.0-or-later
#include "author/byte_writer.h"

#include <cstring>
#include <utility>

namespace tavrel::author {

// Puts grow the zero-filled buffer as far as their last byte before storing, so fields can arrive
// in any order and gaps between them read as zero.
void ByteWriter::ensure(std::size_t end) {
    if (end > m_bytes.size()) m_bytes.resize(end, 0);
}

void ByteWriter::put8(std::size_t offset, std::uint32_t value) {
    ensure(offset + 1);
    m_bytes[offset] = static_cast<std::uint8_t>(value);
}

void ByteWriter::put16(std::size_t offset, std::uint32_t value) {
    ensure(offset + 2);
    writeBe16(m_bytes.data() + offset, value);
}

void ByteWriter::put32(std::size_t offset, std::uint32_t value) {
    ensure(offset + 4);
    writeBe32(m_bytes.data() + offset, value);
}

void ByteWriter::putBytes(std::size_t offset, const void* data, std::size_t count) {
    // Without this return, an empty put at a far offset would still grow the buffer.
    if (count == 0) return;
    ensure(offset + count);
    std::memcpy(m_bytes.data() + offset, data, count);
}

void ByteWriter::padToSector() {
    // With 2048-byte sectors, a size of 2050 leaves 2 and gains 2046 zero bytes.
    std::size_t rest = m_bytes.size() % base::kSectorBytes;
    if (rest) m_bytes.resize(m_bytes.size() + (base::kSectorBytes - rest), 0);
}

}  // namespace tavrel::author
