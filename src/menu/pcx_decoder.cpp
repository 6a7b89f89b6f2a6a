// SPDX-License-Identifier: GPL-3.0-or-later
#include "menu/pcx_decoder.h"

#include <vector>

#include "menu/image.h"
#include "menu/image_reader.h"

namespace tavrel::menu {

namespace {

// Decodes a PCX picture held in memory into an Image. decodePcx checks the header, picks a layout
// from the bits and planes, unpacks all the data into one buffer, fills the palette and then
// converts line by line. The order matters: sizes are limited before the buffer is allocated, and
// the image must be created before its palette and rows are filled. Checks made here report
// through fail, which leaves the message in the image; a missing palette is found only after the
// image was created, so callers must go by the return value.
bool fail(Image& image, const char* text) {
    image.setLastError(text);
    return false;
}

constexpr std::size_t kHeaderSize = 128;

}  // namespace

bool decodePcx(std::span<const std::uint8_t> bytes, Image& image) {
    ImageReader in(bytes);
    const int manufacturer = in.u8();
    const int version = in.u8();
    const int encoding = in.u8();
    const int bits = in.u8();
    const int xMin = in.le16();
    const int yMin = in.le16();
    const int xMax = in.le16();
    const int yMax = in.le16();
    // The fields and the palette below are read straight from bytes, so the full 128-byte header
    // must be there.
    if (in.overrun() || bytes.size() < kHeaderSize) return fail(image, "Error reading PCX header");
    if (manufacturer != 0x0a || version > 5 || encoding > 1) return fail(image, "Not a PCX");
    const std::uint8_t* headerPalette = bytes.data() + 16;
    const int planes = bytes[65];
    const int bytesPerLine = bytes[66] | bytes[67] << 8;
    const int paletteInfo = bytes[68] | bytes[69] << 8;
    // Both corners belong to the picture, so 0 to 639 is 640 pixels wide.
    const int width = xMax - xMin + 1;
    const int height = yMax - yMin + 1;
    if (width < 1 || height < 1) return fail(image, "Invalid PCX size");
    if (std::int64_t(width) * height > kMaxImagePixels) return fail(image, "PCX too large");

    // Packed holds whole palette indices in one plane, Planar16 spreads each index over four
    // one-bit planes, and the true colour layouts give each component its own plane.
    enum class Layout { Packed, Planar16, TrueColour, TrueColourAlpha } layout;
    if (planes == 1 && (bits == 1 || bits == 2 || bits == 4 || bits == 8))
        layout = Layout::Packed;
    else if (bits == 1 && planes == 4)
        layout = Layout::Planar16;
    else if (bits == 8 && planes == 3)
        layout = Layout::TrueColour;
    else if (bits == 8 && planes == 4)
        layout = Layout::TrueColourAlpha;
    else
        return fail(image, "Unsupported PCX format");
    // A plane's line must hold the whole width, or the conversion would read beyond it: 100
    // one-bit pixels need at least 13 bytes.
    if (std::int64_t(bytesPerLine) * 8 < std::int64_t(width) * bits)
        return fail(image, "Corrupted PCX");

    // Runs may cross scan lines and planes, so the whole picture is decoded as one stream.
    const std::size_t lineBytes = std::size_t(bytesPerLine) * planes;
    const std::size_t total = lineBytes * std::size_t(height);
    // The line length is not tied to the width, so it alone could demand gigabytes; four
    // planes of the largest picture, even padded, stay below this.
    if (total > std::size_t(kMaxImagePixels) * 5) return fail(image, "PCX too large");
    // The reader has consumed only the first 12 bytes of the header.
    in.seek(kHeaderSize);
    // A run produces at most 63 bytes per 2 input bytes.
    if (encoding == 1 ? in.remaining() < total / 32 : in.remaining() < total)
        return fail(image, "Error reading PCX data");
    std::vector<std::uint8_t> data(total);
    if (encoding == 0) {
        std::span<const std::uint8_t> raw = in.take(total);
        std::copy(raw.begin(), raw.end(), data.begin());
    } else {
        std::size_t done = 0;
        while (done < total) {
            int value = in.u8();
            std::size_t count = 1;
            // Two set top bits mark a run, with its length in the other six: 0xC5 0x10 gives five
            // bytes of 0x10. Any other byte stands for itself.
            if ((value & 0xc0) == 0xc0) {
                count = std::size_t(value & 0x3f);
                value = in.u8();
            }
            if (in.overrun()) return fail(image, "Error reading PCX data");
            // A run that goes past the end of the picture is cut off there.
            for (std::size_t i = 0; i < count && done < total; ++i)
                data[done++] = std::uint8_t(value);
        }
    }
    // The palette may only begin from here on, so a 0x0c within the picture data is not taken for
    // its marker.
    const std::size_t dataEnd = in.position();

    const bool trueColour = layout == Layout::TrueColour || layout == Layout::TrueColourAlpha;
    // One- and two-bit pictures are widened to four bits a pixel.
    const int outBits = trueColour ? 24 : (layout == Layout::Packed && bits == 8) ? 8 : 4;
    if (!image.create(width, height, outBits)) return false;

    if (!trueColour) {
        std::vector<PaletteEntry>& palette = image.palette();
        if (outBits == 8) {
            // The 256-colour palette follows the data after a 12 byte; without it the picture
            // is greyscale.
            const bool tail = bytes.size() >= 769 && bytes[bytes.size() - 769] == 0x0c &&
                              bytes.size() - 769 >= dataEnd;
            for (int i = 0; i < 256; ++i) {
                PaletteEntry& entry = palette[std::size_t(i)];
                if (tail) {
                    const std::uint8_t* rgb = bytes.data() + bytes.size() - 768 + 3 * i;
                    entry.red = rgb[0];
                    entry.green = rgb[1];
                    entry.blue = rgb[2];
                } else if (paletteInfo == 2 || version == 5) {
                    entry.red = entry.green = entry.blue = std::uint8_t(i);
                }
            }
            if (!tail && paletteInfo != 2 && version != 5)
                return fail(image, "Error reading PCX palette");
        } else if (layout == Layout::Packed && bits == 1) {
            // One-bit pictures ignore the header palette; entry 0 stays as create left it.
            palette[1].red = palette[1].green = palette[1].blue = 255;
        } else {
            for (int i = 0; i < 16; ++i) {
                PaletteEntry& entry = palette[std::size_t(i)];
                entry.red = headerPalette[3 * i];
                entry.green = headerPalette[3 * i + 1];
                entry.blue = headerPalette[3 * i + 2];
            }
        }
    }
    if (layout == Layout::TrueColourAlpha) image.createOpacityPlane();

    for (int y = 0; y < height; ++y) {
        const std::uint8_t* line = data.data() + std::size_t(y) * lineBytes;
        std::uint8_t* out = image.rowFromTop(y);
        switch (layout) {
            case Layout::Packed:
                for (int x = 0; x < width; ++x)
                    putPaletteIndex(out, x, outBits, packedIndex(line, x, bits));
                break;
            case Layout::Planar16:
                for (int x = 0; x < width; ++x) {
                    int index = 0;
                    for (int p = 0; p < 4; ++p)
                        index |= packedIndex(line + std::size_t(p) * bytesPerLine, x, 1) << p;
                    putPaletteIndex(out, x, 4, index);
                }
                break;
            default:
                for (int x = 0; x < width; ++x) {
                    // The planes of a line follow one another as red, green, blue, each
                    // bytesPerLine long, while the image stores blue first.
                    out[3 * x + 2] = line[x];
                    out[3 * x + 1] = line[std::size_t(bytesPerLine) + x];
                    out[3 * x] = line[2 * std::size_t(bytesPerLine) + x];
                    // The fourth plane holds the opacity. Its target is indexed bottom-up by hand,
                    // whereas rowFromTop does that for the colours.
                    if (layout == Layout::TrueColourAlpha)
                        image.opacityPlane()[std::size_t(height - 1 - y) * width + x] =
                            line[3 * std::size_t(bytesPerLine) + x];
                }
        }
    }
    return true;
}

}  // namespace tavrel::menu
