// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// `StartBurnJob`: one burn of a VIDEO_TS folder with the progress window around it, to a
// recorder through the kit or, with an image path, into an .iso file. Direct burns (an existing
// folder) own the progress window; after a build the pipeline does. Returns 0 on success, -1 on
// failure, refusal or cancel. Nothing throws but std::bad_alloc.
#include <optional>
#include <string>

#include "base/host.h"
#include "burn/burn_routine.h"

namespace tavrel::burn {

struct BurnJob {
    bool afterBuild = false;  // the folder is the build's temporary folder
    BurnRequest request;      // folder empty: none was chosen
    std::string imagePath;    // set: write an image file instead of burning
};

inline constexpr const char* kNoSourceFolderMessage =
    "Please select a dvd video folder and press \"Start\".";

// kit may be null when the job writes an image file.
int StartBurnJob(const BurnJob& job, DriveKit* kit, base::Host& host);

}  // namespace tavrel::burn
