// SPDX-License-Identifier: GPL-3.0-or-later
#include "menu/gif_decoder.h"

#include <gif_lib.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "menu/image.h"

namespace tavrel::menu {

namespace {

// The read state giflib hands back through UserData; position never passes the end of bytes.
struct Input {
    std::span<const std::uint8_t> bytes;
    std::size_t position = 0;
};

// Giflib's read callback. Near the end it returns fewer bytes than asked for, which is how the
// library learns that the data has run out; a negative length counts as 0.
int readInput(GifFileType* gif, GifByteType* buffer, int length) {
    auto* input = static_cast<Input*>(gif->UserData);
    const std::size_t left = input->bytes.size() - input->position;
    const std::size_t count = std::min(left, std::size_t(std::max(length, 0)));
    std::memcpy(buffer, input->bytes.data() + input->position, count);
    input->position += count;
    return int(count);
}

// Lets a unique_ptr close the decoder on each return path of decodeGif; an error from closing is
// dropped.
struct GifCloser {
    void operator()(GifFileType* gif) const {
        int error = 0;
        DGifCloseFile(gif, &error);
    }
};

bool fail(Image& image, const char* text) {
    image.setLastError(text);
    return false;
}

// GifErrorString returns null for a code it doesn't know, hence the fallback text.
bool failGif(Image& image, const GifFileType* gif) {
    const char* text = GifErrorString(gif->Error);
    image.setLastError(std::string("corrupted GIF: ") + (text ? text : "unknown error"));
    return false;
}

}  // namespace

// Walks the records up to the first picture, sets up an 8-bit image filled with one index, then
// decodes that frame into place. Later frames are not read.
bool decodeGif(std::span<const std::uint8_t> bytes, Image& image) {
    if (bytes.size() < 6 || std::memcmp(bytes.data(), "GIF", 3) != 0)
        return fail(image, "Not a GIF");
    Input input{bytes, 0};
    int error = 0;
    // The decoder keeps a pointer to input, which is declared earlier and so outlives it.
    std::unique_ptr<GifFileType, GifCloser> gif(DGifOpen(&input, readInput, &error));
    if (!gif) return fail(image, "Error reading GIF header");

    // -1 means no transparent index; a later control block before the picture replaces an earlier
    // one's value.
    int transparent = -1;
    for (;;) {
        GifRecordType record;
        if (DGifGetRecordType(gif.get(), &record) == GIF_ERROR) return failGif(image, gif.get());
        if (record == TERMINATE_RECORD_TYPE) return fail(image, "GIF holds no picture");
        if (record == EXTENSION_RECORD_TYPE) {
            int code = 0;
            GifByteType* block = nullptr;
            if (DGifGetExtension(gif.get(), &code, &block) == GIF_ERROR)
                return failGif(image, gif.get());
            // block[0] is the length of the data after it, and a graphics control block needs 4
            // bytes.
            if (code == GRAPHICS_EXT_FUNC_CODE && block && block[0] >= 4) {
                GraphicsControlBlock control;
                if (DGifExtensionToGCB(block[0], block + 1, &control) == GIF_OK)
                    transparent = control.TransparentColor;
            }
            // The extension's remaining sub-blocks must be read through before the next record can
            // be fetched.
            while (block) {
                if (DGifGetExtensionNext(gif.get(), &block) == GIF_ERROR)
                    return failGif(image, gif.get());
            }
            continue;
        }
        if (record != IMAGE_DESC_RECORD_TYPE) continue;
        if (DGifGetImageDesc(gif.get()) == GIF_ERROR) return failGif(image, gif.get());
        break;
    }

    const GifImageDesc& frame = gif->Image;
    // The frame's own colour table wins over the one shared by the file.
    const ColorMapObject* map = frame.ColorMap ? frame.ColorMap : gif->SColorMap;
    if (!map || !map->Colors || map->ColorCount < 1 || map->ColorCount > 256)
        return fail(image, "GIF has no colour table");
    if (frame.Width < 1 || frame.Height < 1 || frame.Left < 0 || frame.Top < 0)
        return fail(image, "Invalid GIF size");
    // The picture is the logical screen, or the frame when the screen is smaller than it.
    const int width = std::max(gif->SWidth, frame.Left + frame.Width);
    // Covering the frame's far edge keeps readRow inside the image: a screen height of 100 with a
    // 90-row frame at 20 gives 110.
    const int height = std::max(gif->SHeight, frame.Top + frame.Height);
    if (std::int64_t(width) * height > kMaxImagePixels) return fail(image, "GIF too large");
    if (!image.create(width, height, 8)) return false;
    for (int i = 0; i < map->ColorCount; ++i) {
        PaletteEntry& entry = image.palette()[std::size_t(i)];
        entry.red = map->Colors[i].Red;
        entry.green = map->Colors[i].Green;
        entry.blue = map->Colors[i].Blue;
    }
    // Pixels the frame doesn't cover show the transparent index if there is one, else the
    // background index if it fits in a byte, else 0.
    const int fill = transparent >= 0              ? transparent
                     : gif->SBackGroundColor < 256 ? gif->SBackGroundColor
                                                   : 0;
    for (int y = 0; y < height; ++y) std::memset(image.rowFromTop(y), fill, std::size_t(width));

    std::vector<GifPixelType> line(static_cast<std::size_t>(frame.Width));
    // Rows must be requested in the order the file stores them; y says where in the frame the next
    // one belongs.
    auto readRow = [&](int y) {
        if (DGifGetLine(gif.get(), line.data(), frame.Width) == GIF_ERROR) return false;
        std::memcpy(image.rowFromTop(frame.Top + y) + frame.Left, line.data(), line.size());
        return true;
    };
    // Interlaced rows come in four passes. For 10 rows these are 0 and 8, then 4, then 2 and 6,
    // then 1, 3, 5, 7 and 9.
    if (frame.Interlace) {
        static const int kStart[] = {0, 4, 2, 1};
        static const int kStep[] = {8, 8, 4, 2};
        for (int pass = 0; pass < 4; ++pass)
            for (int y = kStart[pass]; y < frame.Height; y += kStep[pass])
                if (!readRow(y)) return failGif(image, gif.get());
    } else {
        for (int y = 0; y < frame.Height; ++y)
            if (!readRow(y)) return failGif(image, gif.get());
    }

    if (transparent >= 0 && transparent < 256) {
        image.setTransparentIndex(transparent);
        const PaletteEntry& entry = image.palette()[std::size_t(transparent)];
        image.setTransparentColour(colourRef(entry.red, entry.green, entry.blue));
    }
    return true;
}

}  // namespace tavrel::menu
