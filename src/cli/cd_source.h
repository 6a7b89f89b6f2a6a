#pragma once
// What the cd and rip commands share: the disc named on the command line (a device or a .cue
// image, else the first drive), loaded with its names, and the text of its track list.
#include <memory>
#include <string>
#include <vector>

#include "base/host.h"
#include "cd/cd_drive.h"
#include "cd/disc_loader.h"
#include "cd/disc_record.h"
#include "project/audio_list.h"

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

// The 0-based indexes of the disc's audio tracks.
std::vector<int> audioTracks(const cd::DiscRecord& disc);

// Rips every audio track of source into folder and adds them as one more album of the list
// (the first when the list is empty). False, having told host why, when nothing was added or
// the rip was cancelled.
bool addCdAlbum(project::AudioList& list, const std::string& source, const std::string& folder,
                base::Host& host);

}  // namespace tavrel::cli
