// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Bounds-checked little-endian reads over a decoder's input bytes (a read past the end sets a
// flag and yields 0 instead of touching memory outside the buffer), and the packed palette-row
// accessors that the decoders and the image share.
#include <cstddef>
#include <cstdint>
#include <span>

namespace tavrel::menu {

class ImageReader {
public:
    explicit ImageReader(std::span<const std::uint8_t> bytes) : m_bytes(bytes) {}

    std::size_t size() const { return m_bytes.size(); }
    std::size_t position() const { return m_position; }
    std::size_t remaining() const { return m_position < size() ? size() - m_position : 0; }
    bool overrun() const { return m_overrun; }
    void seek(std::size_t position) {
        m_position = position;
        if (position > size()) m_overrun = true;
    }
    void skip(std::size_t count) { seek(count > remaining() ? size() + 1 : m_position + count); }

    std::uint8_t u8() {
        if (m_position >= size()) {
            m_overrun = true;
            return 0;
        }
        return m_bytes[m_position++];
    }
    std::uint16_t le16() {
        const std::uint16_t low = u8();
        return std::uint16_t(low | u8() << 8);
    }
    std::uint32_t le32() {
        const std::uint32_t low = le16();
        return low | std::uint32_t(le16()) << 16;
    }
    std::int32_t le32s() { return std::int32_t(le32()); }

    // The next count bytes, or an empty span (and the overrun flag) when fewer remain.
    std::span<const std::uint8_t> take(std::size_t count) {
        if (count > remaining()) {
            m_overrun = true;
            m_position = size();
            return {};
        }
        auto part = m_bytes.subspan(m_position, count);
        m_position += count;
        return part;
    }
    std::span<const std::uint8_t> bytes() const { return m_bytes; }

private:
    std::span<const std::uint8_t> m_bytes;
    std::size_t m_position = 0;
    bool m_overrun = false;
};

}  // namespace tavrel::menu

namespace tavrel::menu {

// Sets the palette index of column x in a packed 1-, 4- or 8-bit row.
inline void putPaletteIndex(std::uint8_t* row, int x, int bitCount, int index) {
    switch (bitCount) {
        case 1: {
            const int shift = 7 - (x & 7);
            row[x >> 3] = std::uint8_t((row[x >> 3] & ~(1 << shift)) | (index & 1) << shift);
            break;
        }
        case 4:
            if (x & 1)
                row[x >> 1] = std::uint8_t((row[x >> 1] & 0xf0) | (index & 0x0f));
            else
                row[x >> 1] = std::uint8_t((row[x >> 1] & 0x0f) | (index & 0x0f) << 4);
            break;
        default:
            row[x] = std::uint8_t(index);
    }
}

// Index of column x in a packed row of 1, 2, 4 or 8 bits per pixel (MSB first).
inline int packedIndex(const std::uint8_t* row, int x, int bits) {
    switch (bits) {
        case 1:
            return row[x >> 3] >> (7 - (x & 7)) & 1;
        case 2:
            return row[x >> 2] >> (6 - 2 * (x & 3)) & 3;
        case 4:
            return (x & 1) ? row[x >> 1] & 0x0f : row[x >> 1] >> 4;
        default:
            return row[x];
    }
}

}  // namespace tavrel::menu
