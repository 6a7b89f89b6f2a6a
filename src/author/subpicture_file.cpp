// SPDX-License-Identifier: GPL-3.0-or-later
#include "author/subpicture_file.h"

#include <algorithm>

#include "author/byte_writer.h"
#include "author/letterbox.h"
#include "base/file.h"
#include "base/log.h"
#include "mpeg/time_stamps.h"

namespace tavrel::author {

namespace {

// Draws a bar under every present button of a menu page, codes the picture as a run-length
// sub-picture unit and writes it as sector-sized packs. WriteSubPictureFile runs the chain:
// drawButtonBars fills an overlay of one byte per pixel, encodeSubPictureUnit codes it, and
// packSubPictureUnit cuts the unit into packs. A wide page repeats the last two steps on the
// result of letterboxOverlay, under a second substream, and appends those packs. The steps share
// no state and hand on vectors; an empty unit means it could not be coded and packs to nothing.
constexpr int kFirstLine = 2;  // lines 0, 1 and the last two are outside the display area

// Writes bits most significant first; a line ends on a byte boundary.
class NibbleWriter {
public:
    // Keeps a reference and appends to the caller's vector, so the vector has to outlive the
    // writer. Only full bytes reach it: call alignToByte before reading its size, as nothing is
    // flushed on destruction.
    explicit NibbleWriter(std::vector<std::uint8_t>& out) : m_out(out) {}

    void put(std::uint32_t value, int bitCount) {
        for (int bit = bitCount - 1; bit >= 0; --bit) {
            m_current = static_cast<std::uint8_t>(m_current << 1 | ((value >> bit) & 1));
            if (++m_bits == 8) flushByte();
        }
    }
    void alignToByte() {
        if (m_bits == 0) return;
        // Moves the pending bits to the top of the byte and fills the rest with zeros.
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
    // Bits waiting in m_current, 0 to 7 between calls.
    int m_bits = 0;
};

// Code is the length followed by two pixel bits, in the fewest nibbles that hold it; the leading
// zeros tell a decoder how many nibbles to read. Length 45 of pixel 2 gives 45 * 4 + 2 = 182,
// written in 12 bits as 0x0B6. The length must be 1 to 255, because length 0 in 16 bits is the
// end-of-line code.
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
        // A tail of 64 pixels or more needs at least 16 bits as a run, so the end-of-line code is
        // never longer; an empty line takes two bytes. Shorter tails fit in 12 bits or fewer as
        // plain runs.
        if (end == kOverlayWidth && length > 63) {
            writer.put(pixel, 16);  // end-of-line code: 14 zero bits, then the pixel value
        } else {
            // A run of 300 inside the line becomes 255 and then 45.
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

// ISO/IEC 13818-1 pack header without system header: SCR base and extension, mux rate, no
// stuffing.
void appendPackHeader(std::vector<std::uint8_t>& out) {
    std::uint8_t header[14] = {0x00, 0x00, 0x01, 0xBA};
    mpeg::writeScr(header, kPackScr);
    // The 22 bits of the mux rate are spread over 8, 8 and 6 bits; the two low bits of the third
    // byte are marker bits and must be 1.
    header[10] = static_cast<std::uint8_t>(kProgramMuxRate >> 14);
    header[11] = static_cast<std::uint8_t>(kProgramMuxRate >> 6);
    header[12] = static_cast<std::uint8_t>(((kProgramMuxRate << 2) & 0xFC) | 0x03);
    header[13] = 0xF8;
    out.insert(out.end(), header, header + sizeof header);
}

// A PTS alone (prefix 2).
void appendPts(std::vector<std::uint8_t>& out, std::uint64_t pts90k) {
    std::uint8_t field[5];
    mpeg::writeTimeStamp(field, 2, static_cast<std::int64_t>(pts90k));
    out.insert(out.end(), field, field + sizeof field);
}

constexpr int kPackHeaderSize = 14;
constexpr int kPesFixedSize = 9;  // start code, stream id, length, two flag bytes, header length
constexpr int kFirstOptionalSize = 8;  // PTS (5) and the PES extension with P-STD buffer (3)
constexpr int kPaddingMinimum = 8;     // a padding packet smaller than this would be pointless

}  // namespace

std::vector<std::uint8_t> drawButtonBars(std::span<const ButtonRect> rects, int pageHeight) {
    // A negative height gives an empty overlay instead of turning into a huge unsigned size.
    std::vector<std::uint8_t> overlay(std::size_t(kOverlayWidth) * std::max(pageHeight, 0), 0);
    for (const ButtonRect& rect : rects) {
        if (!rect.present()) continue;
        // The bar stays inside the button area the NAV packs give (down to bottom + 3), since
        // players show only the highlighted part. Rectangles of wide texts start left of the
        // page; clip instead of writing outside it.
        const std::int64_t left = std::max<std::int64_t>(rect.left, 0);
        // The 64-bit arithmetic keeps extreme 32-bit coordinates from overflowing. When right ends
        // up below left, the loops draw nothing.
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
    // Four bytes are reserved for the unit size and the control offset, which are known only at
    // the end and patched in there.
    std::vector<std::uint8_t> unit(4, 0);
    const int lastLine = pageHeight - 3;
    // The height test comes first, so the multiplication never sees a negative height.
    if (pageHeight < 8 || overlay.size() < std::size_t(kOverlayWidth) * pageHeight) return {};
    std::size_t bottomFieldOffset = 0;
    {
        NibbleWriter writer(unit);
        // The even lines form the first field and the odd lines the second. For 480 lines these
        // are 2 to 476 and 3 to 477, 238 lines each.
        for (int y = kFirstLine; y <= lastLine; y += 2)
            encodeLine(writer, overlay.data() + std::size_t(y) * kOverlayWidth);
        // Exact because encodeLine ends on a byte boundary; a bit still pending here would shift
        // the second field's start.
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
    // The first field starts right behind the four reserved bytes. Both offsets count from the
    // start of the unit.
    appendBe16(unit, 4);
    appendBe16(unit, bottomFieldOffset);
    unit.push_back(0xFF);
    // The first 0xFF ends the commands; this one only makes the unit's size even.
    if (unit.size() % 2 != 0) unit.push_back(0xFF);
    // Tested before the size is stored. The limit lies below 65536, so the size and offsets of an
    // accepted unit fit their 16-bit fields.
    if (unit.size() >= kSubPictureUnitLimit) return {};
    writeBe16(unit.data(), static_cast<std::uint32_t>(unit.size()));
    writeBe16(unit.data() + 2, static_cast<std::uint32_t>(control));
    return unit;
}

std::vector<std::uint8_t> letterboxOverlay(std::span<const std::uint8_t> overlay, int pageHeight) {
    // Lines with no wide counterpart keep pixel value 0, the background.
    std::vector<std::uint8_t> squeezed(overlay.size(), 0);
    const std::size_t width = kOverlayWidth;
    for (int line = 0; line < pageHeight; ++line) {
        const int wide = wideLineOf(line, pageHeight);
        if (wide < 0 || (std::size_t(wide) + 1) * width > overlay.size()) continue;
        // Whole rows are copied, not blended: pixel values are colour numbers, and an average of
        // two would be a different colour.
        std::copy_n(overlay.begin() + std::ptrdiff_t(std::size_t(wide) * width), width,
                    squeezed.begin() + std::ptrdiff_t(std::size_t(line) * width));
    }
    return squeezed;
}

std::vector<std::uint8_t> packSubPictureUnit(std::span<const std::uint8_t> unit,
                                             std::uint8_t substream) {
    std::vector<std::uint8_t> packs;
    std::size_t done = 0;
    bool first = true;
    while (done < unit.size()) {
        const std::size_t packStart = packs.size();
        const int optional = first ? kFirstOptionalSize : 0;
        const int overhead = kPackHeaderSize + kPesFixedSize + optional + 1;  // + substream byte
        // With 2048-byte sectors the first pack has room for 2016 unit bytes and later ones for
        // 2024. A 3000-byte unit takes 2016 in the first pack and 984 in the second, where a
        // padding packet fills the other 1040 bytes.
        const std::size_t room = std::size_t(base::kSectorBytes - overhead);
        const std::size_t payload = std::min(room, unit.size() - done);
        const int spare = static_cast<int>(room - payload);
        // A gap of 1 to 7 bytes is closed by stuffing inside the PES header, which completes the
        // sector; a larger gap is left for the padding packet below.
        const int stuffing = spare < kPaddingMinimum ? spare : 0;
        // Counts what follows the length field: two flag bytes and the header length (3), the
        // optional fields, the stuffing, the substream byte and the payload.
        const std::size_t pesLength = 3 + optional + stuffing + 1 + payload;

        appendPackHeader(packs);
        packs.insert(packs.end(), {0x00, 0x00, 0x01, 0xBD});
        appendBe16(packs, pesLength);
        packs.push_back(0x80);
        // Only the first pack carries the time stamp and buffer size; the following ones just
        // continue the unit.
        packs.push_back(first ? 0x81 : 0x00);  // PTS only, PES extension
        packs.push_back(static_cast<std::uint8_t>(optional + stuffing));
        if (first) {
            appendPts(packs, kPresentationTime / 300);
            // P-STD buffer: scale 1 (units of 1024 bytes), 58 units.
            packs.insert(packs.end(), {0x10, 0x60, 0x3A});
        }
        packs.insert(packs.end(), std::size_t(stuffing), 0xFF);
        packs.push_back(substream);
        packs.insert(packs.end(), unit.begin() + std::ptrdiff_t(done),
                     unit.begin() + std::ptrdiff_t(done + payload));
        done += payload;
        first = false;

        const std::size_t used = packs.size() - packStart;
        if (used < std::size_t(base::kSectorBytes)) {
            const std::size_t padding = base::kSectorBytes - used;
            packs.insert(packs.end(), {0x00, 0x00, 0x01, 0xBE});
            // The length field leaves out the packet's own six bytes of start code and length.
            appendBe16(packs, padding - 6);
            packs.insert(packs.end(), padding - 6, 0xFF);
        }
    }
    return packs;
}

int WriteSubPictureFile(const std::string& path, std::span<const ButtonRect> rects, int pageHeight,
                        base::PageShape shape) {
    // Checked before the file is created, so a refused height leaves an existing file untouched.
    // The upper limit also keeps line numbers within the 12 bits the display area gives them.
    if (pageHeight < 8 || pageHeight > 4094) {
        base::logMessage(base::LogLevel::Warning, "WARN: sub-picture page height %d unsupported\n",
                         pageHeight);
        return -1;
    }
    const std::vector<std::uint8_t> overlay = drawButtonBars(rects, pageHeight);
    std::vector<std::uint8_t> packs = packSubPictureUnit(encodeSubPictureUnit(overlay, pageHeight));
    // Without a wide unit no letterbox unit is added, so the file cannot start with the second
    // substream.
    if (shape == base::PageShape::Wide && !packs.empty()) {
        const std::vector<std::uint8_t> letterbox = packSubPictureUnit(
            encodeSubPictureUnit(letterboxOverlay(overlay, pageHeight), pageHeight),
            kLetterboxSubStreamId);
        packs.insert(packs.end(), letterbox.begin(), letterbox.end());
    }

    base::File file = base::File::create(path);
    if (!file) {
        base::logMessage(base::LogLevel::Warning, "WARN: cannot create %s\n", file.error().c_str());
        return -1;
    }
    // Closing is checked as well, since buffered data may fail to reach the disk only then.
    if (!file.write(packs) || !file.close()) {
        base::logMessage(base::LogLevel::Warning, "WARN: cannot write %s\n", file.error().c_str());
        return -1;
    }
    return 0;
}

}  // namespace tavrel::author
