// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/subpicture_decoder.h"

#include <algorithm>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

namespace tavrel::testing {

namespace {

// Decodes one whole sub-picture unit into page; later units overwrite earlier ones.
void decodePacket(AVCodecContext* decoder, AVPacket* packet, DecodedPage& page, int pageHeight) {
    AVSubtitle subtitle{};
    int got = 0;
    // A refused unit sets the error, which stays set even when later units decode well. A unit
    // that decodes without yielding a subtitle leaves got at 0 and the page as it was.
    if (avcodec_decode_subtitle2(decoder, &subtitle, &got, packet) < 0) {
        page.error = "decoder refused the unit";
    } else if (got) {
        for (unsigned r = 0; r < subtitle.num_rects; ++r) {
            const AVSubtitleRect* rect = subtitle.rects[r];
            // The pixels of all rectangles add up on the page, but these four fields keep just the
            // last rectangle seen.
            page.rectX = rect->x;
            page.rectY = rect->y;
            page.rectWidth = rect->w;
            page.rectHeight = rect->h;
            for (int y = 0; y < rect->h; ++y)
                for (int x = 0; x < rect->w; ++x) {
                    const int px = rect->x + x, py = rect->y + y;
                    // The position comes from the stream, so a rectangle may reach past the page;
                    // without this test the write would leave the vector. Pixel (10, 2) goes to
                    // index 2 * 720 + 10 = 1450.
                    if (px >= 0 && px < kPageWidth && py >= 0 && py < pageHeight)
                        page.pixels[std::size_t(py) * kPageWidth + px] =
                            rect->data[0][y * rect->linesize[0] + x];
                }
        }
        // The decoder allocates the rectangles when it sets got, and the caller has to free them
        // for each unit.
        avsubtitle_free(&subtitle);
    }
}

// The caller owns the context and frees it. Stream parameters, such as a palette carried in the
// extradata, have to be copied in before the decoder is opened; a lone unit has none and passes
// null.
AVCodecContext* openDecoder(const AVCodecParameters* parameters) {
    const AVCodec* codec = avcodec_find_decoder(AV_CODEC_ID_DVD_SUBTITLE);
    AVCodecContext* decoder = avcodec_alloc_context3(codec);
    if (parameters) avcodec_parameters_to_context(decoder, parameters);
    avcodec_open2(decoder, codec, nullptr);
    return decoder;
}

}  // namespace

DecodedPage decodeSubpictures(const std::string& path, int pageHeight, int substream) {
    DecodedPage page;
    // 255 lies outside the pixel values 0..3, so an uncovered spot can't be mistaken for a decoded
    // pixel 0.
    page.pixels.assign(std::size_t(kPageWidth) * pageHeight, 255);
    AVFormatContext* format = nullptr;
    if (avformat_open_input(&format, path.c_str(), av_find_input_format("mpeg"), nullptr) < 0) {
        page.error = "cannot open";
        return page;
    }
    // A program stream has no table of its streams; they turn up as packets are read, so the
    // search below needs this probing first.
    avformat_find_stream_info(format, nullptr);
    int streamIndex = -1;
    for (unsigned i = 0; i < format->nb_streams; ++i)
        if (format->streams[i]->codecpar->codec_id == AV_CODEC_ID_DVD_SUBTITLE &&
            format->streams[i]->id == substream)
            streamIndex = int(i);
    if (streamIndex < 0) {
        page.error = "no DVD sub-picture stream";
        avformat_close_input(&format);
        return page;
    }
    AVCodecContext* decoder = openDecoder(format->streams[streamIndex]->codecpar);
    AVPacket* packet = av_packet_alloc();
    while (av_read_frame(format, packet) >= 0) {
        if (packet->stream_index == streamIndex) {
            ++page.packets;
            decodePacket(decoder, packet, page, pageHeight);
        }
        // Each read hands over a new reference to the payload, also for packets of other streams,
        // so it is dropped on every round.
        av_packet_unref(packet);
    }
    av_packet_free(&packet);
    avcodec_free_context(&decoder);
    avformat_close_input(&format);
    return page;
}

DecodedPage decodeSubpictureUnit(const std::vector<std::uint8_t>& unit, int pageHeight) {
    DecodedPage page;
    page.pixels.assign(std::size_t(kPageWidth) * pageHeight, 255);
    AVCodecContext* decoder = openDecoder(nullptr);
    AVPacket* packet = av_packet_alloc();
    // The packet gets its own copy because FFmpeg's decoders need padding after the payload, which
    // the vector doesn't have.
    if (av_new_packet(packet, int(unit.size())) < 0) {
        page.error = "no memory";
    } else {
        std::copy(unit.begin(), unit.end(), packet->data);
        page.packets = 1;
        decodePacket(decoder, packet, page, pageHeight);
    }
    av_packet_free(&packet);
    avcodec_free_context(&decoder);
    return page;
}

}  // namespace tavrel::testing
