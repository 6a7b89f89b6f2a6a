// SPDX-License-Identifier: GPL-3.0-or-later
#include "menu/tga_decoder.h"

#include <algorithm>
#include <vector>

#include "menu/image.h"
#include "menu/image_reader.h"

namespace tavrel::menu {

namespace {

// Decodes a TGA picture into an Image: 24-bit for true colour, 8-bit with a palette for mapped and
// grey pictures. decodeTga reads the header and rejects unsupported combinations, then reads the
// colour map and unpacks the pixels into a buffer in file order. Only then does it create the
// image, fill its palette and copy the pixels to their places, turning them as the descriptor
// asks. colourFrom translates the colours of both map entries and true-colour pixels. The format
// checks go through fail, which stores the message in the image and returns false, so they can
// report and leave in one statement.
bool fail(Image& image, const char* text) {
    image.setLastError(text);
    return false;
}

struct Colour {
    std::uint8_t blue = 0, green = 0, red = 0, alpha = 255;
};

// Reads (depth + 7) / 8 bytes. The 5-bit channels are stretched so that 31 becomes 255 and 16
// becomes 131, and the top bit of the 16-bit word becomes an alpha of 255 or 0. Whether that alpha
// is used is up to the caller.
Colour colourFrom(const std::uint8_t* bytes, int depth) {
    Colour c;
    switch (depth) {
        case 15:
        case 16: {
            const int value = bytes[0] | bytes[1] << 8;
            c.blue = std::uint8_t((value & 0x1f) * 255 / 31);
            c.green = std::uint8_t((value >> 5 & 0x1f) * 255 / 31);
            c.red = std::uint8_t((value >> 10 & 0x1f) * 255 / 31);
            c.alpha = (value & 0x8000) ? 255 : 0;
            break;
        }
        case 24:
        case 32:
            c.blue = bytes[0];
            c.green = bytes[1];
            c.red = bytes[2];
            c.alpha = depth == 32 ? bytes[3] : 255;
            break;
        default:
            c.blue = c.green = c.red = bytes[0];
    }
    return c;
}

}  // namespace

bool decodeTga(std::span<const std::uint8_t> bytes, Image& image) {
    ImageReader in(bytes);
    const int idLength = in.u8();
    const int mapType = in.u8();
    const int imageType = in.u8();
    const int mapFirst = in.le16();
    const int mapLength = in.le16();
    const int mapDepth = in.u8();
    // The picture's origin on the screen; these two fields are read only to reach the width.
    in.le16();
    in.le16();
    const int width = in.le16();
    const int height = in.le16();
    const int depth = in.u8();
    const int descriptor = in.u8();
    if (in.overrun()) return fail(image, "Error reading TGA header");
    const int kind = imageType & 7;  // 1 mapped, 2 true colour, 3 grey; +8 run-length
    const bool runLength = imageType & 8;
    // The mask lets through bits 0, 1 and 3, and kind 0 is refused, which leaves types 1, 2, 3, 9,
    // 10 and 11. Type 10, for example, is true colour (2) with run-length packets (8).
    if ((imageType & ~0xb) != 0 || kind == 0 || mapType > 1) return fail(image, "Not a TGA");
    if (width < 1 || height < 1) return fail(image, "Invalid TGA size");
    // Both sides can be 65535, whose product does not fit in a 32-bit int.
    if (std::int64_t(width) * height > kMaxImagePixels) return fail(image, "TGA too large");
    const bool mapped = kind == 1;
    if (mapped && (mapType != 1 || depth != 8)) return fail(image, "Unsupported TGA colour map");
    if (kind == 2 && depth != 15 && depth != 16 && depth != 24 && depth != 32)
        return fail(image, "Unsupported TGA bit depth");
    if (kind == 3 && depth != 8) return fail(image, "Unsupported TGA bit depth");
    if (mapType == 1 && mapDepth != 15 && mapDepth != 16 && mapDepth != 24 && mapDepth != 32)
        return fail(image, "Unsupported TGA colour map");
    // Keeps every palette index written further down within 0 to 255. Other pictures don't use
    // their map, so its range is not limited for them.
    if (mapped && mapFirst + mapLength > 256) return fail(image, "TGA palette out of range");

    in.skip(std::size_t(idLength));
    std::vector<Colour> map;
    // A map can accompany true-colour and grey pictures too and must be read there as well,
    // because the pixels follow it.
    if (mapType == 1) {
        const int entryBytes = (mapDepth + 7) / 8;
        std::span<const std::uint8_t> table = in.take(std::size_t(mapLength) * entryBytes);
        // An empty result means missing data only when entries were expected; a map of length 0 is
        // allowed.
        if (mapLength > 0 && table.empty()) return fail(image, "Error reading TGA palette");
        for (int i = 0; i < mapLength; ++i)
            map.push_back(colourFrom(table.data() + std::size_t(i) * entryBytes, mapDepth));
    }

    const int pixelBytes = (depth + 7) / 8;
    const std::size_t pixelCount = std::size_t(width) * std::size_t(height);
    // Raw data must be in the file before anything is allocated for it.
    if (!runLength && in.remaining() / std::size_t(pixelBytes) < pixelCount)
        return fail(image, "Error reading TGA pixels");
    // A run-length packet stands for at most 128 pixels.
    if (runLength && in.remaining() < (pixelCount + 127) / 128)
        return fail(image, "Error reading TGA pixels");
    // Holds the unpacked pixels in file order. The checks above limit its size to 128 pixels for
    // each byte left in the file; 129 run-length pixels, for instance, need at least 2 bytes.
    std::vector<std::uint8_t> raw(pixelCount * std::size_t(pixelBytes));
    if (runLength) {
        std::size_t done = 0;
        while (done < pixelCount) {
            // The low seven bits hold the count minus one and the top bit selects a repeat: 0x83
            // repeats one pixel 4 times, 0x03 is followed by 4 separate pixels.
            const int header = in.u8();
            const std::size_t count = std::size_t((header & 0x7f) + 1);
            if (in.overrun()) return fail(image, "Error reading TGA pixels");
            // Packets may run across row ends, as done counts through the whole picture. One that
            // passes the picture's end is cut: with 2 pixels to go, a packet of 5 writes 2. A
            // packet of separate pixels must still be present in full.
            const std::size_t used = std::min(count, pixelCount - done);
            if (header & 0x80) {
                std::span<const std::uint8_t> value = in.take(std::size_t(pixelBytes));
                if (value.empty()) return fail(image, "Error reading TGA pixels");
                for (std::size_t i = 0; i < used; ++i)
                    std::copy(value.begin(), value.end(),
                              raw.begin() + std::ptrdiff_t((done + i) * pixelBytes));
            } else {
                std::span<const std::uint8_t> values = in.take(count * std::size_t(pixelBytes));
                if (values.empty()) return fail(image, "Error reading TGA pixels");
                std::copy_n(values.begin(), std::ptrdiff_t(used * pixelBytes),
                            raw.begin() + std::ptrdiff_t(done * pixelBytes));
            }
            done += used;
        }
    } else {
        std::span<const std::uint8_t> values = in.take(raw.size());
        std::copy(values.begin(), values.end(), raw.begin());
    }

    const bool trueColour = kind == 2;
    if (!image.create(width, height, trueColour ? 24 : 8)) return false;
    const int alphaBits = descriptor & 0x0f;
    // The descriptor has to announce alpha bits. A 32-bit picture that declares none gets no
    // opacity plane and its fourth byte is dropped.
    const bool hasAlpha =
        trueColour && ((depth == 32 && alphaBits > 0) || (depth == 16 && alphaBits == 1));
    if (mapped) {
        for (std::size_t i = 0; i < map.size(); ++i) {
            // The map's first entry belongs to pixel value mapFirst, not 0, so pixels can be
            // copied below without adjusting them.
            PaletteEntry& entry = image.palette()[std::size_t(mapFirst) + i];
            entry.blue = map[i].blue;
            entry.green = map[i].green;
            entry.red = map[i].red;
            entry.reserved = map[i].alpha;
        }
    } else if (!trueColour) {
        for (int i = 0; i < 256; ++i) {
            PaletteEntry& entry = image.palette()[std::size_t(i)];
            entry.blue = entry.green = entry.red = std::uint8_t(i);
        }
    }
    if (hasAlpha) image.createOpacityPlane();
    const bool rightToLeft = descriptor & 0x10;
    const bool topDown = descriptor & 0x20;
    for (int r = 0; r < height; ++r) {
        // Unless the descriptor says top-down, the file's first row is the bottom one: with height
        // 3, r = 0 goes to y = 2.
        const int y = topDown ? r : height - 1 - r;
        std::uint8_t* out = image.rowFromTop(y);
        for (int c = 0; c < width; ++c) {
            const int x = rightToLeft ? width - 1 - c : c;
            const std::uint8_t* pixel =
                raw.data() + (std::size_t(r) * width + std::size_t(c)) * pixelBytes;
            if (!trueColour) {
                // The byte is already a palette index or a grey level, and the palette filled
                // above gives it its colour.
                out[x] = pixel[0];
                continue;
            }
            const Colour colour = colourFrom(pixel, depth);
            out[3 * x] = colour.blue;
            out[3 * x + 1] = colour.green;
            out[3 * x + 2] = colour.red;
            // The opacity plane is addressed bottom-up with rows of exactly width bytes, unlike
            // the colour rows, which rowFromTop locates. With height 3 the top row, y = 0, is its
            // row 2.
            if (hasAlpha)
                image.opacityPlane()[std::size_t(height - 1 - y) * width + x] = colour.alpha;
        }
    }
    return true;
}

}  // namespace tavrel::menu
