// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The burning kit over libburn, the one place that speaks to it: drive scan with the MMC
// profiles each drive reports, and the steps of a burn on a drive grabbed by its address
// ("/dev/sr0", or a libburn "stdio:/path" pseudo-drive, which writes into a file). libburn is
// started when the kit is made and shut down when it goes. Nothing throws but std::bad_alloc.
#include <memory>

#include "burn/drive.h"

namespace tavrel::burn {

std::unique_ptr<DriveKit> makeLibburnKit();

}  // namespace tavrel::burn
