// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Where the build page gets its burning kit: libburn's in the program, a fake in the tests. The
// page makes one for the recorder scan when it is created and one for each burn, since the kit
// is started and shut down around each use.
#include <functional>
#include <memory>

#include "burn/drive.h"

namespace tavrel::app {

using DriveKitFactory = std::function<std::unique_ptr<burn::DriveKit>()>;

}  // namespace tavrel::app
