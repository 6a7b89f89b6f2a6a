// SPDX-License-Identifier: GPL-3.0-or-later
#include "pipeline/burn_step.h"

#include <unistd.h>

#include <cstdio>
#include <ctime>

#include "base/folders.h"
#include "burn/burn_job.h"
#include "pipeline/disc_files.h"
#include "verify/structure_check.h"

namespace tavrel::pipeline {
namespace {

int runJob(const BurnTarget& target, bool afterBuild, const std::string& folder, base::Host& host,
           burn::FolderCheck check = {}) {
    burn::BurnJob job;
    job.afterBuild = afterBuild;
    job.imagePath = target.imagePath;
    job.request.folder = folder;
    job.request.recorder = target.recorder;
    if (afterBuild) job.request.label = target.discLabel;
    job.request.created = std::time(nullptr);
    job.request.checkFolder = std::move(check);
    return burn::StartBurnJob(job, target.kit, host);
}

}  // namespace

int burnSourceFolder(const BurnTarget& target, base::Host& host) {
    // A folder from elsewhere is checked as a reader would see it; the build's own disc needs not.
    return runJob(target, false, target.sourceFolder, host, verify::structureProblem);
}

int burnBuiltDisc(const BurnTarget& target, const std::string& temporaryFolder, base::Host& host) {
    return runJob(target, true, base::withTrailingSlash(temporaryFolder) + "VIDEO_TS/", host);
}

void removeTemporaryDisc(const std::string& temporaryFolder) {
    for (const std::string& file : findOldDiscFiles(temporaryFolder)) std::remove(file.c_str());
    const std::string folder = base::withTrailingSlash(temporaryFolder);
    // rmdir removes only empty folders: anything else in them stays.
    ::rmdir((folder + "VIDEO_TS").c_str());
    ::rmdir((folder + "AUDIO_TS").c_str());
}

}  // namespace tavrel::pipeline
