// SPDX-License-Identifier: GPL-3.0-or-later
#include "pipeline/build_request.h"

namespace tavrel::pipeline {

// Copies the settings into a fresh request, deciding two things itself, both from the destination
// type: whether a recorder counts as available and whether an image path is passed on.
BuildRequest buildRequestFrom(const project::BuildSettings& settings, bool recorderAvailable) {
    const bool toImage = settings.destinationType == project::DestinationType::ImageFile;
    BuildRequest request;
    request.mode = settings.buildMode();
    request.outputFolder = settings.outputFolder;
    request.temporaryFolder = settings.temporaryFolder;
    request.tvMode = settings.tvMode;
    request.audioFormat = settings.audioFormat;
    request.lpcmQuality = settings.lpcmQuality;
    request.deleteTemporaryFiles = settings.deleteTemporaryFiles;
    request.recorderAvailable = recorderAvailable || toImage;
    // For other destinations the path keeps its default, even if the settings still hold an image
    // file name.
    if (toImage) request.burn.imagePath = settings.imageFile;
    request.burn.discLabel = settings.dvdLabel;
    request.burn.sourceFolder = settings.sourceFolder;
    request.jobs = settings.jobs;
    return request;
}

}  // namespace tavrel::pipeline
