// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The one mapping from the build page's choices (option.ini, with whatever a front end changed
// on top) to the request the build driver takes, shared by the program and tavrel-cli so the
// two build the same disc from the same choices. The burn target's kit and recorder address are
// the front end's to fill in; the rest of it (image path, disc label, source folder) comes from
// the choices.
#include "pipeline/build_types.h"
#include "project/build_settings.h"

namespace tavrel::pipeline {

// recorderAvailable: whether the recorder list found a DVD writer. An image file needs none.
BuildRequest buildRequestFrom(const project::BuildSettings& settings, bool recorderAvailable);

}  // namespace tavrel::pipeline
