// SPDX-License-Identifier: GPL-3.0-or-later
#include "mux/program_stream.h"

#include <cstring>

#include "base/byte_order.h"
#include "mpeg/time_stamps.h"

namespace tavrel::mux {
namespace {

// System header stream entries: the stream (0xB9 all video, 0xB8 all MPEG audio), then
// '11', the buffer bound scale (1 = 1024 bytes, 0 = 128 bytes) and the 13-bit bound.
struct BufferBound {
    uint8_t streamId;
    bool scale1024;
    uint32_t bytes;
};
constexpr BufferBound kBounds[] = {
    {0xB9, true, kVideoBufferSize},
    {0xB8, false, kMpegAudioBufferSize},
    {kPrivateStream1, true, kPrivate1BufferSize},
    {kPrivateStream2, true, kPrivate2BufferSize},
};

void putStartCode(uint8_t* out, uint8_t id) {
    out[0] = 0;
    out[1] = 0;
    out[2] = 1;
    out[3] = id;
}

void writePrivateStream2(uint8_t* out, uint16_t length) {
    putStartCode(out, kPrivateStream2);
    base::writeBe16(out + 4, length);
    std::memset(out + 6, 0, length);
}

}  // namespace

void writePackHeader(uint8_t* out, int64_t scr) {
    // 13818-1 2.5.3.3: the SCR, then the 22-bit mux rate with two markers, then 5 reserved bits
    // and no stuffing.
    putStartCode(out, 0xBA);
    mpeg::writeScr(out, scr);
    out[10] = static_cast<uint8_t>(kMuxRate >> 14);
    out[11] = static_cast<uint8_t>(kMuxRate >> 6);
    out[12] = static_cast<uint8_t>(0x03 | (kMuxRate << 2));
    out[13] = 0xF8;
}

void writeNavigationPack(uint8_t* out, int64_t scr) {
    writePackHeader(out, scr);
    // 13818-1 2.5.3.5: header length 18; marker, rate bound (22 bits), marker; audio bound 1,
    // not fixed rate, not CSPS; audio and video locked, marker, video bound 1; packet rate
    // restriction flag and reserved bits set; then one entry per buffer.
    uint8_t* header = out + kPackHeaderSize;
    putStartCode(header, 0xBB);
    base::writeBe16(header + 4, kSystemHeaderSize - 6);
    header[6] = static_cast<uint8_t>(0x80 | (kMuxRate >> 15));
    header[7] = static_cast<uint8_t>(kMuxRate >> 7);
    header[8] = static_cast<uint8_t>(0x01 | (kMuxRate << 1));
    header[9] = 0x04;
    header[10] = 0xE1;
    header[11] = 0xFF;
    uint8_t* entry = header + 12;
    for (const auto& bound : kBounds) {
        const uint32_t units = bound.scale1024 ? bound.bytes / 1024 : bound.bytes / 128;
        entry[0] = bound.streamId;
        entry[1] = static_cast<uint8_t>(0xC0 | (bound.scale1024 ? 0x20 : 0) | (units >> 8));
        entry[2] = static_cast<uint8_t>(units);
        entry += 3;
    }
    writePrivateStream2(out + kPciOffset, kPciLength);
    writePrivateStream2(out + kDsiOffset, kDsiLength);
}

void writePaddingPacket(uint8_t* out, size_t size) {
    putStartCode(out, kPaddingStream);
    base::writeBe16(out + 4, static_cast<uint32_t>(size - 6));
    std::memset(out + 6, 0xFF, size - 6);
}

size_t pesHeaderSize(const PesHeader& header) {
    return 9 + (header.hasPts ? 5 : 0) + (header.hasPts && header.hasDts ? 5 : 0) +
           (header.hasBufferSize ? 3 : 0) + header.stuffing;
}

size_t writePesHeader(uint8_t* out, const PesHeader& header) {
    // 13818-1 2.4.3.7: '10', not scrambled, no priority or alignment, not copyrighted.
    const size_t size = pesHeaderSize(header);
    putStartCode(out, header.streamId);
    base::writeBe16(out + 4, header.packetLength);
    out[6] = 0x80;
    const bool dts = header.hasPts && header.hasDts;
    out[7] = static_cast<uint8_t>((header.hasPts ? 0x80 : 0) | (dts ? 0x40 : 0) |
                                  (header.hasBufferSize ? 0x01 : 0));
    out[8] = static_cast<uint8_t>(size - 9);
    uint8_t* p = out + 9;
    if (header.hasPts) {
        mpeg::writeTimeStamp(p, dts ? 3 : 2, header.pts);
        p += 5;
    }
    if (dts) {
        mpeg::writeTimeStamp(p, 1, header.dts);
        p += 5;
    }
    if (header.hasBufferSize) {
        // PES extension: only the P-STD buffer flag and the reserved bits; then '01', the scale
        // (0 = 128 bytes for MPEG audio, else 1024 bytes) and the 13-bit size.
        const bool audio = (header.streamId & 0xE0) == 0xC0;
        const uint32_t units = audio ? header.bufferSize / 128 : header.bufferSize / 1024;
        p[0] = header.extensionReservedClear ? 0x10 : 0x1E;
        p[1] = static_cast<uint8_t>(0x40 | (audio ? 0 : 0x20) | ((units >> 8) & 0x1F));
        p[2] = static_cast<uint8_t>(units);
        p += 3;
    }
    std::memset(p, 0xFF, header.stuffing);
    return size;
}

}  // namespace tavrel::mux
