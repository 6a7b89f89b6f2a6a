// SPDX-License-Identifier: GPL-3.0-or-later
#include "media/cover_picture.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/frame.h>
#include <libswscale/swscale.h>
}

#include <cmath>
#include <cstring>
#include <memory>

#include "base/text.h"
#include "media/media_input.h"

namespace tavrel::media {
namespace {

// Fetches the raw bytes of a picture embedded in an audio file and, separately, turns JPEG or PNG
// bytes into packed BGR pixels of a requested size. decodeCoverToFill picks the codec from the
// first bytes, decodes one frame, crops that frame in place and scales what is left; each step
// works on the previous one's result, and a failed step ends the work with a message.
// embeddedCover does not decode its bytes, so they can go to decodeCoverToFill as they are.
struct ScalerFreer {
    void operator()(SwsContext* context) const { sws_freeContext(context); }
};

std::optional<AVCodecID> pictureCodec(std::span<const uint8_t> bytes) {
    static const uint8_t kPng[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    if (bytes.size() >= 3 && bytes[0] == 0xFF && bytes[1] == 0xD8 && bytes[2] == 0xFF)
        return AV_CODEC_ID_MJPEG;
    if (bytes.size() >= sizeof kPng && std::memcmp(bytes.data(), kPng, sizeof kPng) == 0)
        return AV_CODEC_ID_PNG;
    return std::nullopt;
}

detail::FramePtr decodePicture(std::span<const uint8_t> bytes, AVCodecID codecId,
                               std::int64_t maxPixels, std::string& error) {
    const AVCodec* codec = avcodec_find_decoder(codecId);
    detail::CodecPtr context(codec ? avcodec_alloc_context3(codec) : nullptr);
    auto packet = detail::makePacket();
    auto frame = detail::makeFrame();
    // A missing codec shows up here too, as it leaves context null.
    if (!context || !packet || !frame) {
        error = "no picture decoder";
        return nullptr;
    }
    // The decoder refuses a picture whose header declares more pixels than this.
    context->max_pixels = maxPixels;
    if (int rc = avcodec_open2(context.get(), codec, nullptr); rc < 0) {
        error = detail::ffmpegError(rc);
        return nullptr;
    }
    // The packet gets its own copy because FFmpeg decoders may read past the end of the data;
    // av_new_packet adds the zeroed padding they need, which the caller's span does not promise.
    if (av_new_packet(packet.get(), int(bytes.size())) < 0) {
        error = "out of memory";
        return nullptr;
    }
    std::memcpy(packet->data, bytes.data(), bytes.size());
    int rc = avcodec_send_packet(context.get(), packet.get());
    // The null packet tells the decoder that no more input follows, so it hands out a picture it
    // may be holding back instead of asking for more data.
    if (rc >= 0) avcodec_send_packet(context.get(), nullptr);
    if (rc >= 0) rc = avcodec_receive_frame(context.get(), frame.get());
    if (rc < 0) {
        error = rc == AVERROR(EINVAL) && context->width * std::int64_t(context->height) > maxPixels
                    ? base::formatText("%dx%d pixels, more than a picture may have", context->width,
                                       context->height)
                    : "not a picture that can be decoded (" + detail::ffmpegError(rc) + ")";
        return nullptr;
    }
    // Checked again on the decoded frame itself: the caller divides by its height and sizes the
    // crop from both sides, so neither may be zero. The product is taken in 64 bits to keep large
    // sides from overflowing.
    if (frame->width <= 0 || frame->height <= 0 ||
        std::int64_t(frame->width) * frame->height > maxPixels) {
        error = base::formatText("%dx%d pixels, more than a picture may have", frame->width,
                                 frame->height);
        return nullptr;
    }
    return frame;
}

}  // namespace

// A file that openFile rejects, for instance one without a playable audio stream, returns its
// reason in error. Both fields empty means the file opened but holds no picture.
CoverBytes embeddedCover(const std::string& path) {
    CoverBytes cover;
    std::unique_ptr<detail::MediaInput> input = detail::MediaInput::openFile(path, &cover.error);
    if (!input) return cover;
    const AVFormatContext* format = input->format();
    for (unsigned i = 0; i < format->nb_streams; ++i) {
        const AVStream* stream = format->streams[i];
        if (!(stream->disposition & AV_DISPOSITION_ATTACHED_PIC)) continue;
        const AVPacket& picture = stream->attached_pic;
        if (picture.size <= 0) continue;
        // An oversized picture ends the search with an error; later attached pictures are not
        // tried.
        if (std::size_t(picture.size) > kMaxCoverBytes) {
            cover.error =
                base::formatText("its embedded picture of %d bytes is too large", picture.size);
            return cover;
        }
        // Copied because the packet belongs to input, which is closed on return.
        cover.bytes.assign(picture.data, picture.data + picture.size);
        return cover;
    }
    return cover;
}

std::optional<BgrPicture> decodeCoverToFill(std::span<const uint8_t> bytes, int width, int height,
                                            double displayAspect, std::int64_t maxPixels,
                                            std::string& error) {
    detail::initFfmpeg();
    const std::optional<AVCodecID> codec = pictureCodec(bytes);
    if (!codec) {
        error = "not a JPEG or PNG picture";
        return std::nullopt;
    }
    detail::FramePtr frame = decodePicture(bytes, *codec, maxPixels, error);
    if (!frame) return std::nullopt;
    // The picture's middle part of the page's shape (square pixels assumed, as covers have).
    const double aspect = double(frame->width) / frame->height;
    // Only the side that is too long is cut, and an odd remainder goes to the right or bottom.
    // With displayAspect 4/3, a 1500x1000 picture keeps 1333 columns and loses 83 on the left and
    // 84 on the right; a 1000x1000 one keeps 750 rows and loses 125 above and below. At least one
    // column or row stays, however extreme the shape.
    if (aspect > displayAspect) {
        const auto kept = std::max<size_t>(1, size_t(std::lround(frame->height * displayAspect)));
        frame->crop_left = (size_t(frame->width) - kept) / 2;
        frame->crop_right = size_t(frame->width) - kept - frame->crop_left;
    } else {
        const auto kept = std::max<size_t>(1, size_t(std::lround(frame->width / displayAspect)));
        frame->crop_top = (size_t(frame->height) - kept) / 2;
        frame->crop_bottom = size_t(frame->height) - kept - frame->crop_top;
    }
    // Moves the data pointers and reduces width and height to the kept part, so the scaler below
    // must be created after it. The flag asks for the exact crop; without it FFmpeg may cut less
    // on the left to keep the pointers aligned.
    if (av_frame_apply_cropping(frame.get(), AV_FRAME_CROP_UNALIGNED) < 0) {
        error = "the picture cannot be cropped";
        return std::nullopt;
    }
    // The two directions may scale by different factors: a 720x576 page shown at 4/3 has pixels
    // that are not square, and the crop above already followed the shown shape.
    std::unique_ptr<SwsContext, ScalerFreer> scaler(
        sws_getContext(frame->width, frame->height, AVPixelFormat(frame->format), width, height,
                       AV_PIX_FMT_BGR24, SWS_BICUBIC, nullptr, nullptr, nullptr));
    if (!scaler) {
        error = "the picture's pixel format cannot be converted";
        return std::nullopt;
    }
    BgrPicture picture;
    picture.width = width;
    picture.height = height;
    picture.pixels.resize(std::size_t(width) * 3 * std::size_t(height));
    uint8_t* planes[4] = {picture.pixels.data(), nullptr, nullptr, nullptr};
    // Rows are packed without padding, matching the size of pixels: three bytes per pixel, all in
    // the first plane.
    int strides[4] = {width * 3, 0, 0, 0};
    sws_scale(scaler.get(), frame->data, frame->linesize, 0, frame->height, planes, strides);
    return picture;
}

}  // namespace tavrel::media
