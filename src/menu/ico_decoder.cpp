// SPDX-License-Identifier: GPL-3.0-or-later
#include "menu/ico_decoder.h"

#include "menu/bmp_decoder.h"
#include "menu/image.h"
#include "menu/image_reader.h"

namespace tavrel::menu {

namespace {

// Stores the text and returns false, so a refusal in decodeIco is a single return statement.
bool fail(Image& image, const char* text) {
    image.setLastError(text);
    return false;
}

}  // namespace

bool decodeIco(std::span<const std::uint8_t> bytes, Image& image) {
    ImageReader in(bytes);
    const std::uint16_t reserved = in.le16();
    const std::uint16_t type = in.le16();
    const std::uint16_t count = in.le16();
    // One overrun() test covers the three reads above. Type 1 is an icon and type 2 a cursor, and
    // both go through the same directory loop.
    if (in.overrun() || reserved != 0 || (type != 1 && type != 2)) return fail(image, "Not an ICO");
    if (count == 0) return fail(image, "ICO holds no image");

    // The largest picture with the most colours; PNG-compressed entries are passed over.
    std::span<const std::uint8_t> best;
    std::int64_t bestScore = -1;
    bool sawPng = false;
    for (int i = 0; i < count; ++i) {
        int width = in.u8();
        int height = in.u8();
        // A directory byte cannot hold 256, so 0 stands for it.
        if (width == 0) width = 256;
        if (height == 0) height = 256;
        in.skip(4);
        const int bits = in.le16();
        const std::uint32_t size = in.le32();
        const std::uint32_t offset = in.le32();
        if (in.overrun()) return fail(image, "Error reading ICO directory");
        // Testing the offset first keeps the unsigned subtraction from wrapping. In a 1000-byte
        // file, offset 900 with size 200 is skipped because only 100 bytes remain. The minimum of
        // 12 also makes the four signature bytes below readable.
        if (offset >= bytes.size() || size > bytes.size() - offset || size < 12) continue;
        std::span<const std::uint8_t> dib = bytes.subspan(offset, size);
        if (dib[0] == 0x89 && dib[1] == 'P' && dib[2] == 'N' && dib[3] == 'G') {
            sawPng = true;
            continue;
        }
        // Area outweighs depth for bit counts below 64: 48x48 at 4 bits scores 147460, 32x32 at 32
        // bits only 65568. On a tie the earlier entry stays.
        const std::int64_t score = std::int64_t(width) * height * 64 + bits;
        if (score > bestScore) {
            bestScore = score;
            best = dib;
        }
    }
    // An accepted entry has at least 12 bytes, so an empty span means that no entry qualified.
    if (best.empty())
        return fail(image, sawPng ? "PNG icons are not supported" : "Error reading ICO image");
    return decodeIconDib(best, image);
}

}  // namespace tavrel::menu
