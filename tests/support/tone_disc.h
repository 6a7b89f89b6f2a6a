// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A disc built by tavrel-cli from albums of generated tones, for tests that play or walk it.
#include <string>
#include <vector>

#include "support/temp_folder.h"

namespace tavrel::testing {

struct ToneAlbum {
    int songs = 1;
    double seconds = 0.5;
    // The last song's length and file type, when they differ from the others'.
    double lastSeconds = 0;
    std::string lastExtension = "wav";
};

// Song k (0-based) of every album is a sine of this frequency.
double toneDiscFrequency(int song);

// Builds the disc into work's "disc/" (temporary files in "tmp/", songs in "album1/", ...) with
// the extra build options; returns the folder holding VIDEO_TS. A failed build fails the test.
std::string buildToneDisc(const TempFolder& work, const std::vector<ToneAlbum>& albums,
                          const std::vector<std::string>& options = {});

}  // namespace tavrel::testing
