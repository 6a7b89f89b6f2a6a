// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The recorder list of the build page: the drives that can write some DVD format, in discovery
// order, as the drop-down shows them. Nothing throws but std::bad_alloc.
#include <string>
#include <vector>

#include "burn/drive.h"

namespace tavrel::burn {

// True when any of the drive's profiles is a writable DVD (DVD-R, DVD-RAM, DVD-RW, DVD+RW,
// DVD+R and their dual-layer kinds).
bool countsAsDvdWriter(const DriveInfo& drive);

// "%s %s" of vendor and product, or the product alone when the vendor text begins with a blank.
std::string recorderText(const DriveInfo& drive);

struct RecorderList {
    std::vector<DriveInfo> recorders;
    int selected = 0;
};

// `RefreshRecorders`: scans through the kit and keeps the DVD writers; a saved selection that
// is not below the count becomes 0.
RecorderList RefreshRecorders(DriveKit& kit, int savedSelection);

}  // namespace tavrel::burn
