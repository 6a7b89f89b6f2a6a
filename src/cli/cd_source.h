// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What the cd and rip commands share: the disc named on the command line (a device or a .cue
// image, else the first drive), loaded with its names, and the text of its track list.
#include <memory>
#include <string>
#include <vector>

#include "base/folders.h"
#include "base/host.h"
#include "cd/cd_drive.h"
#include "cd/disc_loader.h"
#include "cd/disc_record.h"
#include "cli/option_parser.h"
#include "project/audio_list.h"

namespace tavrel::cli {

struct OpenedDisc {
    std::unique_ptr<cd::CdDisc> cd;
    cd::DiscRecord record;
    cd::LoadedDisc loaded;
    size_t release = 0;  // the index of the MusicBrainz release named after, when there are any
};

// Opens and loads source ("" for the first drive) and names it after MusicBrainz release
// number release (1 for the first; 0 leaves the first); reports problems, a release the disc
// does not have and a Ctrl-C during the look-up through host and gives nothing. Tells host
// when Cdplayer.ini was left unused.
std::unique_ptr<OpenedDisc> openDisc(const std::string& source, base::Host& host, int release = 0);

// "--release N" of the cd and rip commands: stores N, a number from 1 to 99.
Option releaseOption(int& release);

// The disc's names and table of contents, one track a line, and MusicBrainz's releases when
// there are several, made safe for a terminal.
std::string trackListText(const OpenedDisc& disc);

// The 0-based indexes of the disc's audio tracks.
std::vector<int> audioTracks(const cd::DiscRecord& disc);

// A fresh private folder (mode 0700) inside a temporary folder for the tracks a build rips; it
// goes, with the tracks, when the object does.
class RipFolder {
public:
    // nullptr, having told host why, when the folder cannot be made.
    static std::unique_ptr<RipFolder> create(const std::string& temporaryFolder, base::Host& host);
    ~RipFolder();
    RipFolder(const RipFolder&) = delete;
    RipFolder& operator=(const RipFolder&) = delete;
    const std::string& path() const { return m_path; }  // ends with "/"

private:
    RipFolder() = default;
    base::MadeFolders m_madeFolders;  // the temporary folder, when it was not there before
    std::string m_path;
};

// Rips every audio track of source into folder and adds them as one more album of the list
// (the first when the list is empty). False, having told host why, when nothing was added or
// the rip was cancelled.
bool addCdAlbum(project::AudioList& list, const std::string& source, const std::string& folder,
                base::Host& host);

}  // namespace tavrel::cli
