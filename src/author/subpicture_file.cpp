// SPDX-License-Identifier: GPL-3.0-or-later
#include "author/subpicture_file.h"

#include <algorithm>

#include "author/byte_writer.h"
#include "author/letterbox.h"
#include "base/file.h"
#include "base/log.h"
#include "mpeg/subpicture_units.h"

namespace tavrel::author {

namespace {

constexpr int kFirstLine = 2;  // lines 0, 1 and the last two are outside the display area

// Writes bits most significant first; a line ends on a byte boundary.
class NibbleWriter {
public:
    explicit NibbleWriter(std::vector<std::uint8_t>& out) : m_out(out) {}

    void put(std::uint32_t value, int bitCount) {
        for (int bit = bitCount - 1; bit >= 0; --bit) {
            m_current = static_cast<std::uint8_t>(m_current << 1 | ((value >> bit) & 1));
            if (++m_bits == 8) flushByte();
        }
    }
    void alignToByte() {
        if (m_bits == 0) return;
        m_current = static_cast<std::uint8_t>(m_current << (8 - m_bits));
        flushByte();
    }

private:
    void flushByte() {
        m_out.push_back(m_current);
        m_current = 0;
        m_bits = 0;
    }

    std::vector<std::uint8_t>& m_out;
    std::uint8_t m_current = 0;
    int m_bits = 0;
};

void putRun(NibbleWriter& writer, int length, std::uint8_t pixel) {
    const std::uint32_t code = static_cast<std::uint32_t>(length) << 2 | pixel;
    if (length < 4)
        writer.put(code, 4);
    else if (length < 16)
        writer.put(code, 8);
    else if (length < 64)
        writer.put(code, 12);
    else
        writer.put(code, 16);
}

void encodeLine(NibbleWriter& writer, const std::uint8_t* line) {
    int x = 0;
    while (x < kOverlayWidth) {
        const std::uint8_t pixel = line[x] & 3;
        int end = x + 1;
        while (end < kOverlayWidth && (line[end] & 3) == pixel) ++end;
        int length = end - x;
        if (end == kOverlayWidth && length > 63) {
            writer.put(pixel, 16);  // end-of-line code: 14 zero bits, then the pixel value
        } else {
            for (; length > 255; length -= 255) putRun(writer, 255, pixel);
            if (length > 0) putRun(writer, length, pixel);
        }
        x = end;
    }
    writer.alignToByte();
}

void appendBe16(std::vector<std::uint8_t>& out, std::size_t value) {
    out.push_back(static_cast<std::uint8_t>(value >> 8));
    out.push_back(static_cast<std::uint8_t>(value));
}

}  // namespace

std::vector<std::uint8_t> drawButtonBars(std::span<const ButtonRect> rects, int pageHeight) {
    std::vector<std::uint8_t> overlay(std::size_t(kOverlayWidth) * std::max(pageHeight, 0), 0);
    for (const ButtonRect& rect : rects) {
        if (!rect.present()) continue;
        // The bar stays inside the button area the NAV packs give (down to bottom + 3), since
        // players show only the highlighted part. Rectangles of wide texts start left of the
        // page; clip instead of writing outside it.
        const std::int64_t left = std::max<std::int64_t>(rect.left, 0);
        const std::int64_t right =
            std::min<std::int64_t>(std::int64_t(rect.right) - 1, kOverlayWidth - 1);
        const std::int64_t top = std::max<std::int64_t>(rect.bottom, 0);
        const std::int64_t bottom =
            std::min<std::int64_t>(std::int64_t(rect.bottom) + kBarLines - 1, pageHeight - 1);
        for (std::int64_t y = top; y <= bottom; ++y)
            for (std::int64_t x = left; x <= right; ++x)
                overlay[std::size_t(y) * kOverlayWidth + std::size_t(x)] = kBarPixel;
    }
    return overlay;
}

std::vector<std::uint8_t> encodeSubPictureUnit(std::span<const std::uint8_t> overlay,
                                               int pageHeight) {
    std::vector<std::uint8_t> unit(4, 0);
    const int lastLine = pageHeight - 3;
    if (pageHeight < 8 || overlay.size() < std::size_t(kOverlayWidth) * pageHeight) return {};
    std::size_t bottomFieldOffset = 0;
    {
        NibbleWriter writer(unit);
        for (int y = kFirstLine; y <= lastLine; y += 2)
            encodeLine(writer, overlay.data() + std::size_t(y) * kOverlayWidth);
        bottomFieldOffset = unit.size();
        for (int y = kFirstLine + 1; y <= lastLine; y += 2)
            encodeLine(writer, overlay.data() + std::size_t(y) * kOverlayWidth);
    }
    const std::size_t control = unit.size();
    appendBe16(unit, 0);        // start time
    appendBe16(unit, control);  // the next control sequence is this one: it is the last
    unit.push_back(0x00);       // forced start of display
    unit.insert(unit.end(), {0x03, 0x43, 0x21});  // colours of pixel values 3, 2, 1, 0
    unit.insert(unit.end(), {0x04, 0x00, 0x00});  // all contrasts 0: shown only when highlighted
    const int x1 = 0;
    const int x2 = kOverlayWidth - 1;
    const int y1 = kFirstLine;
    const int y2 = lastLine;
    unit.insert(unit.end(), {0x05, static_cast<std::uint8_t>(x1 >> 4),
                             static_cast<std::uint8_t>((x1 & 0xF) << 4 | x2 >> 8),
                             static_cast<std::uint8_t>(x2), static_cast<std::uint8_t>(y1 >> 4),
                             static_cast<std::uint8_t>((y1 & 0xF) << 4 | y2 >> 8),
                             static_cast<std::uint8_t>(y2)});
    unit.push_back(0x06);
    appendBe16(unit, 4);
    appendBe16(unit, bottomFieldOffset);
    unit.push_back(0xFF);
    if (unit.size() % 2 != 0) unit.push_back(0xFF);
    if (unit.size() >= kSubPictureUnitLimit) return {};
    writeBe16(unit.data(), static_cast<std::uint32_t>(unit.size()));
    writeBe16(unit.data() + 2, static_cast<std::uint32_t>(control));
    return unit;
}

std::vector<std::uint8_t> letterboxOverlay(std::span<const std::uint8_t> overlay, int pageHeight) {
    std::vector<std::uint8_t> squeezed(overlay.size(), 0);
    const std::size_t width = kOverlayWidth;
    for (int line = 0; line < pageHeight; ++line) {
        const int wide = wideLineOf(line, pageHeight);
        if (wide < 0 || (std::size_t(wide) + 1) * width > overlay.size()) continue;
        std::copy_n(overlay.begin() + std::ptrdiff_t(std::size_t(wide) * width), width,
                    squeezed.begin() + std::ptrdiff_t(std::size_t(line) * width));
    }
    return squeezed;
}

int WriteSubPictureFile(const std::string& path, std::span<const ButtonRect> rects, int pageHeight,
                        base::PageShape shape) {
    if (pageHeight < 8 || pageHeight > 4094) {
        base::logMessage(base::LogLevel::Warning, "WARN: sub-picture page height %d unsupported\n",
                         pageHeight);
        return -1;
    }
    const std::vector<std::uint8_t> overlay = drawButtonBars(rects, pageHeight);
    std::vector<std::uint8_t> records;
    mpeg::SubpictureUnit unit{kSubStreamId, kPresentationTime,
                              encodeSubPictureUnit(overlay, pageHeight)};
    if (!unit.bytes.empty()) {
        mpeg::appendSubpictureRecord(records, unit);
        if (shape == base::PageShape::Wide) {
            unit.substream = kLetterboxSubStreamId;
            unit.bytes = encodeSubPictureUnit(letterboxOverlay(overlay, pageHeight), pageHeight);
            if (!unit.bytes.empty()) mpeg::appendSubpictureRecord(records, unit);
        }
    }

    base::File file = base::File::create(path);
    if (!file) {
        base::logMessage(base::LogLevel::Warning, "WARN: cannot create %s\n", file.error().c_str());
        return -1;
    }
    if (!file.write(records) || !file.close()) {
        base::logMessage(base::LogLevel::Warning, "WARN: cannot write %s\n", file.error().c_str());
        return -1;
    }
    return 0;
}

}  // namespace tavrel::author
