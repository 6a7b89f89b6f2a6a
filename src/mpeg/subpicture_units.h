// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The sub-picture file the authoring side writes and the multiplexer packs: the DVD
// sub-picture units of one menu page, each after an 8-byte record header: "SPU", the substream
// number (0x20..0x3F), the presentation time in 90 kHz ticks (32 bits). A unit's first two
// bytes are its own size, so the record needs no length of its own. Never throws except
// std::bad_alloc.
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace tavrel::mpeg {

inline constexpr std::size_t kSubpictureRecordHeaderSize = 8;
inline constexpr std::uint8_t kFirstSubpictureSubstream = 0x20;
inline constexpr std::uint8_t kLastSubpictureSubstream = 0x3F;

struct SubpictureUnit {
    std::uint8_t substream = kFirstSubpictureSubstream;
    std::uint32_t pts = 0;            // 90 kHz ticks
    std::vector<std::uint8_t> bytes;  // the whole unit, its size field first
};

// Appends the unit's record; the unit must be at least 4 bytes and its size field right.
void appendSubpictureRecord(std::vector<std::uint8_t>& out, const SubpictureUnit& unit);

// The records of a file's bytes, in order. Stops at the first record that is not whole or
// not one (problem then says what is wrong, else it stays empty).
std::vector<SubpictureUnit> parseSubpictureRecords(std::span<const std::uint8_t> bytes,
                                                   std::string& problem);

}  // namespace tavrel::mpeg
