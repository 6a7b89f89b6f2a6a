// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The probe that adding audio files uses: media measures the file and reads its tags, and the
// tags are made fit for titles (cleaned and bounded as CD names are). A tag too long to be a name
// is left out with a word why, and the file and folder names stand in. Nothing here throws.
#include <cstddef>
#include <optional>
#include <string>

#include "project/audio_list.h"

namespace tavrel::pipeline {

// A tag longer than this is no name (a lyrics text or a picture put in the wrong field).
inline constexpr std::size_t kMaxTagBytes = 4096;

std::optional<project::ProbedSong> probeSong(const std::string& path);

}  // namespace tavrel::pipeline
