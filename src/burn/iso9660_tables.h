// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The ISO 9660 bridge of the image (ECMA-119): primary volume descriptor and terminator, both
// path tables and the three directories, pointing at the same sectors as the UDF side. Writes
// into the caller's image buffer at the sectors the layout gives; nothing throws.
#include <cstdint>
#include <string>
#include <string_view>

#include "burn/image_layout.h"
#include "burn/volume_identity.h"

namespace tavrel::burn {

void writeIsoTables(const ImageLayout& layout, const VolumeIdentity& volume, std::uint8_t* image);

// The label as ISO 9660 d-characters (ECMA-119 7.4.1): letters upper-cased, digits and "_"
// kept, every other character "_", at most 32.
std::string isoVolumeIdentifier(std::string_view utf8Label);

}  // namespace tavrel::burn
