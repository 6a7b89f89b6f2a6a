// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// ISO/IEC 13818-1 program-stream syntax as the DVD profile uses it: 2048-byte packs with a
// 14-byte pack header, the 24-byte system header of navigation packs, PES packet headers and
// padding. Times are 27 MHz units (SCR) and 90 kHz ticks (PTS/DTS); all fields big-endian.
// Writers fill caller-owned buffers and never throw.
#include <cstddef>
#include <cstdint>

#include "base/disc_layout.h"

namespace tavrel::mux {

inline constexpr size_t kPackHeaderSize = 14;
// 1,260,000 bytes per second in units of 50 bytes per second.
inline constexpr uint32_t kMuxRate = 25200;
inline constexpr int64_t kMuxBytesPerSecond = int64_t{kMuxRate} * 50;
inline constexpr int64_t kClock = 27000000;
// One pack's time at the mux rate is 2048 * 27e6 / 1.26e6 = 43885 5/7 clock units, so the clock
// is kept in sevenths of a unit to stay exact over any number of packs.
inline constexpr int64_t kClockSevenths = 7;
inline constexpr int64_t kPackTimeSevenths =
    int64_t{base::kSectorBytes} * kClock * kClockSevenths / kMuxBytesPerSecond;
static_assert(kPackTimeSevenths == 307200);

inline constexpr uint8_t kVideoStreamId = 0xE0;
inline constexpr uint8_t kMpegAudioStreamId = 0xC0;
inline constexpr uint8_t kPrivateStream1 = 0xBD;
inline constexpr uint8_t kPaddingStream = 0xBE;
inline constexpr uint8_t kPrivateStream2 = 0xBF;
inline constexpr uint8_t kAc3Substream = 0x80;
inline constexpr uint8_t kLpcmSubstream = 0xA0;

// P-STD buffer sizes the system header declares and the scheduler respects, in bytes.
inline constexpr uint32_t kVideoBufferSize = 232 * 1024;
inline constexpr uint32_t kMpegAudioBufferSize = 32 * 128;
inline constexpr uint32_t kPrivate1BufferSize = 58 * 1024;
inline constexpr uint32_t kPrivate2BufferSize = 2 * 1024;

// Navigation pack layout the authoring engine looks for.
inline constexpr size_t kSystemHeaderSize = 24;
inline constexpr size_t kPciOffset = 38;
inline constexpr uint16_t kPciLength = 980;
inline constexpr size_t kDsiOffset = 1024;
inline constexpr uint16_t kDsiLength = 1018;

// Writes the 14-byte MPEG-2 pack header (no stuffing) for a clock value in 27 MHz units.
void writePackHeader(uint8_t* out, int64_t scr);

// Writes a whole navigation pack: pack header, system header, empty PCI and DSI packets.
void writeNavigationPack(uint8_t* out, int64_t scr);

// Writes a padding packet of exactly `size` bytes (at least 6).
void writePaddingPacket(uint8_t* out, size_t size);

// The optional parts of one PES packet header.
struct PesHeader {
    uint8_t streamId = 0;
    bool hasPts = false;
    bool hasDts = false;
    int64_t pts = 0;  // 90 kHz ticks
    int64_t dts = 0;
    bool hasBufferSize = false;  // P-STD buffer field in the PES extension
    uint32_t bufferSize = 0;     // bytes; a multiple of 1024 for video and private streams
    // The sub-picture packets have always carried the PES extension's three reserved bits
    // cleared; they keep them so, so that menus stay byte for byte what they were.
    bool extensionReservedClear = false;
    size_t stuffing = 0;         // 0xFF bytes at the end of the header, at most 32
    uint16_t packetLength = 0;   // bytes after the length field
};

// Bytes the header takes (start code to the last stuffing byte).
size_t pesHeaderSize(const PesHeader& header);
// Writes the header and returns its size.
size_t writePesHeader(uint8_t* out, const PesHeader& header);

}  // namespace tavrel::mux
