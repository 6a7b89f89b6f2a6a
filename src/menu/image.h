// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The menu side's image object: one decoded picture (palette or 24-bit, rows bottom-up), loaded
// by extension, drawn scaled onto 24-bit surfaces, resampled, saved as BMP. Sizes in pixels. The
// image owns its pixels, a SurfaceView never does. Nothing throws: failures set lastError().
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace tavrel::menu {

// File type codes of load and save.
enum class ImageType { Bmp = 0, Gif = 1, Jpeg = 2, Ico = 3, Tga = 4, Pcx = 5, Wmf = 6, Wbmp = 7 };

// Pictures whose pixel count exceeds this are refused by every decoder and by create().
inline constexpr std::int64_t kMaxImagePixels = 64LL * 1024 * 1024;
// 72 dots per inch.
inline constexpr std::int32_t kPixelsPerMetre = 2835;

// The 40-byte bitmap information header, field by field.
struct BitmapInfoHeader {
    std::uint32_t size = 40;
    std::int32_t width = 0;
    std::int32_t height = 0;  // positive: rows stored bottom-up
    std::uint16_t planes = 1;
    std::uint16_t bitCount = 0;
    std::uint32_t compression = 0;
    std::uint32_t imageSize = 0;  // row stride x height
    std::int32_t xPixelsPerMetre = kPixelsPerMetre;
    std::int32_t yPixelsPerMetre = kPixelsPerMetre;
    std::uint32_t coloursUsed = 0;
    std::uint32_t coloursImportant = 0;
};

struct PaletteEntry {
    std::uint8_t blue = 0;
    std::uint8_t green = 0;
    std::uint8_t red = 0;
    std::uint8_t reserved = 0;
};

// A colour as 0x00BBGGRR, the form the menu settings store text colours in.
constexpr std::uint32_t colourRef(std::uint8_t red, std::uint8_t green, std::uint8_t blue) {
    return std::uint32_t(red) | std::uint32_t(green) << 8 | std::uint32_t(blue) << 16;
}
inline constexpr std::uint32_t kMagenta = colourRef(255, 0, 255);

// Rectangle in surface pixels; right and bottom exclusive.
struct PixelRect {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
};

// A 24-bit pixel buffer owned by someone else (a page surface, a thumbnail buffer): blue, green,
// red bytes per pixel, `stride` bytes per row, rows top-down or bottom-up as stored.
struct SurfaceView {
    std::uint8_t* pixels = nullptr;  // first stored row
    int width = 0;
    int height = 0;
    int stride = 0;  // bytes per stored row, at least 3 x width
    bool bottomUp = true;

    // Row y counted from the top of the picture.
    std::uint8_t* rowFromTop(int y) const {
        const int stored = bottomUp ? height - 1 - y : y;
        return pixels + std::ptrdiff_t(stored) * stride;
    }
};

class Image {
public:
    Image() = default;

    // A blank picture (pixels and palette zero). bitCount 2-3 becomes 4, 5-7 becomes 8, above 8
    // becomes 24. False (and lastError) for sizes below 1 or above kMaxImagePixels.
    bool create(int width, int height, int bitCount);
    // Frees pixels, palette, opacity plane and scaled copy; the flags keep their values.
    void release();
    bool isEmpty() const { return m_pixels.empty(); }

    int width() const { return m_header.width; }
    int height() const { return m_header.height; }
    int bitCount() const { return m_header.bitCount; }
    int rowStride() const { return m_rowStride; }
    bool isTrueColour() const { return m_header.bitCount == 24; }
    const BitmapInfoHeader& header() const { return m_header; }

    // 2, 16 or 256 entries for bit counts 1, 4, 8; empty for 24.
    std::vector<PaletteEntry>& palette() { return m_palette; }
    const std::vector<PaletteEntry>& palette() const { return m_palette; }

    // height() rows of rowStride() bytes, bottom row first.
    std::uint8_t* pixels() { return m_pixels.data(); }
    const std::uint8_t* pixels() const { return m_pixels.data(); }
    std::uint8_t* rowFromTop(int y) { return m_pixels.data() + rowOffset(y); }
    const std::uint8_t* rowFromTop(int y) const { return m_pixels.data() + rowOffset(y); }
    // Colour of the pixel at column x, row y from the top (palette looked up), as 0x00BBGGRR.
    std::uint32_t colourAt(int x, int y) const;

    // Optional, width x height bytes, rows unpadded and in the same order as the pixel rows
    // (bottom row first); 255 = opaque. Empty when the picture has none.
    bool hasOpacityPlane() const { return !m_opacity.empty(); }
    std::vector<std::uint8_t>& opacityPlane() { return m_opacity; }
    const std::vector<std::uint8_t>& opacityPlane() const { return m_opacity; }
    void createOpacityPlane(std::uint8_t fill = 255);
    // Opacity of column x, row y from the top; 255 without a plane.
    std::uint8_t opacityAt(int x, int y) const;

    int transparentIndex() const { return m_transparentIndex; }  // -1 = none
    void setTransparentIndex(int index) { m_transparentIndex = index; }
    std::uint32_t transparentColour() const { return m_transparentColour; }  // 0x00BBGGRR
    void setTransparentColour(std::uint32_t colour) { m_transparentColour = colour; }
    int globalOpacity() const { return m_globalOpacity; }  // 0..255
    void setGlobalOpacity(int opacity);
    bool usePaletteReservedAsOpacity() const { return m_useReservedAsOpacity; }
    void setUsePaletteReservedAsOpacity(bool on) { m_useReservedAsOpacity = on; }
    bool opacityEnabled() const { return m_opacityEnabled; }
    void setOpacityEnabled(bool on) { m_opacityEnabled = on; }
    bool transparencyEnabled() const { return m_transparencyEnabled; }
    void setTransparencyEnabled(bool on) { m_transparencyEnabled = on; }
    bool enabled() const { return m_enabled; }
    void setEnabled(bool on) { m_enabled = on; }

    const std::string& lastError() const { return m_lastError; }
    void setLastError(std::string text) { m_lastError = std::move(text); }

    // Size of the cached 24-bit scaled copy; the picture's own size right after creation.
    int scaledWidth() const { return m_scaledWidth; }
    int scaledHeight() const { return m_scaledHeight; }

    // Type from the text after the last "." (lower-cased): bmp, gif, jpg/jpeg, ico, tga, pcx,
    // wmf. Any other extension, or none, fails without opening the file. On failure the image is
    // left empty and lastError says why. largerSideAtLeast above 0 lets a JPEG come back
    // reduced while its larger side keeps at least that many pixels (for thumbnails).
    bool loadImageByExtension(const std::string& path, int largerSideAtLeast = 0);
    // The same decoders over bytes already in memory (the file's whole content).
    bool loadFromMemory(ImageType type, std::span<const std::uint8_t> bytes,
                        int largerSideAtLeast = 0);

    // Composes the picture scaled to width x height at (x, y) over `source`, inside clip, and
    // writes the result to `target` at (x + dx, y + dy). Callers pass the target as source.
    void drawStretched(const SurfaceView& target, const SurfaceView& source, int x, int y,
                       int width, int height, int opacity, const PixelRect& clip, int dx = 0,
                       int dy = 0);
    // The same composition in place into a buffer, clipped only by the buffer's bounds.
    void drawOnBuffer(const SurfaceView& buffer, int x, int y, int width, int height, int opacity);
    // Replaces the picture by a copy of the new size (area averaging when a true-colour
    // picture shrinks both ways, bilinear otherwise). Nothing when either size is 0.
    void resampleInPlace(int newWidth, int newHeight);

    // A 24-bit picture of the surface's size holding a copy of its pixels.
    bool createFromBitmap(const SurfaceView& bitmap);
    // Writes the picture as an uncompressed BMP file (replacing any file); false when the file
    // cannot be written, with "path: reason" in error when given.
    bool saveBmp24(const std::string& path, std::string* error = nullptr) const;

private:
    std::size_t rowOffset(int yFromTop) const {
        return std::size_t(m_header.height - 1 - yFromTop) * std::size_t(m_rowStride);
    }
    bool ensureScaledCopy(int width, int height);
    void drawComposed(const SurfaceView& target, const SurfaceView& source, const PixelRect& dest,
                      int skipX, int skipY, int width, int height, int opacity, int dx, int dy,
                      bool inPlace);

    BitmapInfoHeader m_header;
    int m_rowStride = 0;
    std::vector<PaletteEntry> m_palette;
    std::vector<std::uint8_t> m_pixels;
    std::vector<std::uint8_t> m_opacity;
    int m_transparentIndex = -1;
    std::uint32_t m_transparentColour = 0;
    int m_globalOpacity = 255;
    bool m_useReservedAsOpacity = false;
    bool m_opacityEnabled = true;
    bool m_transparencyEnabled = false;
    bool m_enabled = true;
    std::string m_lastError;
    std::vector<std::uint8_t> m_scaled;  // 24-bit rows rounded up to 4 bytes, bottom row first
    int m_scaledWidth = 0;
    int m_scaledHeight = 0;
};

}  // namespace tavrel::menu
