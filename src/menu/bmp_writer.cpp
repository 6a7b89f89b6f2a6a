// SPDX-License-Identifier: GPL-3.0-or-later
#include "menu/bmp_writer.h"

#include "menu/image.h"

namespace tavrel::menu {

namespace {

// Writes the low byte first whatever the host's byte order; put32 builds on it with the low half
// first.
void put16(std::vector<std::uint8_t>& out, std::uint32_t value) {
    out.push_back(std::uint8_t(value));
    out.push_back(std::uint8_t(value >> 8));
}

void put32(std::vector<std::uint8_t>& out, std::uint32_t value) {
    put16(out, value & 0xffff);
    put16(out, value >> 16);
}

}  // namespace

std::vector<std::uint8_t> encodeBmpFile(const Image& image) {
    if (image.isEmpty()) return {};
    const BitmapInfoHeader& header = image.header();
    const std::uint32_t paletteBytes = std::uint32_t(image.palette().size()) * 4;
    // File header, information header and 4 bytes per palette entry: 256 entries put the pixels at
    // 14 + 40 + 1024 = 1078.
    const std::uint32_t pixelOffset = 14 + 40 + paletteBytes;
    const std::uint32_t imageSize =
        std::uint32_t(image.rowStride()) * std::uint32_t(image.height());
    std::vector<std::uint8_t> out;
    out.reserve(pixelOffset + imageSize);
    out.push_back('B');
    out.push_back('M');
    put32(out, pixelOffset + imageSize);
    put16(out, 0);
    put16(out, 0);
    put32(out, pixelOffset);
    put32(out, 40);
    put32(out, std::uint32_t(header.width));
    put32(out, std::uint32_t(header.height));
    put16(out, 1);
    put16(out, header.bitCount);
    // Compression 0: the rows are written plain.
    put32(out, 0);
    put32(out, imageSize);
    put32(out, std::uint32_t(header.xPixelsPerMetre));
    put32(out, std::uint32_t(header.yPixelsPerMetre));
    put32(out, header.coloursUsed);
    put32(out, header.coloursImportant);
    for (const PaletteEntry& entry : image.palette()) {
        out.push_back(entry.blue);
        out.push_back(entry.green);
        out.push_back(entry.red);
        out.push_back(entry.reserved);
    }
    // The rows go out as they lie in memory, padding included, so the image must already keep them
    // in the order and stride the header describes. An 8-bit picture with a stride of 100 and 50
    // rows adds 5000 bytes.
    out.insert(out.end(), image.pixels(), image.pixels() + imageSize);
    return out;
}

}  // namespace tavrel::menu
