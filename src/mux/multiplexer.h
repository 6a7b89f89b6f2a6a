// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The DVD program-stream multiplexer: one still-picture (or other MPEG) video stream, an optional
// audio stream (LPCM from ".wav", AC-3, MPEG audio) and an optional page's sub-picture units
// become one VOB of 2048-byte packs with navigation packs. Times are 27 MHz units inside, seconds
// in the progress callback. Fatal problems log an "ERR:  " line and throw base::FatalError.
#include <functional>
#include <memory>
#include <string>

#include "mux/elementary_stream.h"

namespace tavrel::mux {

// Receives the whole seconds multiplexed so far (0 until the picture is complete).
using ProgressCallback = std::function<void(double seconds)>;

// One multiplexing job per object; the object holds no state between calls.
class Multiplexer {
public:
    // Empty names mean "absent". Returns -1 without writing anything when video or output is
    // absent, else 0 once the VOB is complete. A sub-picture file that cannot be opened gives a
    // warning and a VOB without sub-picture units. A half-written output is removed on failure.
    int multiplex(const std::string& video, const std::string& audio, const std::string& subpicture,
                  const std::string& output, const ProgressCallback& progress = {});
    // The same with the audio already open and now the call's (null: none); its source may still
    // be producing its bytes (see ByteSource).
    int multiplex(const std::string& video, std::unique_ptr<ElementaryStream> audio,
                  const std::string& subpicture, const std::string& output,
                  const ProgressCallback& progress = {});
};

}  // namespace tavrel::mux
