// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The clock fields of ISO/IEC 13818-1 program streams: the SCR of a pack header (33-bit base in
// 90 kHz ticks and 9-bit extension in 27 MHz units) and the 5-byte PTS/DTS field of a PES header
// (33 bits, 90 kHz ticks). Values are taken modulo 2^33 ticks; buffers are the caller's and
// bounds-checked by it. Nothing here throws.
#include <cstdint>

namespace tavrel::mpeg {

inline constexpr std::int64_t kTimeStampWrap = std::int64_t(1) << 33;  // 90 kHz ticks

// The SCR base in bytes 4..8 of a pack header (which starts with its start code).
std::int64_t readScrBase(const std::uint8_t* packHeader);
// Writes the '01' prefix, the base and the markers into bytes 4..8; the extension's bits there
// and in byte 9 stay as they are.
void writeScrBase(std::uint8_t* packHeader, std::int64_t base);
// Writes the whole SCR of a clock value in 27 MHz units into bytes 4..9.
void writeScr(std::uint8_t* packHeader, std::int64_t clock);

// The time in a PTS or DTS field.
std::int64_t readTimeStamp(const std::uint8_t* field);
// Writes the field with its 4-bit prefix (2: PTS alone, 3: PTS before a DTS, 1: DTS).
void writeTimeStamp(std::uint8_t* field, unsigned prefix, std::int64_t ticks);

}  // namespace tavrel::mpeg
