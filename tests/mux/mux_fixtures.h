// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Inputs for the multiplexer tests: MPEG-2 stills and compressed audio from the ffmpeg command
// line, WAV files with exactly the 44-byte header and reproducible samples, and sub-picture
// files laid out by hand.
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "support/process.h"
#include "support/fixture_cache.h"

namespace tavrel::mux::testing {

enum class Tv { Ntsc, Pal };

// codec "mpeg1video" makes an MPEG-1 still; extra options go before the output name.
inline bool makeStill(const std::string& path, Tv tv, const std::string& source = "testsrc2",
                      const std::string& codec = "mpeg2video",
                      const std::vector<std::string>& extra = {}) {
    const std::string input =
        source + (source.find('=') == std::string::npos ? "=" : ":") +
        (tv == Tv::Ntsc ? "size=720x480:rate=30000/1001" : "size=720x576:rate=25");
    std::vector<std::string> argv = {
        "ffmpeg",   "-nostdin", "-v",        "error", "-y",   "-f",    "lavfi",
        "-i",       input,      "-frames:v", "1",     "-c:v", codec,   "-g",
        "1",        "-bf",      "0",         "-b:v",  "8M",   "-maxrate", "9M",
        "-bufsize", "1835k",    "-aspect",   "4:3",   "-f",   codec};
    argv.insert(argv.end(), extra.begin(), extra.end());
    argv.push_back(path);
    auto result = tavrel::testing::runCachedGenerator(argv);
    if (result.exitStatus != 0) std::fprintf(stderr, "ffmpeg: %s\n", result.errors.c_str());
    return result.exitStatus == 0;
}

inline bool encodeAudio(const std::string& wav, const std::string& path, const std::string& codec,
                        const std::string& bitRate) {
    auto result = tavrel::testing::runProcess({"ffmpeg", "-nostdin", "-v", "error", "-y", "-i", wav,
                                               "-c:a", codec, "-b:a", bitRate, "-f", codec, path});
    if (result.exitStatus != 0) std::fprintf(stderr, "ffmpeg: %s\n", result.errors.c_str());
    return result.exitStatus == 0;
}

// Stereo, 48 kHz 16-bit unless asked otherwise: a tone with some noise, the same every run.
inline void writeWav(const std::string& path, double seconds, uint32_t rate = 48000,
                     uint32_t bits = 16) {
    const uint32_t frames = static_cast<uint32_t>(seconds * rate);
    const uint32_t frameBytes = 2 * bits / 8;
    const uint32_t dataBytes = frames * frameBytes;
    std::vector<uint8_t> out;
    out.reserve(44 + dataBytes);
    auto put = [&](uint32_t v, int bytes) {
        for (int i = 0; i < bytes; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
    };
    auto tag = [&](const char* t) { out.insert(out.end(), t, t + 4); };
    tag("RIFF"), put(36 + dataBytes, 4), tag("WAVE"), tag("fmt "), put(16, 4), put(1, 2), put(2, 2),
        put(rate, 4), put(rate * frameBytes, 4), put(frameBytes, 2), put(bits, 2), tag("data"),
        put(dataBytes, 4);
    uint32_t seed = 12345;
    for (uint32_t i = 0; i < frames; ++i) {
        seed = seed * 1103515245u + 12345u;
        const int noise = static_cast<int>((seed >> 16) & 0x3FF) - 512;
        const int tone = static_cast<int>((i % 109) * 300) - 16200;
        // At 24 bits the noise fills the low byte as well.
        const int low = bits == 24 ? noise & 0xFF : 0;
        const int shift = bits == 24 ? 8 : 0;
        put(static_cast<uint32_t>((tone + noise) * (1 << shift) + low), int(bits / 8));
        put(static_cast<uint32_t>((-tone / 2 + noise) * (1 << shift) + low), int(bits / 8));
    }
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return;
    std::fwrite(out.data(), 1, out.size(), f);
    std::fclose(f);
}

// A sub-picture unit of `unitBytes` bytes (at least 8): its size, the offset of its one
// control sequence (the last 8 bytes: start display, end), and reproducible bytes before it.
inline std::vector<uint8_t> subpictureUnit(size_t unitBytes) {
    std::vector<uint8_t> unit(unitBytes);
    for (size_t i = 0; i < unitBytes; ++i) unit[i] = static_cast<uint8_t>(i * 13 + i / 251);
    unit[0] = static_cast<uint8_t>(unitBytes >> 8), unit[1] = static_cast<uint8_t>(unitBytes);
    const size_t control = unitBytes - 8;
    unit[2] = static_cast<uint8_t>(control >> 8), unit[3] = static_cast<uint8_t>(control);
    const uint8_t sequence[8] = {
        0,    0,   static_cast<uint8_t>(control >> 8), static_cast<uint8_t>(control), 0x00, 0xFF,
        0xFF, 0xFF};
    std::copy(sequence, sequence + 8, unit.begin() + control);
    return unit;
}

// A sub-picture file record laid out by hand: "SPU", the substream, PTS 15,876 (90 kHz), the
// unit.
inline std::string subpictureRecord(size_t unitBytes, uint8_t substream = 0x20) {
    std::string record = {'S', 'P', 'U', static_cast<char>(substream), 0, 0, 0x3E, 0x04};
    const std::vector<uint8_t> unit = subpictureUnit(unitBytes);
    record.append(unit.begin(), unit.end());
    return record;
}

// A sub-picture file of one unit of `unitBytes` bytes for substream 0x20.
inline std::string subpictureFile(size_t unitBytes) { return subpictureRecord(unitBytes); }

}  // namespace tavrel::mux::testing
