#pragma once
// Steps 2 and 3 of a build and its authoring: turns the converted songs into song VOBs with
// their page buttons, the album-menu pages when there is more than one album, and runs the
// authoring project into the destination folder. Engine errors propagate as base::FatalError.
// The progress callbacks come from the calling thread only.
#include <functional>
#include <string>

#include "pipeline/build_engines.h"
#include "pipeline/structure_plan.h"
#include "pipeline/temp_names.h"

namespace tavrel::pipeline {

// The palette passed with every title and menu.
extern const Palette kPagePalette;

struct StructureProgress {
    std::function<void(int step)> stepStarted;              // 2 (song VOBs), 3 (album menus)
    std::function<void(double discSeconds)> multiplexed;    // seconds multiplexed in all
    std::function<void(int phase, int percent)> authoring;  // from the authoring run
};

// Carries out the plan of the disc (structure_plan.h): the songs on options.jobs workers, then
// the authoring calls in disc order from the calling thread.
void buildDiscStructure(const BuildDisc& disc, const TempNames& names,
                        const StructureOptions& options, BuildEngines& engines,
                        const StructureProgress& progress);

}  // namespace tavrel::pipeline
