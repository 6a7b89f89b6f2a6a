// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What the image says about itself: the volume label and the moment it was made, shared by its
// UDF and ISO 9660 tables. The label is UTF-8; each file system keeps what its fields allow.
#include <ctime>
#include <string>

namespace tavrel::burn {

struct VolumeIdentity {
    std::string label;
    std::time_t created = 0;  // seconds since 1970, UTC
};

}  // namespace tavrel::burn
