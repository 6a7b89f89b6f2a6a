// SPDX-License-Identifier: GPL-3.0-or-later
// Whole multiplexing jobs on arbitrary inputs: the bytes are split into a video file, an audio
// file (its kind chosen by the first byte) and a sub-picture file, multiplexed into a VOB and
// the VOB checked for whole packs that start with a navigation pack. A FatalError is a clean
// refusal; a crash, a hang or a malformed VOB is a fault.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "base/fatal_error.h"
#include "base/log.h"
#include "mux/multiplexer.h"

namespace {

void quiet(const std::string&) {}

std::string folder() {
    static const std::string path = [] {
        char name[] = "/tmp/mux-job-fuzz-XXXXXX";
        return std::string(mkdtemp(name)) + "/";
    }();
    return path;
}

void writeBytes(const std::string& path, const uint8_t* data, size_t size) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) __builtin_trap();
    if (size) std::fwrite(data, 1, size, f);
    std::fclose(f);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const tavrel::base::ScopedLogSink sink(quiet);
    if (size < 5) return 0;
    static const char* kAudio[] = {"a.wav", "a.ac3", "a.mp2", ""};
    const std::string audioName = kAudio[data[0] % 4];
    const size_t videoSize = std::min<size_t>(size - 5, (data[1] << 16) | (data[2] << 8) | data[3]);
    const size_t subSize = data[4] % 4 * 2048;
    const uint8_t* rest = data + 5;
    size_t left = size - 5;
    const std::string dir = folder();
    writeBytes(dir + "v.m2v", rest, videoSize);
    rest += videoSize, left -= videoSize;
    const size_t audioSize = left > subSize ? left - subSize : 0;
    if (!audioName.empty()) writeBytes(dir + audioName, rest, audioSize);
    rest += audioSize, left -= audioSize;
    writeBytes(dir + "s.vob", rest, left);
    const std::string out = dir + "out.vob";
    try {
        tavrel::mux::Multiplexer().multiplex(dir + "v.m2v",
                                             audioName.empty() ? "" : dir + audioName,
                                             dir + "s.vob", out, [](double) {});
        FILE* f = std::fopen(out.c_str(), "rb");
        if (!f) __builtin_trap();
        uint8_t head[18];
        if (std::fread(head, 1, sizeof head, f) != sizeof head) __builtin_trap();
        if (std::fseek(f, 0, SEEK_END) != 0) __builtin_trap();
        const long length = std::ftell(f);
        std::fclose(f);
        if (length % 2048 != 0 || std::memcmp(head + 14, "\0\0\1\xBB", 4) != 0) __builtin_trap();
    } catch (const tavrel::base::FatalError&) {
    }
    return 0;
}
