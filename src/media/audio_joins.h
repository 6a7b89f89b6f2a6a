// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Songs of one title encoded as one continuous recording, each on its own worker. An AC-3 or MP2
// encoder takes whole frames (1536 or 1152 samples) and its first frame starts from silence, so a
// song encoded alone ends in padding and the next begins with the encoder's start-up: a gap and a
// click at every join. Here a song ends at its last whole frame and its remaining samples open
// the next song's first frame; the next song's encoder first takes one frame of the sound before
// it, whose packet is dropped, so its first packet continues the previous song's last one as a
// single encoding of the title would. Only a title's last song is padded (and a song too short to
// fill a frame with what it carries). The plan needs the exact length of every earlier song of
// the title, so each song but the title's last is first decoded whole (measureSound) and the
// rest follows from those measures alone: the disc is the same however many songs are converted
// at once. Nothing here throws.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "media/audio_conversion.h"
#include "media/audio_converter.h"

namespace tavrel::media {

// Samples per channel in one encoder frame: 1536 (AC-3), 1152 (MP2); 0 for WAV, whose songs join
// sample by sample already.
int encoderFrameSamples(AudioOutputKind kind);

// A song's sound as the songs after it in its title need to know it.
struct MeasuredSound {
    int frameSamples = 0;  // of its output kind; 0: no joins
    int64_t frames = 0;    // 48 kHz stereo frames, as its conversion decodes them
    // Interleaved, its last min(frames, 2 * frameSamples) frames.
    std::vector<int16_t> tail;
};

// Decodes the whole song as its conversion to kind will. Nothing, with the reason in error (empty
// when the abort flag stopped it), when it cannot be decoded.
std::optional<MeasuredSound> measureSound(const std::string& source, AudioOutputKind kind,
                                          const AbortFlag* abort, std::string* error,
                                          const std::optional<CdFrameRange>& range = {});

// How a song is encoded after the `earlier` songs of its title (from the first on); `self` is
// its own measure, or null when it ends its title (nothing follows that needs it measured).
AudioJoin joinSong(std::span<const MeasuredSound> earlier, const MeasuredSound* self);

}  // namespace tavrel::media
