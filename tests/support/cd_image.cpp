// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/cd_image.h"

#include <cstdint>
#include <cstdio>

#include "support/temp_folder.h"

namespace tavrel::testing {

namespace {

// Builds a CUE sheet and its BIN in memory, then writes both to the folder. writeCdImage walks the
// tracks in order with a running start sector: msf turns that into the INDEX time, and the track's
// bytes, a tone or a constant fill, go to the end of the BIN and into trackBytes for later
// comparison. cdWavFile wraps raw PCM bytes in a WAVE header.
constexpr int kSectorBytes = 2352;

// A triangle wave whose period and level depend on the track, right channel inverted, so a
// sample from the wrong place or the wrong track never matches.
std::string tone(int track, int sectors) {
    // A frame is one left and one right 16-bit sample, 4 bytes, so a sector holds 2352 / 4 = 588
    // frames.
    const int frames = sectors * kSectorBytes / 4;
    const int period = 60 + 17 * track;
    std::string bytes;
    bytes.reserve(static_cast<size_t>(frames) * 4);
    for (int i = 0; i < frames; ++i) {
        const int phase = i % period;
        const int ramp = phase < period / 2 ? phase : period - phase;
        // For track 1 the period is 77: phase 0 gives -10000 + 1 = -9999, and the peak at phase 38
        // (ramp 39) gives 20259 - 10000 + 1 = 10260, well inside 16 bits.
        const int16_t left = static_cast<int16_t>((ramp * 2 * 20000) / period - 10000 + track);
        const int16_t right = static_cast<int16_t>(-left + i % 7);
        for (int16_t value : {left, right}) {
            bytes.push_back(static_cast<char>(value & 0xFF));
            bytes.push_back(static_cast<char>((value >> 8) & 0xFF));
        }
    }
    return bytes;
}

// Minutes, seconds and frames at 75 sectors a second: sector 5000 is 1 minute (4500), 6 seconds
// (450) and 50 left over, "01:06:50".
std::string msf(int sector) {
    char text[16];
    std::snprintf(text, sizeof text, "%02d:%02d:%02d", sector / 4500, sector / 75 % 60,
                  sector % 75);
    return text;
}

}  // namespace

CdImage writeCdImage(const std::string& folder, const std::string& name,
                     const std::vector<ImageTrack>& tracks, const ImageTexts& texts) {
    CdImage image;
    image.cue = folder + name + ".cue";
    image.bin = folder + name + ".bin";
    std::string cue;
    if (!texts.performer.empty()) cue += "PERFORMER \"" + texts.performer + "\"\n";
    if (!texts.title.empty()) cue += "TITLE \"" + texts.title + "\"\n";
    cue += "FILE \"" + name + ".bin\" BINARY\n";
    std::string bin;
    int start = 0;
    for (size_t t = 0; t < tracks.size(); ++t) {
        const ImageTrack& track = tracks[t];
        char header[64];
        std::snprintf(header, sizeof header, "  TRACK %02zu %s\n", t + 1,
                      track.data ? "MODE1/2352" : "AUDIO");
        cue += header;
        if (!track.cdTextTitle.empty()) cue += "    TITLE \"" + track.cdTextTitle + "\"\n";
        cue += "    INDEX 01 " + msf(start) + "\n";
        std::string bytes =
            track.data ? std::string(static_cast<size_t>(track.sectors) * kSectorBytes, '\x5a')
                       : tone(static_cast<int>(t) + 1, track.sectors);
        // Appended before the move below, which leaves bytes without its content.
        bin += bytes;
        image.trackBytes.push_back(std::move(bytes));
        start += track.sectors;
    }
    writeFile(image.cue, cue);
    writeFile(image.bin, bin);
    return image;
}

std::string cdWavFile(const std::string& pcm) {
    const auto le32 = [](std::uint32_t v) {
        return std::string{char(v & 0xFF), char(v >> 8 & 0xFF), char(v >> 16 & 0xFF),
                           char(v >> 24 & 0xFF)};
    };
    const auto size = static_cast<std::uint32_t>(pcm.size());
    // The RIFF size leaves out its own 8 bytes, hence 44 - 8 = 36 more than the data. The explicit
    // length 4 keeps the zero bytes, at which a plain literal would end.
    return "RIFF" + le32(size + 36) + "WAVEfmt " + le32(16) + std::string("\x01\x00\x02\x00", 4) +
           le32(44100) + le32(176400) + std::string("\x04\x00\x10\x00", 4) + "data" + le32(size) +
           pcm;
}

}  // namespace tavrel::testing
