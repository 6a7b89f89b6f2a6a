// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The audio list that build and show make from their operands: audio files and folders, named
// by their tags or by their file and folder names (--names).
#include <optional>
#include <string>
#include <vector>

#include "base/host.h"
#include "cli/option_parser.h"
#include "project/audio_list.h"

namespace tavrel::cli {

// --names tags|files.
Option namesOption(std::optional<project::NamesFrom>& into);

// Fills the list from files and folders: one album per folder (its audio files in name order,
// or its CUE sheet's tracks when it holds one sheet beside one audio file), one per CUE sheet,
// one for all plain files (at the place of the first), names as the list's namesFrom says. False
// when an input is missing, a folder holds no audio or a file cannot be added; the host was told.
bool fillList(project::AudioList& list, const std::vector<std::string>& inputs, base::Host& host);

}  // namespace tavrel::cli
