// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The one big-endian byte writer behind every on-disc table the engine writes (IFO tables, NAV
// packs): fields are put at byte offsets of a growing, zero-filled buffer, or appended. Offsets and
// sizes are in bytes; base::kSectorBytes is one DVD sector. Nothing here throws except
// std::bad_alloc.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "base/byte_order.h"
#include "base/disc_layout.h"

namespace tavrel::author {

class ByteWriter {
public:
    ByteWriter() = default;
    // A zero-filled buffer of size bytes.
    explicit ByteWriter(std::size_t size) : m_bytes(size, 0) {}

    std::size_t size() const { return m_bytes.size(); }
    // Grows with zero bytes or cuts.
    void resize(std::size_t size) { m_bytes.resize(size, 0); }

    // Writing beyond the end grows the buffer with zero bytes first.
    void put8(std::size_t offset, std::uint32_t value);
    void put16(std::size_t offset, std::uint32_t value);
    void put32(std::size_t offset, std::uint32_t value);
    void putBytes(std::size_t offset, const void* data, std::size_t count);

    void append8(std::uint32_t value) { put8(m_bytes.size(), value); }
    void append16(std::uint32_t value) { put16(m_bytes.size(), value); }
    void append32(std::uint32_t value) { put32(m_bytes.size(), value); }
    void appendBytes(const void* data, std::size_t count) { putBytes(m_bytes.size(), data, count); }
    // Appends zero bytes until the size is a whole number of sectors (an empty buffer stays empty).
    void padToSector();

    const std::vector<std::uint8_t>& bytes() const { return m_bytes; }
    std::uint8_t* data() { return m_bytes.data(); }
    std::vector<std::uint8_t> take() { return std::move(m_bytes); }

private:
    void ensure(std::size_t end);

    std::vector<std::uint8_t> m_bytes;
};

// Sectors needed for byteCount bytes.
inline constexpr int sectorsFor(std::size_t byteCount) {
    return static_cast<int>((byteCount + base::kSectorBytes - 1) / base::kSectorBytes);
}

// Big-endian writes and reads at a place in a buffer the caller has bounds-checked.
using base::readBe16;
using base::readBe32;
using base::writeBe16;
using base::writeBe32;

}  // namespace tavrel::author
