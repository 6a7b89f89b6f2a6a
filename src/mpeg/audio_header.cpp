// SPDX-License-Identifier: GPL-3.0-or-later
#include "mpeg/audio_header.h"

namespace tavrel::mpeg {
namespace {

// Bit rates in kbit/s by layer and bit-rate index 1..14 (11172-3 2.4.2.3, 13818-3 2.4.2.3).
constexpr int kMpeg1Rates[3][15] = {
    {0, 32, 64, 96, 128, 160, 192, 224, 256, 288, 320, 352, 384, 416, 448},
    {0, 32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384},
    {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320},
};
// Used for both MPEG-2 and MPEG-2.5. Column 0 only keeps the index direct; the parser refuses
// index 0.
constexpr int kMpeg2Rates[3][15] = {
    {0, 32, 48, 56, 64, 80, 96, 112, 128, 144, 160, 176, 192, 224, 256},
    {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160},
    {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160},
};
// MPEG-2 halves these and MPEG-2.5 quarters them: 44100, 22050, 11025.
constexpr int kMpeg1SampleRates[3] = {44100, 48000, 32000};

}  // namespace

std::optional<MpegAudioHeader> parseMpegAudioHeader(std::uint32_t header) {
    // Eleven sync bits, not twelve: MPEG-2.5 clears the twelfth, which is read here as part of the
    // version.
    if ((header >> 21) != 0x7FF) return std::nullopt;
    const unsigned versionBits = (header >> 19) & 3;
    const unsigned layerBits = (header >> 17) & 3;
    const unsigned rateIndex = (header >> 12) & 15;
    const unsigned sampleRateIndex = (header >> 10) & 3;
    const int padding = (header >> 9) & 1;
    const unsigned mode = (header >> 6) & 3;
    const unsigned emphasis = header & 3;
    // These tests also keep the table lookups below in range.
    if (versionBits == 1 || layerBits == 0 || rateIndex == 0 || rateIndex == 15 ||
        sampleRateIndex == 3 || emphasis == 2)
        return std::nullopt;
    MpegAudioHeader h;
    h.version = versionBits == 3 ? 1 : versionBits == 2 ? 2 : 25;
    // The field counts down: 3 is layer 1 and 1 is layer 3.
    h.layer = 4 - static_cast<int>(layerBits);
    h.sampleRate = kMpeg1SampleRates[sampleRateIndex] / (h.version == 1   ? 1
                                                         : h.version == 2 ? 2
                                                                          : 4);
    // Modes 0 to 2 (stereo, joint stereo, dual channel) all carry two channels.
    h.channels = mode == 3 ? 1 : 2;
    const int bitRate = (h.version == 1 ? kMpeg1Rates : kMpeg2Rates)[h.layer - 1][rateIndex] * 1000;
    if (h.layer == 1) {
        h.samplesPerFrame = 384;
        // Layer 1 counts in slots of four bytes, so the division is cut to whole slots first: 384
        // kbit/s at 44100 Hz gives 104 slots, 416 bytes, or 420 with padding.
        h.frameBytes = (12 * bitRate / h.sampleRate + padding) * 4;
    } else if (h.layer == 2 || h.version == 1) {
        h.samplesPerFrame = 1152;
        // 144 is 1152 samples / 8 bits: 128 kbit/s at 44100 Hz gives 417 bytes, or 418 with
        // padding.
        h.frameBytes = 144 * bitRate / h.sampleRate + padding;
    } else {
        // Layer 3 at the lower sample rates has half the samples, hence 72.
        h.samplesPerFrame = 576;
        h.frameBytes = 72 * bitRate / h.sampleRate + padding;
    }
    if (h.frameBytes < 4) return std::nullopt;
    return h;
}

}  // namespace tavrel::mpeg
