// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Burning inside a build: build mode 0 burns the source folder, build mode 2 (step 5) the disc
// the authoring wrote into the temporary folder, each through burn::StartBurnJob, to the
// recorder or, with an image path, into an image file; after step 5 the temporary disc is
// removed when "Delete temporary files" is set. Nothing throws but std::bad_alloc.
#include <string>

#include "base/host.h"
#include "burn/drive.h"

namespace tavrel::pipeline {

struct BurnTarget {
    burn::DriveKit* kit = nullptr;  // not owned; may be null when writing an image file
    std::string recorder;           // the selected recorder's address
    std::string imagePath;          // set: the "Image file" destination
    std::string discLabel;          // the build page's DVD label (used after a build)
    std::string sourceFolder;       // build mode 0: the DVD-Video folder to burn
};

// Build mode 0: 0 when the disc (or image) was written, else -1. A folder whose information
// files are damaged or differ from their backups is refused with the reason.
int burnSourceFolder(const BurnTarget& target, base::Host& host);

// Step 5 of build mode 2: 0 when written, else -1. The progress window stays shown.
int burnBuiltDisc(const BurnTarget& target, const std::string& temporaryFolder, base::Host& host);

// The temporary folder's disc files, then its VIDEO_TS and AUDIO_TS folders when empty.
void removeTemporaryDisc(const std::string& temporaryFolder);

}  // namespace tavrel::pipeline
