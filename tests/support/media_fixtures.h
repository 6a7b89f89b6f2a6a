// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Test media made on the spot with the ffmpeg command line's own encoders, so tests need nothing
// outside the repository and the Debian packages.
#include <string>

namespace tavrel::testing {

struct ToneOptions {
    double seconds = 2.0;
    int sampleRate = 44100;
    int channels = 2;
    double frequency = 440.0;
    // Extra ffmpeg output arguments, e.g. "-c:a libmp3lame -b:a 128k"; empty picks the encoder
    // from the output file's extension.
    std::string codecArguments;
};

// Writes a sine tone to path (format from the extension: .wav, .mp3, .ogg, .wma, .ac3, .mp2 ...).
// Fails the current test (ADD_FAILURE) and returns false when ffmpeg fails.
bool makeTone(const std::string& path, const ToneOptions& options = {});

// Writes a picture (format from the extension: .bmp, .jpg, .png, .gif ...) of a colour test
// pattern, width x height.
bool makePicture(const std::string& path, int width, int height);

}  // namespace tavrel::testing
