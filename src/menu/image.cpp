// SPDX-License-Identifier: GPL-3.0-or-later
#include "menu/image.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>

#include "base/file.h"
#include "menu/bmp_decoder.h"
#include "menu/bmp_writer.h"
#include "menu/gif_decoder.h"
#include "menu/ico_decoder.h"
#include "menu/image_reader.h"
#include "menu/jpeg_decoder.h"
#include "menu/pcx_decoder.h"
#include "menu/resampler.h"
#include "menu/tga_decoder.h"
#include "menu/wmf_decoder.h"

namespace tavrel::menu {

namespace {

// Larger files are not pictures anyone would use as a background; 64 megapixels of 32-bit
// pixels plus headers fit well below it.
constexpr long kMaxFileBytes = 320L * 1024 * 1024;

// Pixels are stored blue first while colourRef takes red first, hence the reversed indexes.
std::uint32_t pixelColour(const std::uint8_t* bgr) { return colourRef(bgr[2], bgr[1], bgr[0]); }

std::uint32_t paletteColour(const PaletteEntry& entry) {
    return colourRef(entry.red, entry.green, entry.blue);
}

// Column or row of the source picture nearest to a position of the scaled picture.
int nearestColumn(int u, int sourceSize, int scaledSize) {
    // Rounds down, so a shrunk picture takes the left column of each block: from 8 columns to 4, u
    // = 1 gives floor(1 * 2.0) = 2. The clamp keeps float rounding from leaving the picture.
    const float ratio = float(sourceSize) / float(scaledSize);
    return std::clamp(int(std::floor(float(u) * ratio)), 0, sourceSize - 1);
}

// Unlike nearestColumn, this takes the last row that the scaled row covers: from 8 rows to 4, v =
// 1 gives ceil(2 * 2.0) - 1 = 3, where the column rule would give 2.
int nearestRow(int v, int sourceSize, int scaledSize) {
    const float ratio = float(sourceSize) / float(scaledSize);
    return std::clamp(int(std::ceil(float(v + 1) * ratio)) - 1, 0, sourceSize - 1);
}

// 32-bit (blue, green, red, 0) pixels of a true-colour picture, rows top-down.
std::vector<std::uint32_t> toWords(const Image& image) {
    const int width = image.width();
    const int height = image.height();
    std::vector<std::uint32_t> words(std::size_t(width) * std::size_t(height));
    for (int y = 0; y < height; ++y) {
        // Fetching each row through rowFromTop flips the stored order and leaves the row padding
        // out of the words.
        const std::uint8_t* row = image.rowFromTop(y);
        std::uint32_t* out = words.data() + std::size_t(y) * std::size_t(width);
        for (int x = 0; x < width; ++x, row += 3)
            out[x] =
                std::uint32_t(row[0]) | std::uint32_t(row[1]) << 8 | std::uint32_t(row[2]) << 16;
    }
    return words;
}

// Back to bottom-up 24-bit rows of the given stride.
void fromWords(const std::vector<std::uint32_t>& words, int width, int height, int stride,
               std::uint8_t* pixels) {
    for (int y = 0; y < height; ++y) {
        // Word row 0 is the top of the picture and so goes to the last stored row. Padding bytes
        // are not written; the callers pass buffers that are already zeroed.
        std::uint8_t* row = pixels + std::size_t(height - 1 - y) * std::size_t(stride);
        const std::uint32_t* in = words.data() + std::size_t(y) * std::size_t(width);
        for (int x = 0; x < width; ++x, row += 3) {
            row[0] = std::uint8_t(in[x]);
            row[1] = std::uint8_t(in[x] >> 8);
            row[2] = std::uint8_t(in[x] >> 16);
        }
    }
}

// Rounds a row up to whole 32-bit units: 5 pixels at 24 bits are 120 bits, (120 + 31) / 32 = 4
// units, so 16 bytes. The 64-bit product keeps a wide row from overflowing before the division.
int strideFor(int width, int bitCount) {
    return int((std::int64_t(width) * bitCount + 31) / 32 * 4);
}

// A surface must pass this before any pointer into it is formed. A negative stride is refused too;
// bottom-up storage is expressed by the bottomUp flag instead.
bool usable(const SurfaceView& surface) {
    return surface.pixels && surface.width > 0 && surface.height > 0 &&
           surface.stride >= std::int64_t(surface.width) * 3;
}

bool typeFromExtension(const std::string& path, ImageType& type) {
    // A dot in a directory name counts as well: "a.b/pic" yields "b/pic", which matches no entry
    // and is refused.
    const std::size_t dot = path.rfind('.');
    if (dot == std::string::npos) return false;
    std::string extension = path.substr(dot + 1);
    // Folds ASCII letters only, so the result does not depend on the locale.
    for (char& c : extension)
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    static const struct {
        const char* extension;
        ImageType type;
    } kTypes[] = {{"bmp", ImageType::Bmp},   {"gif", ImageType::Gif}, {"jpg", ImageType::Jpeg},
                  {"jpeg", ImageType::Jpeg}, {"ico", ImageType::Ico}, {"tga", ImageType::Tga},
                  {"pcx", ImageType::Pcx},   {"wmf", ImageType::Wmf}};
    for (const auto& entry : kTypes) {
        if (extension == entry.extension) {
            type = entry.type;
            return true;
        }
    }
    return false;
}

}  // namespace

bool Image::create(int width, int height, int bitCount) {
    // The old picture goes before the size is checked, so a refused size leaves the image empty.
    // The 64-bit product in the check keeps huge sides from wrapping past the limit.
    release();
    if (width < 1 || height < 1 || std::int64_t(width) * height > kMaxImagePixels) {
        m_lastError = "Invalid image size";
        return false;
    }
    if (bitCount <= 1)
        bitCount = 1;
    else if (bitCount <= 4)
        bitCount = 4;
    else if (bitCount <= 8)
        bitCount = 8;
    else
        bitCount = 24;
    m_header = BitmapInfoHeader{};
    m_header.width = width;
    m_header.height = height;
    m_header.bitCount = std::uint16_t(bitCount);
    // The pixel limit checked above keeps the stride within int and the image size within 32 bits.
    m_rowStride = strideFor(width, bitCount);
    m_header.imageSize = std::uint32_t(m_rowStride) * std::uint32_t(height);
    // One entry for each value an index can take, e.g. 16 for 4 bits. Lookups do not check the
    // index, so code that replaces the palette must keep this size.
    if (bitCount <= 8) m_palette.assign(std::size_t(1) << bitCount, PaletteEntry{});
    m_pixels.assign(m_header.imageSize, 0);
    m_scaledWidth = width;
    m_scaledHeight = height;
    return true;
}

void Image::release() {
    m_header = BitmapInfoHeader{};
    m_rowStride = 0;
    // Swapping with an empty temporary gives the memory back, where clear() would keep the
    // capacity. The last error is left alone, as are the flags.
    std::vector<PaletteEntry>().swap(m_palette);
    std::vector<std::uint8_t>().swap(m_pixels);
    std::vector<std::uint8_t>().swap(m_opacity);
    std::vector<std::uint8_t>().swap(m_scaled);
    m_scaledWidth = 0;
    m_scaledHeight = 0;
}

std::uint32_t Image::colourAt(int x, int y) const {
    // Neither coordinate is checked; both must lie inside the picture.
    const std::uint8_t* row = rowFromTop(y);
    if (isTrueColour()) return pixelColour(row + std::size_t(x) * 3);
    const int index = packedIndex(row, x, bitCount());
    return paletteColour(m_palette[std::size_t(index)]);
}

void Image::createOpacityPlane(std::uint8_t fill) {
    // The size comes from the header, so the picture must already have its dimensions. A plane
    // that exists is overwritten.
    m_opacity.assign(std::size_t(width()) * std::size_t(height()), fill);
}

std::uint8_t Image::opacityAt(int x, int y) const {
    if (m_opacity.empty()) return 255;
    // Rows of the plane have no padding, so the step is width() and not the row stride, though the
    // bottom row still comes first.
    return m_opacity[std::size_t(height() - 1 - y) * std::size_t(width()) + std::size_t(x)];
}

// The range matters to drawComposed, which scales by (opacity + 1) / 256 and relies on a result of
// 0 to 255.
void Image::setGlobalOpacity(int opacity) { m_globalOpacity = std::clamp(opacity, 0, 255); }

bool Image::loadFromMemory(ImageType type, std::span<const std::uint8_t> bytes,
                           int largerSideAtLeast) {
    // Decoding goes into a separate image, so whatever a failing decoder leaves behind does not
    // reach this object.
    Image fresh;
    bool ok = false;
    switch (type) {
        case ImageType::Bmp:
            ok = decodeBmp(bytes, fresh);
            break;
        case ImageType::Gif:
            ok = decodeGif(bytes, fresh);
            break;
        case ImageType::Jpeg:
            ok = decodeJpeg(bytes, fresh, largerSideAtLeast);
            break;
        case ImageType::Ico:
            ok = decodeIco(bytes, fresh);
            break;
        case ImageType::Tga:
            ok = decodeTga(bytes, fresh);
            break;
        case ImageType::Pcx:
            ok = decodePcx(bytes, fresh);
            break;
        case ImageType::Wmf:
            ok = decodeWmf(bytes, fresh);
            break;
        // This type has no decoder: ok stays false and the text set here becomes the image's
        // error.
        case ImageType::Wbmp:
            fresh.setLastError("Unsupported operation for this format");
            break;
    }
    // A decoder's success counts only if it left pixels and the row stride that strideFor gives
    // for its width and depth.
    if (ok &&
        (fresh.isEmpty() || fresh.rowStride() != strideFor(fresh.width(), fresh.bitCount()))) {
        ok = false;
        fresh.setLastError("Decoder produced no picture");
    }
    if (!ok) {
        // A failed load also drops the picture held before, but its flags stay. The error is set
        // from the separate image, which release() does not touch.
        release();
        m_lastError = fresh.lastError().empty() ? "Cannot decode picture" : fresh.lastError();
        return false;
    }
    // The cached size must equal the picture's own size after a load. The move that follows
    // replaces the flags too, so opacity, transparency and enabled settings made before a
    // successful load are lost and must be set again.
    fresh.m_scaledWidth = fresh.width();
    fresh.m_scaledHeight = fresh.height();
    *this = std::move(fresh);
    return true;
}

bool Image::loadImageByExtension(const std::string& path, int largerSideAtLeast) {
    ImageType type;
    // Only the name decides the type; the content is not examined to choose a decoder.
    if (!typeFromExtension(path, type)) {
        release();
        m_lastError = "Unknown picture type: " + path;
        return false;
    }
    base::File file = base::File::openForReading(path);
    if (!file) {
        release();
        m_lastError = file.error();
        return false;
    }
    std::vector<std::uint8_t> bytes;
    // A known size lets an oversized file be refused before it is read and the buffer be reserved
    // in one step. Without a size, the limit inside the loop does the work.
    if (const std::optional<std::uint64_t> size = file.regularFileSize()) {
        if (*size > std::uint64_t(kMaxFileBytes)) {
            release();
            m_lastError = path + ": file too large for a picture";
            return false;
        }
        bytes.reserve(std::size_t(*size));
    }
    std::uint8_t chunk[65536];
    for (;;) {
        // An empty optional is a read error, while a count of 0 is the end of the file.
        const std::optional<std::size_t> read = file.read(chunk, sizeof chunk);
        if (!read) {
            release();
            m_lastError = path + ": read error";
            return false;
        }
        const std::size_t got = *read;
        if (got == 0) break;
        // Checked before the insert, so the buffer stays within the limit even when no size was
        // reported or the file grows during reading.
        if (bytes.size() + got > std::size_t(kMaxFileBytes)) {
            release();
            m_lastError = path + ": file too large for a picture";
            return false;
        }
        bytes.insert(bytes.end(), chunk, chunk + got);
    }
    return loadFromMemory(type, bytes, largerSideAtLeast);
}

bool Image::ensureScaledCopy(int width, int height) {
    // At its own size the picture needs no copy, and drawComposed then reads m_pixels directly.
    if (width == this->width() && height == this->height()) return true;
    // Only one scaled size is kept, so drawing alternately at two sizes resamples each time.
    if (width == m_scaledWidth && height == m_scaledHeight && !m_scaled.empty()) return true;
    if (std::int64_t(width) * height > kMaxImagePixels) return false;
    std::vector<std::uint32_t> scaled(std::size_t(width) * std::size_t(height));
    // The top row is the last one stored, so starting there with a negative stride hands the
    // resampler the rows top-down without copying them.
    resampleBilinear24(rowFromTop(0), -std::ptrdiff_t(m_rowStride), this->width(), this->height(),
                       scaled.data(), width, height);
    const int stride = strideFor(width, 24);
    m_scaled.assign(std::size_t(stride) * std::size_t(height), 0);
    fromWords(scaled, width, height, stride, m_scaled.data());
    m_scaledWidth = width;
    m_scaledHeight = height;
    return true;
}

void Image::drawComposed(const SurfaceView& target, const SurfaceView& source,
                         const PixelRect& dest, int skipX, int skipY, int width, int height,
                         int opacity, int dx, int dy, bool inPlace) {
    // dest is the visible part, already clipped by the caller to the surface being read. skipX and
    // skipY count the scaled pixels cut off at its left and top, while width and height remain the
    // full scaled size.
    const int visibleWidth = dest.right - dest.left;
    const int visibleHeight = dest.bottom - dest.top;
    if (visibleWidth <= 0 || visibleHeight <= 0) return;
    const bool trueColour = isTrueColour();
    // Only true colour uses the smooth scaled copy. Palette pictures are sampled by nearest pixel
    // in the loop below, so their colours stay exact palette entries.
    if (trueColour && !ensureScaledCopy(width, height)) return;
    const bool ownSize = width == this->width() && height == this->height();
    const int scaledStride = ownSize ? m_rowStride : strideFor(width, 24);
    const std::uint8_t* scaledPixels = ownSize ? m_pixels.data() : m_scaled.data();

    // The pixels under the picture, composed in a temporary copy and written back at the
    // moved place (in place, the copy is the target itself).
    std::vector<std::uint8_t> work;
    // The surfaces may share one buffer, and with a small dx or dy the moved place overlaps the
    // pixels still to be read. Copying everything first keeps results from being read back as
    // background.
    if (!inPlace) {
        work.resize(std::size_t(visibleWidth) * 3 * std::size_t(visibleHeight));
        for (int v = 0; v < visibleHeight; ++v)
            std::memcpy(work.data() + std::size_t(v) * visibleWidth * 3,
                        source.rowFromTop(dest.top + v) + std::size_t(dest.left) * 3,
                        std::size_t(visibleWidth) * 3);
    }

    // An active opacity plane takes precedence over the transparent colour. Without one, drawing
    // in place honours that colour as soon as a transparent index is set, even with
    // m_transparencyEnabled off.
    const bool hasPlane = hasOpacityPlane() && m_opacityEnabled;
    const bool skipTransparent =
        !hasPlane && (m_transparencyEnabled || (inPlace && m_transparentIndex >= 0));
    const int sourceWidth = this->width();
    const int sourceHeight = this->height();
    // The column mapping is the same for every row, so it is worked out once. With a 50-pixel
    // picture drawn 100 wide and 10 columns cut off, the first entry is floor(10 * 0.5) = 5.
    std::vector<int> nearestColumns(static_cast<std::size_t>(visibleWidth));
    for (int i = 0; i < visibleWidth; ++i)
        nearestColumns[std::size_t(i)] = nearestColumn(skipX + i, sourceWidth, width);

    for (int v = 0; v < visibleHeight; ++v) {
        const int scaledRow = skipY + v;
        const int sourceRow = nearestRow(scaledRow, sourceHeight, height);
        std::uint8_t* out = inPlace ? target.rowFromTop(dest.top + v) + std::size_t(dest.left) * 3
                                    : work.data() + std::size_t(v) * visibleWidth * 3;
        // Scaled rows are stored bottom-up, hence the reversed row number.
        const std::uint8_t* scaledLine =
            trueColour ? scaledPixels + std::size_t(height - 1 - scaledRow) * scaledStride
                       : nullptr;
        const std::uint8_t* paletteLine = trueColour ? nullptr : rowFromTop(sourceRow);
        for (int i = 0; i < visibleWidth; ++i, out += 3) {
            const int sourceColumn = nearestColumns[std::size_t(i)];
            std::uint8_t blue, green, red;
            // The plane keeps the source size, so opacity is looked up at the nearest source pixel
            // even when the colour comes from the scaled copy.
            int alpha = opacityAt(sourceColumn, sourceRow);
            // Adding 1 lets full opacity through unchanged: 255 * 256 / 256 = 255. A global value
            // of 128 gives 255 * 129 / 256 = 128, and 0 gives 0.
            alpha = alpha * (m_globalOpacity + 1) / 256;
            if (trueColour) {
                const std::uint8_t* pixel = scaledLine + std::size_t(skipX + i) * 3;
                blue = pixel[0];
                green = pixel[1];
                red = pixel[2];
            } else {
                const int index = packedIndex(paletteLine, sourceColumn, bitCount());
                const PaletteEntry& entry = m_palette[std::size_t(index)];
                blue = entry.blue;
                green = entry.green;
                red = entry.red;
                // The reserved byte scales in the same way, so an entry whose byte is 0 becomes
                // fully transparent while this flag is on.
                if (m_useReservedAsOpacity) alpha = alpha * (entry.reserved + 1) / 256;
            }
            // The caller's opacity applies to pixels that are still fully opaque; one already made
            // translucent keeps its own value. The next line overrides both when opacity is
            // switched off.
            if (alpha == 255) alpha = opacity;
            if (!m_opacityEnabled) alpha = 255;
            // The comparison is by colour and not by index, so another palette entry of the same
            // colour is skipped as well.
            if (skipTransparent && colourRef(red, green, blue) == m_transparentColour) continue;
            if (alpha == 0) continue;
            // A plain copy keeps the colour exact, since the blend below divides by 256: at alpha
            // 255 it would turn 200 into 200 * 255 >> 8 = 199.
            if (alpha == 255) {
                out[0] = blue;
                out[1] = green;
                out[2] = red;
            } else {
                // Blending 200 over 100 at alpha 128 gives (25600 + 12700) >> 8 = 149. The weights
                // add up to 255, so the sum is at most 65025 and the result fits a byte.
                out[0] = std::uint8_t((blue * alpha + out[0] * (255 - alpha)) >> 8);
                out[1] = std::uint8_t((green * alpha + out[1] * (255 - alpha)) >> 8);
                out[2] = std::uint8_t((red * alpha + out[2] * (255 - alpha)) >> 8);
            }
        }
    }

    if (!inPlace) {
        // The moved place may lie partly outside the target; only the part inside is written.
        for (int v = 0; v < visibleHeight; ++v) {
            const int ty = dest.top + v + dy;
            if (ty < 0 || ty >= target.height) continue;
            // Columns are counted within the visible part. With left 0, dx -10, 100 visible
            // columns and a target 50 wide, the range is 10 to 60, and columns 10 to 59 land on 0
            // to 49.
            const int firstColumn = std::max(0, -(dest.left + dx));
            const int lastColumn = std::min(visibleWidth, target.width - (dest.left + dx));
            if (firstColumn >= lastColumn) continue;
            std::memmove(target.rowFromTop(ty) + std::size_t(dest.left + dx + firstColumn) * 3,
                         work.data() + (std::size_t(v) * visibleWidth + firstColumn) * 3,
                         std::size_t(lastColumn - firstColumn) * 3);
        }
    }
}

void Image::drawStretched(const SurfaceView& target, const SurfaceView& source, int x, int y,
                          int width, int height, int opacity, const PixelRect& clip, int dx,
                          int dy) {
    if (isEmpty() || !m_enabled || width <= 0 || height <= 0) return;
    // The far edges are computed in 64 bits because x + width can exceed int for a far-off
    // position.
    const std::int64_t right = std::int64_t(x) + width;
    const std::int64_t bottom = std::int64_t(y) + height;
    if (x >= clip.right || right <= clip.left || y >= clip.bottom || bottom <= clip.top) return;
    if (!usable(target) || !usable(source)) return;
    // The visible part: inside the clip rectangle and inside the surface the pixels are read
    // from, so no caller's rectangle can reach outside a buffer.
    PixelRect dest;
    // The result may still be empty, which drawComposed checks. Only the source bounds are applied
    // here; the target's are applied after the move by dx and dy.
    dest.left = std::max({x, clip.left, 0});
    dest.top = std::max({y, clip.top, 0});
    dest.right = int(std::min<std::int64_t>({right, clip.right, source.width}));
    dest.bottom = int(std::min<std::int64_t>({bottom, clip.bottom, source.height}));
    // The distance from the requested corner to the visible one is the cut-off part: x = -20
    // clipped at 0 skips 20 scaled columns.
    drawComposed(target, source, dest, dest.left - x, dest.top - y, width, height,
                 std::clamp(opacity, 0, 255), dx, dy, false);
}

void Image::drawOnBuffer(const SurfaceView& buffer, int x, int y, int width, int height,
                         int opacity) {
    if (isEmpty() || !m_enabled || width <= 0 || height <= 0 || !usable(buffer)) return;
    PixelRect dest;
    dest.left = std::max(x, 0);
    dest.top = std::max(y, 0);
    dest.right = int(std::min<std::int64_t>(std::int64_t(x) + width, buffer.width));
    dest.bottom = int(std::min<std::int64_t>(std::int64_t(y) + height, buffer.height));
    // The buffer is both source and target with no offset, so the clipping above already covers
    // the writes and no temporary copy is needed.
    drawComposed(buffer, buffer, dest, dest.left - x, dest.top - y, width, height,
                 std::clamp(opacity, 0, 255), 0, 0, true);
}

void Image::resampleInPlace(int newWidth, int newHeight) {
    if (isEmpty() || newWidth <= 0 || newHeight <= 0) return;
    if (std::int64_t(newWidth) * newHeight > kMaxImagePixels) return;
    const int oldWidth = width();
    const int oldHeight = height();
    // The old picture must stay intact until the end, since its colours and its opacity plane are
    // read while the new one is filled.
    Image result;
    result.create(newWidth, newHeight, bitCount());
    if (isTrueColour()) {
        const std::vector<std::uint32_t> words = toWords(*this);
        std::vector<std::uint32_t> scaled(std::size_t(newWidth) * std::size_t(newHeight));
        // Shrinking one side alone is not enough: 100x100 to 50x200 takes the four-point path.
        if (newWidth < oldWidth && newHeight < oldHeight)
            resampleAreaAverage(words.data(), oldWidth, oldHeight, scaled.data(), newWidth,
                                newHeight);
        else
            resampleFourPoint(words.data(), oldWidth, oldHeight, scaled.data(), newWidth,
                              newHeight);
        fromWords(scaled, newWidth, newHeight, result.rowStride(), result.pixels());
    } else {
        std::vector<std::uint32_t> words(std::size_t(oldWidth) * std::size_t(oldHeight));
        for (int y = 0; y < oldHeight; ++y)
            for (int x = 0; x < oldWidth; ++x) {
                const std::uint32_t colour = colourAt(x, y);  // 0x00BBGGRR
                // colourAt has red in the low byte while the resampler's words have blue there, so
                // the two are swapped: 0x00112233 becomes 0x00332211.
                words[std::size_t(y) * oldWidth + x] =
                    (colour >> 16 & 0xff) | (colour & 0xff00) | (colour & 0xff) << 16;
            }
        std::vector<std::uint32_t> scaled(std::size_t(newWidth) * std::size_t(newHeight));
        resampleFourPoint(words.data(), oldWidth, oldHeight, scaled.data(), newWidth, newHeight);
        // The palette is kept, and each resampled colour is mapped back to its closest entry. That
        // search visits every entry for every new pixel, so large palette pictures cost the most.
        result.palette() = m_palette;
        for (int y = 0; y < newHeight; ++y) {
            std::uint8_t* row = result.rowFromTop(y);
            for (int x = 0; x < newWidth; ++x) {
                const std::uint32_t pixel = scaled[std::size_t(y) * newWidth + x];
                const int blue = int(pixel & 0xff), green = int(pixel >> 8 & 0xff),
                          red = int(pixel >> 16 & 0xff);
                int best = 0;
                // The largest possible distance is 3 * 255 * 255 = 195075, so the first entry
                // beats this start value. On a tie the lower index stays.
                int bestDistance = 1 << 30;
                for (std::size_t i = 0; i < m_palette.size(); ++i) {
                    const PaletteEntry& entry = m_palette[i];
                    const int db = entry.blue - blue, dg = entry.green - green,
                              dr = entry.red - red;
                    const int distance = db * db + dg * dg + dr * dr;
                    if (distance < bestDistance) {
                        bestDistance = distance;
                        best = int(i);
                    }
                }
                putPaletteIndex(row, x, bitCount(), best);
            }
        }
    }
    if (hasOpacityPlane()) {
        result.createOpacityPlane();
        for (int y = 0; y < newHeight; ++y) {
            // The plane is sampled by nearest pixel, not averaged: from 100 rows to 30, y = 29
            // gives int(96.67) = 96. The minimum guards against float rounding past the last row.
            const int sy = std::min(oldHeight - 1, int(float(y) * float(oldHeight) / newHeight));
            for (int x = 0; x < newWidth; ++x) {
                const int sx = std::min(oldWidth - 1, int(float(x) * float(oldWidth) / newWidth));
                result.m_opacity[std::size_t(newHeight - 1 - y) * newWidth + x] = opacityAt(sx, sy);
            }
        }
    }
    // Members are taken over one by one, not by assigning the whole image, so the flags,
    // transparent index and colour, and last error of this object survive.
    m_header = result.m_header;
    m_rowStride = result.m_rowStride;
    m_palette = std::move(result.m_palette);
    m_pixels = std::move(result.m_pixels);
    m_opacity = std::move(result.m_opacity);
    // The cached copy was made from the old pixels and would be wrong for the new ones.
    std::vector<std::uint8_t>().swap(m_scaled);
    m_scaledWidth = newWidth;
    m_scaledHeight = newHeight;
}

bool Image::createFromBitmap(const SurfaceView& bitmap) {
    // create() comes last in the condition, so it runs only for a surface that passed the other
    // tests. A failure at any point ends in an empty image, and the text below replaces the one
    // create() may have set.
    if (!bitmap.pixels || bitmap.width < 1 || bitmap.height < 1 ||
        bitmap.stride < bitmap.width * 3 || !create(bitmap.width, bitmap.height, 24)) {
        release();
        m_lastError = "GetDIBits failed";
        return false;
    }
    // rowFromTop on both sides copes with either storage order, and copying row by row allows the
    // strides to differ.
    for (int y = 0; y < bitmap.height; ++y)
        std::memcpy(rowFromTop(y), bitmap.rowFromTop(y), std::size_t(bitmap.width) * 3);
    return true;
}

bool Image::saveBmp24(const std::string& path, std::string* error) const {
    const std::vector<std::uint8_t> bytes = encodeBmpFile(*this);
    // An empty encoding means there was nothing to write, so the path is not touched. The error
    // pointer may be null.
    if (bytes.empty()) {
        if (error) *error = path + ": no picture to save";
        return false;
    }
    return base::writeWholeFile(path, bytes, error);
}

}  // namespace tavrel::menu
