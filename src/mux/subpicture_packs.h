// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The sub-picture units of a menu page (the sub-picture file, mpeg/subpicture_units.h) cut into
// 2048-byte packs for one multiplexing job: per unit a private-stream-1 packet in each pack,
// the first with the unit's time stamp and the P-STD buffer field, padding to fill the last.
// The pack headers are left for the multiplexer, which writes them with the clock value at
// which each pack goes out. Never throws except std::bad_alloc.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "mpeg/subpicture_units.h"
#include "mux/program_stream.h"

namespace tavrel::mux {

using Pack = std::array<uint8_t, base::kSectorBytes>;

// At most this many packs are made of one file; a sub-picture unit of 64 KiB needs 33.
inline constexpr size_t kMaxSubpicturePacks = 64;

// The unit's packs, pack headers zero.
std::vector<Pack> packSubpictureUnit(const mpeg::SubpictureUnit& unit);

// The packs of every unit of the file at `path`. A file that cannot be opened gives the warning
// "fail to open file %s" (with the log's "WARN: " prefix) and no packs; a record that is no
// unit ends the units with a warning, as does reaching kMaxSubpicturePacks.
std::vector<Pack> loadSubpicturePacks(const std::string& path);

}  // namespace tavrel::mux
