// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Inputs for the multiplexer tests: MPEG-2 stills and compressed audio from the ffmpeg command
// line, WAV files with exactly the 44-byte header and reproducible samples, and sub-picture
// pack files laid out by hand as DVD sub-picture packs are.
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

// A sub-picture file of whole packs carrying a unit of `unitBytes` bytes: pack header with
// SCR 1,097,100 (27 MHz), private stream 1 packets, substream 0x20; the first with PTS 15,876
// and the P-STD buffer field; padding packets or header stuffing to 2048 bytes.
inline std::string subpictureFile(size_t unitBytes) {
    std::vector<uint8_t> unit(unitBytes);
    for (size_t i = 0; i < unitBytes; ++i) unit[i] = static_cast<uint8_t>(i * 13 + i / 251);
    unit[0] = static_cast<uint8_t>(unitBytes >> 8), unit[1] = static_cast<uint8_t>(unitBytes);
    const size_t control = unitBytes - 8;
    unit[2] = static_cast<uint8_t>(control >> 8), unit[3] = static_cast<uint8_t>(control);
    const uint8_t sequence[8] = {
        0,    0,   static_cast<uint8_t>(control >> 8), static_cast<uint8_t>(control), 0x00, 0xFF,
        0xFF, 0xFF};
    std::copy(sequence, sequence + 8, unit.begin() + control);
    std::string file;
    size_t done = 0;
    while (done < unitBytes) {
        std::vector<uint8_t> pack = {0,    0,    1,    0xBA, 0x44, 0x00, 0x04,
                                     0x72, 0x4C, 0x01, 0x01, 0x89, 0xC3, 0xF8};
        const bool first = done == 0;
        std::vector<uint8_t> options;
        if (first) options = {0x21, 0x00, 0x01, 0x7C, 0x09, 0x1E, 0x60, 0x3A};
        size_t room = 2048 - 14 - 9 - options.size() - 1;
        size_t piece = std::min(room, unitBytes - done);
        size_t left = room - piece;
        size_t stuffing = left < 8 ? left : 0;
        const size_t length = 3 + options.size() + stuffing + 1 + piece;
        for (uint8_t b : {0, 0, 1, 0xBD}) pack.push_back(b);
        pack.push_back(static_cast<uint8_t>(length >> 8));
        pack.push_back(static_cast<uint8_t>(length));
        pack.push_back(0x81);
        pack.push_back(first ? 0x81 : 0x00);
        pack.push_back(static_cast<uint8_t>(options.size() + stuffing));
        pack.insert(pack.end(), options.begin(), options.end());
        pack.insert(pack.end(), stuffing, 0xFF);
        pack.push_back(0x20);
        pack.insert(pack.end(), unit.begin() + done, unit.begin() + done + piece);
        done += piece;
        if (pack.size() < 2048) {
            const size_t padding = 2048 - pack.size() - 6;
            for (uint8_t b : {0, 0, 1, 0xBE}) pack.push_back(b);
            pack.push_back(static_cast<uint8_t>(padding >> 8));
            pack.push_back(static_cast<uint8_t>(padding));
            pack.insert(pack.end(), padding, 0xFF);
        }
        file.append(reinterpret_cast<const char*>(pack.data()), pack.size());
    }
    return file;
}

}  // namespace tavrel::mux::testing
