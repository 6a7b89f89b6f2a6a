// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// `MakeVolumeLabel`: the disc's volume label. Folder texts end with "/"; nothing throws.
#include <optional>
#include <string>

namespace tavrel::burn {

// The label chosen by the user (after a build, the build page's DVD label; --label), else one
// made from folder: the folder's name, or its parent's when it is a VIDEO_TS folder, and
// "TavrelAudioDVD" for "/" and "/VIDEO_TS/". An empty result becomes "Audio DVD".
std::string MakeVolumeLabel(const std::string& folder, const std::optional<std::string>& chosen);

}  // namespace tavrel::burn
