// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The ready-made sub-picture packs of a menu page, held in memory for one multiplexing job:
// whole 2048-byte blocks of the sub-picture file (an incomplete last block is ignored). Blocks
// that are no sub-picture pack are left out with a warning. Never throws.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "mux/program_stream.h"

namespace tavrel::mux {

using Pack = std::array<uint8_t, base::kSectorBytes>;

// At most this many blocks are read; a sub-picture unit of 64 KiB needs 33.
inline constexpr size_t kMaxSubpicturePacks = 64;

// Reads the blocks of `path`; a file that cannot be opened gives the warning
// "fail to open file %s" (with the log's "WARN: " prefix) and no blocks.
std::vector<Pack> loadSubpicturePacks(const std::string& path);

// True when the block is an MPEG-2 pack holding one private-stream-1 packet (and padding)
// that ends exactly at the end of the block.
bool isSubpicturePack(const Pack& block);

}  // namespace tavrel::mux
