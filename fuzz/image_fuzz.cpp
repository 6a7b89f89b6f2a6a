// SPDX-License-Identifier: GPL-3.0-or-later
// The picture decoders over arbitrary bytes: the first byte picks the decoder, the rest is the
// file. A decoded picture is also drawn and resampled, so sizes and palettes that decoders
// accept are exercised by the drawing code too.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "menu/image.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using tavrel::menu::Image;
    using tavrel::menu::ImageType;
    if (size < 1) return 0;
    static const ImageType kTypes[] = {ImageType::Bmp, ImageType::Gif, ImageType::Jpeg,
                                       ImageType::Ico, ImageType::Tga, ImageType::Pcx,
                                       ImageType::Wmf};
    const ImageType type = kTypes[data[0] % 7];
    Image image;
    if (!image.loadFromMemory(type, {data + 1, size - 1})) return 0;
    // Keep the per-input cost small: only modest pictures are drawn.
    if (std::int64_t(image.width()) * image.height() > 1 << 20) return 0;
    std::vector<std::uint8_t> page(64 * 3 * 48);
    tavrel::menu::SurfaceView surface{page.data(), 64, 48, 64 * 3, true};
    image.setTransparencyEnabled(data[0] & 8);
    image.drawStretched(surface, surface, -3, -2, 70, 45, 200, {0, 0, 64, 48});
    image.drawOnBuffer(surface, 5, 5, 17, 13, 255);
    image.resampleInPlace(23, 11);
    image.drawOnBuffer(surface, 0, 0, 64, 48, 128);
    return 0;
}
