// SPDX-License-Identifier: GPL-3.0-or-later
#include "media/still_encoder.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/imgutils.h>
#include <libavutil/opt.h>
#include <libswscale/swscale.h>
}

#include <cstdio>
#include <cstring>
#include <memory>

#include "base/byte_order.h"
#include "base/file.h"
#include "media/media_input.h"

namespace tavrel::media {
namespace {

constexpr int kWidth = 720;
// At 3 bytes a pixel this caps the buffer readBmp allocates at 192 MiB.
constexpr int64_t kMaxPixels = 64LL * 1024 * 1024;
constexpr int64_t kPeakRate = 9'800'000;        // bit/s
// 112 x 16,384 = 1,835,008 bits, or 229,376 bytes; kPictureBudget takes 2,048 off that and leaves
// 227,328 bytes.
constexpr int kVbvBufferBits = 224 * 1024 * 8;  // vbv_buffer_size 112 (units of 16 kbit)
// The whole I picture must sit in the VBV buffer at once; a little room for the headers.
constexpr size_t kPictureBudget = 224 * 1024 - 2048;
// Quantiser 2 keeps glyph edges crisp (no ringing visible on text); busier pages step up only
// as far as needed to fit the buffer.
constexpr int kFirstQuantiser = 2;
constexpr int kLastQuantiser = 31;

using base::readLe16;
using base::readLe32;

struct ScalerFreer {
    void operator()(SwsContext* context) const { sws_freeContext(context); }
};

// A YUV 4:2:0 frame in BT.601 limited range, scaled to the page size.
detail::FramePtr toYuv(const BgrPicture& picture, int height, std::string* error) {
    detail::FramePtr frame = detail::makeFrame();
    if (!frame) return nullptr;
    // Format and size must be set before av_frame_get_buffer, which works out the planes from
    // them.
    frame->format = AV_PIX_FMT_YUV420P;
    frame->width = kWidth;
    frame->height = height;
    if (av_frame_get_buffer(frame.get(), 0) < 0) {
        *error = "out of memory";
        return nullptr;
    }
    std::unique_ptr<SwsContext, ScalerFreer> scaler(sws_getContext(
        picture.width, picture.height, AV_PIX_FMT_BGR24, kWidth, height, AV_PIX_FMT_YUV420P,
        SWS_BICUBIC | SWS_ACCURATE_RND | SWS_FULL_CHR_H_INP, nullptr, nullptr, nullptr));
    if (!scaler) {
        *error = "cannot convert the picture";
        return nullptr;
    }
    const int* bt601 = sws_getCoefficients(SWS_CS_ITU601);
    // The 1 marks the source as full range and the first 0 the output as limited, so white lands
    // at luma 235, not 255. Brightness stays 0; 1 << 16 is 1.0 in 16.16 fixed point for contrast
    // and saturation.
    sws_setColorspaceDetails(scaler.get(), bt601, 1, bt601, 0, 0, 1 << 16, 1 << 16);
    const uint8_t* source[1] = {picture.pixels.data()};
    // Rows are packed without padding, unlike those in a BMP file: a width of 5 gives 15 bytes.
    const int stride[1] = {picture.width * 3};
    sws_scale(scaler.get(), source, stride, 0, picture.height, frame->data, frame->linesize);
    return frame;
}

// Makes one attempt at a given quantiser. An empty result means failure, with the reason in error,
// which must not be null here; encodeStillPicture sees to that.
std::vector<uint8_t> encodeOnce(const AVFrame* picture, TvMode mode, PageShape shape, int quantiser,
                                std::string* error) {
    const AVCodec* codec = avcodec_find_encoder(AV_CODEC_ID_MPEG2VIDEO);
    detail::CodecPtr encoder(codec ? avcodec_alloc_context3(codec) : nullptr);
    detail::PacketPtr packet = detail::makePacket();
    if (!encoder || !packet) {
        *error = "no MPEG-2 video encoder";
        return {};
    }
    const bool ntsc = mode == TvMode::Ntsc;
    AVCodecContext* c = encoder.get();
    c->width = kWidth;
    c->height = picture->height;
    c->pix_fmt = AV_PIX_FMT_YUV420P;
    c->time_base = ntsc ? AVRational{1001, 30000} : AVRational{1, 25};
    c->framerate = ntsc ? AVRational{30000, 1001} : AVRational{25, 1};
    // The pixel shape that displays the 720-wide page at 4:3 (aspect code 2) or 16:9 (code 3).
    if (shape == PageShape::Wide)
        c->sample_aspect_ratio = ntsc ? AVRational{32, 27} : AVRational{64, 45};
    else
        c->sample_aspect_ratio = ntsc ? AVRational{8, 9} : AVRational{16, 15};
    c->gop_size = 1;
    c->max_b_frames = 0;
    // QSCALE makes the encoder hold the quantiser from global_quality instead of steering towards
    // bit_rate; the rate and buffer limits below still describe the VBV.
    c->flags |= AV_CODEC_FLAG_QSCALE | AV_CODEC_FLAG_CLOSED_GOP;
    av_opt_set_int(c->priv_data, "sc_threshold", 1000000000, 0);  // FFmpeg: closed GOPs need it
    // Quality is in lambda units, so quantiser 2 becomes 2 x 118 = 236.
    c->global_quality = FF_QP2LAMBDA * quantiser;
    c->bit_rate = kPeakRate;
    c->rc_max_rate = kPeakRate;
    c->rc_buffer_size = kVbvBufferBits;
    c->profile = FF_PROFILE_MPEG2_MAIN;
    c->level = 8;  // Main Level
    // 10-bit DC keeps the smooth gradients of background photos free of steps.
    c->intra_dc_precision = 2;
    c->color_range = AVCOL_RANGE_MPEG;
    c->color_primaries = ntsc ? AVCOL_PRI_SMPTE170M : AVCOL_PRI_BT470BG;
    c->color_trc = ntsc ? AVCOL_TRC_SMPTE170M : AVCOL_TRC_GAMMA28;
    // Both tags stand for the same BT.601 matrix, which is why toYuv can convert alike for NTSC
    // and PAL.
    c->colorspace = ntsc ? AVCOL_SPC_SMPTE170M : AVCOL_SPC_BT470BG;
    c->thread_count = 1;
    av_opt_set(c->priv_data, "video_format", ntsc ? "ntsc" : "pal", 0);
    av_opt_set_int(c->priv_data, "seq_disp_ext", 1, 0);
    av_opt_set_int(c->priv_data, "intra_vlc", 1, 0);
    // The encoder takes its settings when it is opened, so all fields and options must be set
    // before this.
    int rc = avcodec_open2(c, codec, nullptr);
    if (rc < 0) {
        *error = "cannot open the MPEG-2 encoder: " + detail::ffmpegError(rc);
        return {};
    }
    detail::FramePtr frame = detail::makeFrame();
    // The new reference shares the pixels but has its own fields, so the values set below leave
    // the caller's frame unchanged for the next attempt.
    if (!frame || av_frame_ref(frame.get(), picture) < 0) {
        *error = "out of memory";
        return {};
    }
    frame->pts = 0;
    frame->pict_type = AV_PICTURE_TYPE_I;
    frame->quality = c->global_quality;
    std::vector<uint8_t> bytes;
    rc = avcodec_send_frame(c, frame.get());
    // A null frame starts draining, after which the encoder hands out what it holds and then
    // reports AVERROR_EOF.
    if (rc >= 0) rc = avcodec_send_frame(c, nullptr);
    while (rc >= 0) {
        rc = avcodec_receive_packet(c, packet.get());
        if (rc < 0) break;
        bytes.insert(bytes.end(), packet->data, packet->data + packet->size);
        av_packet_unref(packet.get());
    }
    // End of stream is the only good way out of the loop; a failed send skips the loop and arrives
    // here with its own code.
    if (rc != AVERROR_EOF || bytes.empty()) {
        *error = "the MPEG-2 encoder failed: " + detail::ffmpegError(rc);
        return {};
    }
    static const uint8_t kSequenceEnd[4] = {0x00, 0x00, 0x01, 0xB7};
    bytes.insert(bytes.end(), kSequenceEnd, kSequenceEnd + 4);
    return bytes;
}

// FFmpeg raises the quantiser by itself when a picture would overflow the VBV buffer, so the
// one actually used is read back from the first slice header (quantiser_scale_code, 5 bits).
int firstSliceQuantiser(const std::vector<uint8_t>& s) {
    // Slice start codes run from 01 to AF, so sequence, GOP and picture headers don't match. At
    // these heights the quantiser code is the top five bits of the next byte: 0x13 >> 3 = 2.
    // Returns 0 when no slice is found.
    for (size_t i = 0; i + 4 < s.size(); ++i)
        if (s[i] == 0 && s[i + 1] == 0 && s[i + 2] == 1 && s[i + 3] >= 0x01 && s[i + 3] <= 0xAF)
            return s[i + 4] >> 3;
    return 0;
}

}  // namespace

// Fills picture with packed BGR rows, top row first. The header and size checks all come before
// picture is touched, so only a failed row read leaves it partly filled. error may be null.
bool readBmp(const std::string& path, BgrPicture& picture, std::string* error) {
    auto fail = [&](const std::string& why) {
        if (error) *error = path + ": " + why;
        return false;
    };
    base::File file = base::File::openForReading(path);
    if (!file) {
        if (error) *error = file.error();
        return false;
    }
    // 14 bytes of file header plus the 40-byte info header, the smallest accepted below.
    uint8_t header[54];
    if (file.read(header, sizeof header) != sizeof header) return fail("too short for a BMP file");
    if (header[0] != 'B' || header[1] != 'M') return fail("not a BMP file");
    const uint32_t dataOffset = readLe32(header + 10);
    const uint32_t infoSize = readLe32(header + 14);
    const int32_t width = int32_t(readLe32(header + 18));
    const int32_t rawHeight = int32_t(readLe32(header + 22));
    const uint16_t planes = readLe16(header + 26);
    const uint16_t bits = readLe16(header + 28);
    const uint32_t compression = readLe32(header + 30);
    if (infoSize < 40 || planes != 1) return fail("unsupported BMP header");
    if (bits != 24 && bits != 32) return fail("only 24- and 32-bit BMP pictures are supported");
    if (compression != 0) return fail("compressed BMP pictures are not supported");
    if (width <= 0 || rawHeight == 0 || rawHeight == INT32_MIN) return fail("bad picture size");
    const bool topDown = rawHeight < 0;
    // A negative height marks rows stored top first; widening before the negation keeps it from
    // overflowing.
    const int64_t height = topDown ? -int64_t(rawHeight) : rawHeight;
    if (int64_t(width) * height > kMaxPixels) return fail("picture larger than 64 megapixels");
    // BMP rows are padded to four bytes: 5 pixels at 24 bits give (120 + 31) / 32 * 4 = 16 bytes
    // for 15 of colour.
    const int64_t stride = (int64_t(width) * bits + 31) / 32 * 4;
    if (dataOffset < 14 + uint64_t(infoSize)) return fail("pixel data overlaps the header");
    const std::optional<uint64_t> fileSize = file.regularFileSize();
    if (!fileSize || dataOffset + uint64_t(stride * height) > *fileSize)
        return fail("pixel data is cut short");

    picture.width = width;
    picture.height = int(height);
    picture.pixels.assign(size_t(width) * 3 * size_t(height), 0);
    std::vector<uint8_t> row(static_cast<size_t>(stride));
    const int step = bits / 8;
    for (int64_t y = 0; y < height; ++y) {
        if (file.readAt(dataOffset + uint64_t(y * stride), row.data(), row.size()) != row.size())
            return fail("pixel data is cut short");
        // Bottom-up files start with the lowest row: with a height of 3, file row 0 goes to row 2.
        const int64_t target = topDown ? y : height - 1 - y;
        uint8_t* out = picture.pixels.data() + size_t(target) * size_t(width) * 3;
        // Only the first three bytes of each pixel are copied, which drops the fourth byte of
        // 32-bit pictures.
        for (int32_t x = 0; x < width; ++x) std::memcpy(out + 3 * x, row.data() + step * x, 3);
    }
    return true;
}

std::vector<uint8_t> encodeStillPicture(const BgrPicture& picture, TvMode mode, int* quantiser,
                                        std::string* error, PageShape shape) {
    detail::initFfmpeg();
    std::string reason;
    if (!error) error = &reason;
    // toYuv reads height rows of width * 3 bytes, so a shorter buffer would be read past its end.
    if (picture.width <= 0 || picture.height <= 0 ||
        picture.pixels.size() != size_t(picture.width) * 3 * size_t(picture.height)) {
        *error = "empty or inconsistent picture";
        return {};
    }
    const int height = mode == TvMode::Ntsc ? 480 : 576;
    detail::FramePtr yuv = toYuv(picture, height, error);
    if (!yuv) return {};
    int q = kFirstQuantiser;
    for (;;) {
        std::vector<uint8_t> bytes = encodeOnce(yuv.get(), mode, shape, q, error);
        if (bytes.empty()) return {};
        if (bytes.size() <= kPictureBudget || q == kLastQuantiser) {
            if (quantiser) *quantiser = firstSliceQuantiser(bytes);
            return bytes;
        }
        // Coded size falls roughly as 1/q: jump close to the fitting quantiser, then creep.
        const int estimate = int(q * bytes.size() / kPictureBudget) + 1;
        // For 500,000 bytes at quantiser 2, the estimate is 1,000,000 / 227,328 = 4, plus 1 = 5.
        // The quantiser rises on every pass, so the loop ends after at most 30 attempts.
        q = std::min(kLastQuantiser, std::max(q + 1, estimate));
    }
}

namespace {

StillResult encodeStillAs(const BgrPicture& picture, const std::string& m2vPath, TvMode mode,
                          PageShape shape, const std::string& pictureName) {
    StillResult result;
    std::string reason;
    std::vector<uint8_t> bytes =
        encodeStillPicture(picture, mode, &result.quantiser, &reason, shape);
    if (bytes.empty()) {
        result.error = pictureName + ": " + reason;
        return result;
    }
    base::File out = base::File::create(m2vPath);
    if (!out) {
        result.error = out.error();
        return result;
    }
    // A failed close counts as a failed write, and the incomplete file is removed.
    if (!out.write(bytes) || !out.close()) {
        result.error = out.error();
        std::remove(m2vPath.c_str());
        return result;
    }
    result.ok = true;
    result.bytes = bytes.size();
    return result;
}

}  // namespace

StillResult encodeStill(const std::string& bmpPath, const std::string& m2vPath, TvMode mode,
                        PageShape shape) {
    BgrPicture picture;
    StillResult failed;
    if (!readBmp(bmpPath, picture, &failed.error)) return failed;
    return encodeStillAs(picture, m2vPath, mode, shape, bmpPath);
}

StillResult encodeStill(const BgrPicture& picture, const std::string& m2vPath, TvMode mode,
                        PageShape shape) {
    // There is no source path here, so the output path names the picture in error messages.
    return encodeStillAs(picture, m2vPath, mode, shape, m2vPath);
}

}  // namespace tavrel::media
