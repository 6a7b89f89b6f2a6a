// SPDX-License-Identifier: GPL-3.0-or-later
#include "menu/jpeg_decoder.h"

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstring>

// jpeglib.h needs size_t and FILE declared first, jerror.h needs jpeglib.h.
// clang-format off
#include <jpeglib.h>
#include <jerror.h>
// clang-format on

#include "menu/image.h"

namespace tavrel::menu {

namespace {

// A corrupt progressive file can hold thousands of tiny scans that each cost a full pass.
constexpr int kMaxScans = 500;
// libjpeg's own working memory (progressive coefficient buffers) for the largest picture.
constexpr long kMaxJpegMemory = 1024L * 1024 * 1024;
constexpr std::size_t kFailureLength = JMSG_LENGTH_MAX + 32;

struct ErrorManager {
    jpeg_error_mgr base;
    std::jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
    bool truncated;
};

struct Progress {
    jpeg_progress_mgr base;
    j_decompress_ptr info;
};

void onError(j_common_ptr info) {
    auto* errors = reinterpret_cast<ErrorManager*>(info->err);
    (*info->err->format_message)(info, errors->message);
    std::longjmp(errors->jump, 1);
}

void onMessage(j_common_ptr info, int level) {
    auto* errors = reinterpret_cast<ErrorManager*>(info->err);
    // Level -1 is a warning about corrupt data; running out of data is the one that matters,
    // as libjpeg then fills the rest of the picture with grey.
    if (level < 0 && info->err->msg_code == JWRN_JPEG_EOF) errors->truncated = true;
}

void onProgress(j_common_ptr info) {
    auto* progress = reinterpret_cast<Progress*>(info->progress);
    if (progress->info->input_scan_number > kMaxScans) {
        auto* errors = reinterpret_cast<ErrorManager*>(info->err);
        std::snprintf(errors->message, sizeof errors->message, "too many scans");
        std::longjmp(errors->jump, 1);
    }
}

void toGreyPalette(Image& image) {
    for (int i = 0; i < 256; ++i) {
        PaletteEntry& entry = image.palette()[std::size_t(i)];
        entry.blue = entry.green = entry.red = std::uint8_t(i);
    }
}

// The largest of libjpeg's reductions that keeps the larger side at least `wanted` pixels.
unsigned reductionFor(JDIMENSION largerSide, int wanted) {
    unsigned denominator = 1;
    while (denominator < 8 && wanted > 0 &&
           (largerSide + 2 * denominator - 1) / (2 * denominator) >= JDIMENSION(wanted))
        denominator *= 2;
    return denominator;
}

// Everything that must survive a longjmp lives in the caller; this frame holds no object with
// a destructor.
bool decodeInto(std::span<const std::uint8_t> bytes, Image& image, jpeg_decompress_struct& info,
                ErrorManager& errors, JSAMPLE* volatile* cmykRow, char* failure,
                int largerSideAtLeast) {
    info.err = jpeg_std_error(&errors.base);
    errors.base.error_exit = onError;
    errors.base.emit_message = onMessage;
    errors.truncated = false;
    if (setjmp(errors.jump)) {
        std::snprintf(failure, kFailureLength, "corrupted JPEG: %s", errors.message);
        return false;
    }
    jpeg_create_decompress(&info);
    info.mem->max_memory_to_use = kMaxJpegMemory;
    Progress progress;
    progress.base.progress_monitor = onProgress;
    progress.info = &info;
    info.progress = &progress.base;
    jpeg_mem_src(&info, bytes.data(), static_cast<unsigned long>(bytes.size()));
    if (jpeg_read_header(&info, TRUE) != JPEG_HEADER_OK) {
        std::snprintf(failure, kFailureLength, "Not a JPEG");
        return false;
    }
    if (std::int64_t(info.image_width) * info.image_height > kMaxImagePixels) {
        std::snprintf(failure, kFailureLength, "JPEG too large");
        return false;
    }
    const bool grey = info.jpeg_color_space == JCS_GRAYSCALE;
    const bool cmyk = info.jpeg_color_space == JCS_CMYK || info.jpeg_color_space == JCS_YCCK;
    info.out_color_space = grey ? JCS_GRAYSCALE : cmyk ? JCS_CMYK : JCS_EXT_BGR;
    info.scale_num = 1;
    info.scale_denom =
        reductionFor(std::max(info.image_width, info.image_height), largerSideAtLeast);
    jpeg_start_decompress(&info);
    const int width = int(info.output_width);
    const int height = int(info.output_height);
    if (!image.create(width, height, grey ? 8 : 24)) {
        std::snprintf(failure, kFailureLength, "%s", image.lastError().c_str());
        return false;
    }
    if (grey) toGreyPalette(image);
    if (cmyk)
        *cmykRow = static_cast<JSAMPLE*>((*info.mem->alloc_small)(
            reinterpret_cast<j_common_ptr>(&info), JPOOL_IMAGE, std::size_t(width) * 4));
    while (info.output_scanline < info.output_height) {
        const int y = int(info.output_scanline);
        JSAMPROW row = cmyk ? *cmykRow : image.rowFromTop(y);
        jpeg_read_scanlines(&info, &row, 1);
        if (cmyk) {
            // Adobe writes inverted CMYK; the product with K gives the colour.
            std::uint8_t* out = image.rowFromTop(y);
            for (int x = 0; x < width; ++x) {
                const JSAMPLE* in = row + 4 * x;
                out[3 * x] = std::uint8_t(in[2] * in[3] / 255);
                out[3 * x + 1] = std::uint8_t(in[1] * in[3] / 255);
                out[3 * x + 2] = std::uint8_t(in[0] * in[3] / 255);
            }
        }
        if (errors.truncated) {
            std::snprintf(failure, kFailureLength, "truncated JPEG");
            return false;
        }
    }
    jpeg_finish_decompress(&info);
    if (errors.truncated) {
        std::snprintf(failure, kFailureLength, "truncated JPEG");
        return false;
    }
    return true;
}

}  // namespace

bool decodeJpeg(std::span<const std::uint8_t> bytes, Image& image, int largerSideAtLeast) {
    if (bytes.size() < 3 || bytes[0] != 0xff || bytes[1] != 0xd8) {
        image.setLastError("Not a JPEG");
        return false;
    }
    jpeg_decompress_struct info;
    std::memset(&info, 0, sizeof info);
    ErrorManager errors;
    JSAMPLE* volatile cmykRow = nullptr;
    char failure[kFailureLength] = "";
    const bool ok = decodeInto(bytes, image, info, errors, &cmykRow, failure, largerSideAtLeast);
    jpeg_destroy_decompress(&info);
    if (!ok) image.setLastError(failure);
    return ok;
}

}  // namespace tavrel::menu
