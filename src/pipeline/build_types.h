// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The build's view of one disc: what the audio list holds (albums and songs in disc order) and
// the choices of the build page. Plain values, copied from the list at the start of a build, so
// a build never changes the user's list behind their back. Durations are seconds.
#include <optional>
#include <string>
#include <vector>

#include "base/disc_format.h"
#include "media/audio_decoder.h"
#include "pipeline/burn_step.h"
#include "project/build_settings.h"

namespace tavrel::pipeline {

using base::AudioFormat;
using base::LpcmQuality;
using base::LpcmShape;
using base::TvMode;
using project::BuildMode;

// A song's audio: its file, or the part of it a CUE sheet's track is.
struct SongSource {
    std::string path;
    std::optional<media::CdFrameRange> range;
};

struct BuildSong {
    std::string title;
    std::string path;  // the song's audio file
    double duration = 0.0;
    std::optional<media::CdFrameRange> range = std::nullopt;  // none: the whole file
};

struct BuildAlbum {
    std::string title;  // "Album N - name"
    std::vector<BuildSong> songs;
};

struct BuildDisc {
    std::string title = "Audio DVD";
    std::vector<BuildAlbum> albums;

    int songCount() const;
    double totalDuration() const;
};

struct BuildRequest {
    BuildMode mode = BuildMode::ListToFolder;
    std::string outputFolder;     // as typed; the destination in build mode 1
    std::string temporaryFolder;  // as typed
    TvMode tvMode = TvMode::Ntsc;
    AudioFormat audioFormat = AudioFormat::Lpcm;
    LpcmQuality lpcmQuality = LpcmQuality::Standard;
    bool deleteTemporaryFiles = false;  // build mode 2 only
    bool recorderAvailable = false;
    BurnTarget burn;  // build modes 0 and 2
    int jobs = 0;     // songs converted (and multiplexed) at once; 0 one per core
};

}  // namespace tavrel::pipeline
