// SPDX-License-Identifier: GPL-3.0-or-later
#include "media/audio_joins.h"

#include <algorithm>
#include <memory>

#include "media/audio_decoder.h"

namespace tavrel::media {
namespace {

constexpr size_t kBlockFrames = 8192;

}  // namespace

int encoderFrameSamples(AudioOutputKind kind) {
    switch (kind) {
        case AudioOutputKind::Ac3:
            return 1536;
        case AudioOutputKind::Mp2:
            return 1152;
        case AudioOutputKind::Wav:
            break;
    }
    return 0;
}

std::optional<MeasuredSound> measureSound(const std::string& source, AudioOutputKind kind,
                                          const AbortFlag* abort, std::string* error,
                                          const std::optional<CdFrameRange>& range) {
    std::string reason;
    // Resampled as the conversion will, so that the measure is its sound sample for sample.
    std::unique_ptr<AudioDecoder> decoder =
        AudioDecoder::open(source, &reason, resamplingFor(kind));
    if (!decoder) {
        if (error) *error = reason;
        return std::nullopt;
    }
    if (range) decoder->limitToCdFrames(*range);
    MeasuredSound sound;
    sound.frameSamples = encoderFrameSamples(kind);
    const size_t kept = size_t(2 * sound.frameSamples) * kOutputChannels;
    std::vector<int16_t> block(kBlockFrames * kOutputChannels);
    for (;;) {
        if (abort && abort->aborted()) {
            if (error) error->clear();
            return std::nullopt;
        }
        const size_t n = decoder->read(block.data(), kBlockFrames);
        if (n == 0) break;
        sound.frames += int64_t(n);
        sound.tail.insert(sound.tail.end(), block.begin(),
                          block.begin() + ptrdiff_t(n * kOutputChannels));
        if (sound.tail.size() > kept)
            sound.tail.erase(sound.tail.begin(), sound.tail.end() - ptrdiff_t(kept));
    }
    if (sound.frames == 0) {
        if (error) *error = "no audio could be decoded";
        return std::nullopt;
    }
    return sound;
}

AudioJoin joinSong(std::span<const MeasuredSound> earlier, const MeasuredSound* self) {
    AudioJoin join;
    const int64_t frame = !earlier.empty() ? earlier.front().frameSamples
                          : self           ? self->frameSamples
                                           : 0;
    if (frame <= 0) return join;
    // Samples each song carries into the next, and where the run of songs encoded as one
    // begins: after a song padded because it could not fill a frame.
    int64_t carried = 0;
    size_t runStart = 0;
    for (size_t i = 0; i < earlier.size(); ++i) {
        const int64_t total = carried + earlier[i].frames;
        carried = total % frame;
        if (total < frame) {
            carried = 0;
            runStart = i + 1;
        }
    }
    if (earlier.size() > runStart) {
        // The frame before this song's first, then what is carried, from the earlier songs'
        // last samples; before the run's first song an encoding of the title starts from silence.
        const size_t wanted = size_t(frame + carried) * kOutputChannels;
        std::vector<int16_t> before;
        for (size_t i = earlier.size(); i-- > runStart && before.size() < wanted;) {
            const std::vector<int16_t>& tail = earlier[i].tail;
            const size_t take = std::min(wanted - before.size(), tail.size());
            before.insert(before.begin(), tail.end() - ptrdiff_t(take), tail.end());
        }
        before.insert(before.begin(), wanted - before.size(), 0);
        join.before = std::move(before);
        join.warmUp = true;
    } else {
        carried = 0;
    }
    if (self && carried + self->frames >= frame)
        join.ownFrames = (carried + self->frames) / frame * frame - carried;
    return join;
}

}  // namespace tavrel::media
