#pragma once
// What the cd and rip commands share: the disc named on the command line (a device or a .cue
// image, else the first drive), loaded with its names, and the text of its track list.
#include <memory>
#include <string>

#include "base/host.h"
#include "cd/cd_drive.h"
#include "cd/disc_loader.h"
#include "cd/disc_record.h"

namespace tavrel::cli {

struct OpenedDisc {
    std::unique_ptr<cd::CdDisc> cd;
    cd::DiscRecord record;
    cd::LoadedDisc loaded;
};

// Opens and loads source ("" for the first drive); reports problems through host and gives
// nothing.
std::unique_ptr<OpenedDisc> openDisc(const std::string& source, base::Host& host);

// The disc's names and table of contents, one track a line, made safe for a terminal.
std::string trackListText(const OpenedDisc& disc);

}  // namespace tavrel::cli
