// SPDX-License-Identifier: GPL-3.0-or-later
#include "menu/bmp_decoder.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "menu/image.h"
#include "menu/image_reader.h"

namespace tavrel::menu {

namespace {

// Values of the header's compression field; the two bit-field kinds differ in whether an alpha
// mask follows a 40-byte header.
constexpr std::uint32_t kRgb = 0;
constexpr std::uint32_t kRle8 = 1;
constexpr std::uint32_t kRle4 = 2;
constexpr std::uint32_t kBitFields = 3;
constexpr std::uint32_t kAlphaBitFields = 6;

// What readLayout learns from the information header. The height is positive here, with the row
// order kept apart in topDown.
struct DibLayout {
    int width = 0;
    int height = 0;
    bool topDown = false;
    int bitCount = 0;
    std::uint32_t compression = kRgb;
    std::uint32_t masks[4] = {0, 0, 0, 0};  // red, green, blue, alpha
    std::uint32_t coloursUsed = 0;
    // 3 for the 12-byte header, 4 for the longer ones, whose last byte decodeDib skips.
    int paletteEntrySize = 4;
    std::size_t paletteOffset = 0;
};

bool fail(Image& image, const char* text) {
    image.setLastError(text);
    return false;
}

// Reads the header, leaves the reader at the palette and rejects what the later steps can't
// handle, so decodeDib and decodeRle need not test sizes, depths or compression again. Single
// reads go unchecked; one overrun() test after them covers the group.
bool readLayout(ImageReader& in, bool icon, DibLayout& layout, Image& image) {
    const std::size_t start = in.position();
    const std::uint32_t headerSize = in.le32();
    if (headerSize == 12) {
        layout.width = in.le16();
        layout.height = in.le16();
        in.le16();
        layout.bitCount = in.le16();
        layout.paletteEntrySize = 3;
    } else if (headerSize >= 40 && headerSize <= 1024) {
        layout.width = in.le32s();
        const std::int32_t height = in.le32s();
        in.le16();
        layout.bitCount = in.le16();
        layout.compression = in.le32();
        in.le32();  // image size, often 0 and never needed
        in.le32();
        in.le32();
        layout.coloursUsed = in.le32();
        in.le32();
        // This value has no positive counterpart in 32 bits, so the negation below would overflow.
        if (height == INT32_MIN) return fail(image, "Error reading BMP info");
        layout.topDown = height < 0;
        layout.height = height < 0 ? -height : height;
        const bool bitFields =
            layout.compression == kBitFields || layout.compression == kAlphaBitFields;
        if (headerSize >= 52 || bitFields) {
            // Masks sit inside longer headers, or right after a 40-byte one.
            in.seek(start + 40);
            layout.masks[0] = in.le32();
            layout.masks[1] = in.le32();
            layout.masks[2] = in.le32();
            if (headerSize >= 56 || layout.compression == kAlphaBitFields)
                layout.masks[3] = in.le32();
        }
        // A long header may carry masks that its compression doesn't use. Clearing them makes
        // decodeDib fall back to the default channel layout.
        if (!bitFields) std::fill(std::begin(layout.masks), std::end(layout.masks), 0u);
        // With a 40-byte header the masks are extra data before the palette: three take 12 bytes
        // (40 + 12 = 52), four take 16 (56). Longer headers already count them in headerSize.
        if (headerSize == 40 && layout.compression == kBitFields)
            in.seek(start + 52);
        else if (headerSize == 40 && layout.compression == kAlphaBitFields)
            in.seek(start + 56);
        else
            in.seek(start + headerSize);
    } else {
        return fail(image, "Error reading BMP info");
    }
    if (in.overrun()) return fail(image, "Error reading BMP info");
    layout.paletteOffset = in.position();
    // An icon's height counts the picture and its mask together, so a stored 64 means 32 rows of
    // each. This must come before the size checks, as a stored height of 1 leaves no rows.
    if (icon) {
        layout.height /= 2;
        layout.topDown = false;
    }
    if (layout.width < 1 || layout.height < 1) return fail(image, "Invalid BMP size");
    // Multiplied in 64 bits, since two large 32-bit sides would overflow an int.
    if (std::int64_t(layout.width) * layout.height > kMaxImagePixels)
        return fail(image, "BMP too large");
    switch (layout.bitCount) {
        case 1:
        case 2:
        case 4:
        case 8:
        case 16:
        case 24:
        case 32:
            break;
        default:
            return fail(image, "Unsupported BMP bit count");
    }
    switch (layout.compression) {
        case kRgb:
            break;
        case kRle8:
            // Run-length data has a fixed depth and decodeRle fills rows from the bottom up, so a
            // top-down picture can't be one.
            if (layout.bitCount != 8 || layout.topDown) return fail(image, "Corrupted BMP");
            break;
        case kRle4:
            if (layout.bitCount != 4 || layout.topDown) return fail(image, "Corrupted BMP");
            break;
        case kBitFields:
        case kAlphaBitFields:
            if (layout.bitCount != 16 && layout.bitCount != 32) return fail(image, "Corrupted BMP");
            break;
        default:
            return fail(image, "Unsupported BMP compression");
    }
    // Keeps the palette within what a pixel can index: a 4-bit bitmap may declare at most 16
    // entries. Deeper bitmaps have no palette read, so their count is ignored.
    if (layout.bitCount <= 8 && layout.coloursUsed > (1u << layout.bitCount))
        return fail(image, "BMP palette out of range");
    return true;
}

// Position and width in bits of a channel mask, and the value scaled to 0..255.
struct Channel {
    int shift = 0;
    int bits = 0;
    std::uint32_t mask = 0;

    // The mask 0x7c00 gives shift 10 and 5 bits. A channel wider than 8 bits keeps its top 8:
    // 0x3ff00000 starts as shift 20 with 10 bits and becomes shift 22 with 8. An empty mask leaves
    // bits at 0.
    explicit Channel(std::uint32_t m) : mask(m) {
        if (m == 0) return;
        shift = std::countr_zero(m);
        bits = std::popcount(m >> shift);
        if (bits > 8) {
            shift += bits - 8;
            bits = 8;
            mask = 0xffu << shift;
        }
    }
    // Scales so that the channel's largest value becomes 255: with 5 bits, 31 gives 255 and 16
    // gives 16 * 255 / 31 = 131. The test for 0 bits also avoids a division by zero.
    std::uint8_t value(std::uint32_t pixel) const {
        if (bits == 0) return 0;
        const std::uint32_t raw = (pixel & mask) >> shift;
        const std::uint32_t maximum = (1u << bits) - 1;
        return std::uint8_t(raw * 255 / maximum);
    }
};

// Reads pairs of bytes: a non-zero first byte repeats the second as a run, a zero one makes the
// second an escape code. Decoding ends at the end code or once y passes the last row, so data
// without an end code is still accepted when it fills the picture.
bool decodeRle(ImageReader& in, const DibLayout& layout, Image& image) {
    const bool four = layout.compression == kRle4;
    const int width = layout.width;
    const int height = layout.height;
    int x = 0;
    int y = 0;  // stored row, bottom first
    // Drops pixels outside the picture but still moves x, so literal runs that pass the right edge
    // are consumed without writing.
    auto put = [&](int index) {
        if (x < width && y < height)
            putPaletteIndex(image.pixels() + std::size_t(y) * image.rowStride(), x,
                            image.bitCount(), index);
        ++x;
    };
    while (y < height) {
        const int count = in.u8();
        const int value = in.u8();
        if (in.overrun()) return fail(image, "Error reading BMP pixels");
        if (count > 0) {
            // In 4-bit runs the two halves of the byte alternate, high half first: count 3 with
            // value 0x12 stores 1, 2, 1.
            for (int i = 0; i < count && x < width; ++i)
                put(four ? ((i & 1) ? value & 0x0f : value >> 4) : value);
            continue;
        }
        // Code 0 ends the row, 1 ends the bitmap, 2 moves the position right and up by the next
        // two bytes, and 3 to 255 is the length of a literal run.
        switch (value) {
            case 0:
                x = 0;
                ++y;
                break;
            case 1:
                return true;
            case 2:
                x += in.u8();
                y += in.u8();
                if (in.overrun()) return fail(image, "Error reading BMP pixels");
                break;
            default: {
                // Literal runs are padded to an even number of bytes: 5 pixels take 3 bytes at 4
                // bits, read as 4, or 5 bytes at 8 bits, read as 6.
                const int bytes = four ? (value + 1) / 2 : value;
                std::span<const std::uint8_t> run = in.take(std::size_t((bytes + 1) & ~1));
                if (run.empty()) return fail(image, "Error reading BMP pixels");
                for (int i = 0; i < value; ++i) {
                    const std::uint8_t byte = run[std::size_t(four ? i / 2 : i)];
                    put(four ? ((i & 1) ? byte & 0x0f : byte >> 4) : byte);
                }
            }
        }
    }
    return true;
}

// Decodes the bitmap whose information header starts at infoOffset. pixelOffset 0 means the
// pixels follow the palette. On return *pixelEnd is just past the pixel rows.
bool decodeDib(std::span<const std::uint8_t> bytes, std::size_t infoOffset, std::size_t pixelOffset,
               bool icon, Image& image, std::vector<std::uint8_t>* alpha, std::size_t* pixelEnd) {
    ImageReader in(bytes);
    in.seek(infoOffset);
    DibLayout layout;
    if (!readLayout(in, icon, layout, image)) return false;

    const int bitCount = layout.bitCount;
    std::vector<PaletteEntry> palette;
    if (bitCount <= 8) {
        // A count of 0 means the full table, 16 entries for 4 bits.
        const std::uint32_t entries = layout.coloursUsed ? layout.coloursUsed : 1u << bitCount;
        palette.resize(entries);
        for (PaletteEntry& entry : palette) {
            entry.blue = in.u8();
            entry.green = in.u8();
            entry.red = in.u8();
            if (layout.paletteEntrySize == 4) in.u8();
        }
        if (in.overrun()) return fail(image, "Error reading BMP palette");
    }
    // An offset that would point back into the header or palette is replaced by the position right
    // after the palette.
    if (pixelOffset == 0 || pixelOffset < in.position()) pixelOffset = in.position();
    in.seek(pixelOffset);

    const int width = layout.width;
    const int height = layout.height;
    if (!image.create(width, height, bitCount)) return false;
    if (bitCount <= 8) {
        // The file's palette may be shorter than the image's; the resize then gives the table one
        // entry for each index the image depth allows. A 2-bit bitmap is held as 4 bits, so its 4
        // entries become 16.
        std::copy(palette.begin(), palette.end(), image.palette().begin());
        image.palette().resize(std::size_t(1) << image.bitCount());
    }

    if (layout.compression == kRle8 || layout.compression == kRle4) {
        if (!decodeRle(in, layout, image)) return false;
        if (pixelEnd) *pixelEnd = in.position();
        return true;
    }

    // File rows are padded to 4 bytes: 5 pixels of 24 bits are 120 bits, rounded up to 128, so 16
    // bytes.
    const std::size_t stride = std::size_t((std::int64_t(width) * bitCount + 31) / 32 * 4);
    std::span<const std::uint8_t> data = in.take(stride * std::size_t(height));
    if (data.empty()) return fail(image, "Error reading BMP pixels");
    if (pixelEnd) *pixelEnd = in.position();

    std::uint32_t masks[4];
    std::copy(std::begin(layout.masks), std::end(layout.masks), masks);
    // Without masks, 16-bit pixels are read as 5 bits per channel and 32-bit ones as 8, with alpha
    // in the top byte. Masks from the file may leave the alpha mask 0, and then each alpha value
    // is 0.
    if (masks[0] == 0 && masks[1] == 0 && masks[2] == 0) {
        if (bitCount == 16) {
            masks[0] = 0x7c00;
            masks[1] = 0x03e0;
            masks[2] = 0x001f;
        } else {
            masks[0] = 0xff0000;
            masks[1] = 0x00ff00;
            masks[2] = 0x0000ff;
            masks[3] = 0xff000000;
        }
    }
    const Channel red(masks[0]), green(masks[1]), blue(masks[2]), alphaChannel(masks[3]);
    // Stays empty for other depths, which sends decodeIconDib to the 1-bit mask.
    if (alpha && bitCount == 32) alpha->assign(std::size_t(width) * height, 255);

    for (int r = 0; r < height; ++r) {
        const std::uint8_t* in_row = data.data() + std::size_t(r) * stride;
        // Rows are placed by their distance from the top: in a bottom-up bitmap of 10 rows, stored
        // row 0 goes to row 9.
        const int fromTop = layout.topDown ? r : height - 1 - r;
        std::uint8_t* out = image.rowFromTop(fromTop);
        switch (bitCount) {
            case 1:
            case 4:
            case 8:
            case 24:
                // Copies whole rows with their padding, so it relies on the image rows being no
                // longer than the file's stride at these depths.
                std::memcpy(out, in_row, std::size_t(image.rowStride()));
                break;
            case 2:
                for (int x = 0; x < width; ++x)
                    putPaletteIndex(out, x, 4, packedIndex(in_row, x, 2));
                break;
            default:
                for (int x = 0; x < width; ++x) {
                    std::uint32_t pixel;
                    if (bitCount == 16)
                        pixel = std::uint32_t(in_row[2 * x]) | std::uint32_t(in_row[2 * x + 1])
                                                                   << 8;
                    else
                        pixel = std::uint32_t(in_row[4 * x]) |
                                std::uint32_t(in_row[4 * x + 1]) << 8 |
                                std::uint32_t(in_row[4 * x + 2]) << 16 |
                                std::uint32_t(in_row[4 * x + 3]) << 24;
                    out[3 * x] = blue.value(pixel);
                    out[3 * x + 1] = green.value(pixel);
                    out[3 * x + 2] = red.value(pixel);
                    // Stored top row first, whatever the file's row order; decodeIconDib turns it
                    // over.
                    if (alpha && bitCount == 32)
                        (*alpha)[std::size_t(fromTop) * width + x] = alphaChannel.value(pixel);
                }
        }
    }
    return true;
}

}  // namespace

// Checks the 14-byte file header and takes the pixel offset from its last field; the information
// header follows directly.
bool decodeBmp(std::span<const std::uint8_t> bytes, Image& image) {
    ImageReader in(bytes);
    if (in.u8() != 'B' || in.u8() != 'M') return fail(image, "Not a BMP");
    in.le32();
    in.le32();
    const std::uint32_t pixelOffset = in.le32();
    if (in.overrun()) return fail(image, "Error reading BMP info");
    return decodeDib(bytes, 14, pixelOffset, false, image, nullptr, nullptr);
}

bool decodeIconDib(std::span<const std::uint8_t> dib, Image& image) {
    std::vector<std::uint8_t> alpha;
    std::size_t pixelEnd = 0;
    if (!decodeDib(dib, 0, 0, true, image, &alpha, &pixelEnd)) return false;
    const int width = image.width();
    const int height = image.height();
    image.createOpacityPlane();
    std::vector<std::uint8_t>& plane = image.opacityPlane();
    // Alpha that is 0 throughout would hide the whole icon, so it counts as absent and the mask
    // decides.
    const bool hasAlpha = std::any_of(alpha.begin(), alpha.end(), [](auto a) { return a != 0; });
    if (hasAlpha) {
        // The opacity plane holds the bottom row first while alpha holds the top row first: with
        // 32 rows, alpha row 0 goes to plane row 31.
        for (int y = 0; y < height; ++y)
            std::copy_n(alpha.begin() + std::ptrdiff_t(y) * width, width,
                        plane.begin() + std::ptrdiff_t(height - 1 - y) * width);
        return true;
    }
    // The AND mask: 1-bit rows, bottom row first, 1 = transparent.
    const std::size_t maskStride = std::size_t((width + 31) / 32 * 4);
    // The mask starts where decodeDib stopped reading pixels.
    ImageReader in(dib);
    in.seek(pixelEnd);
    std::span<const std::uint8_t> mask = in.take(maskStride * std::size_t(height));
    if (mask.empty()) return fail(image, "Error reading icon mask");
    // Mask and plane both start at the bottom row, so y needs no turning here.
    for (int y = 0; y < height; ++y) {
        const std::uint8_t* row = mask.data() + std::size_t(y) * maskStride;
        for (int x = 0; x < width; ++x)
            plane[std::size_t(y) * width + x] = packedIndex(row, x, 1) ? 0 : 255;
    }
    return true;
}

}  // namespace tavrel::menu
