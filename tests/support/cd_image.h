// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Writes small CUE/BIN images of generated tones for the CD tests: one BIN (named after the
// CUE, as libcdio wants) holding every track, audio tracks as 16-bit stereo PCM that differs
// per track and per sample, data tracks as MODE1/2352 sectors.
#include <string>
#include <utility>
#include <vector>

namespace tavrel::testing {

struct ImageTrack {
    ImageTrack(int sectorCount, bool isData = false, std::string title = {})
        : sectors(sectorCount), data(isData), cdTextTitle(std::move(title)) {}
    int sectors;
    bool data;
    std::string cdTextTitle;  // written as the track's TITLE when not empty
};

struct CdImage {
    std::string cue;
    std::string bin;
    std::vector<std::string> trackBytes;  // exactly what each track holds in the BIN
};

// A whole ripped track as the WAVE format has it for 44.1 kHz 16-bit stereo PCM: the 44-byte
// header worked out by hand, then the track's bytes.
std::string cdWavFile(const std::string& pcm);

struct ImageTexts {
    std::string performer;
    std::string title;
};

CdImage writeCdImage(const std::string& folder, const std::string& name,
                     const std::vector<ImageTrack>& tracks, const ImageTexts& texts = {});

}  // namespace tavrel::testing
