// SPDX-License-Identifier: GPL-3.0-or-later
// Feeds arbitrary bytes to the multiplexer's elementary-stream parsers (MPEG video, MPEG audio,
// AC-3, LPCM from WAV) and its sub-picture file reader and packer: every access unit is listed
// and every byte read back; a FatalError is a clean refusal, anything else a fault.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "base/fatal_error.h"
#include "base/log.h"
#include "mux/elementary_stream.h"
#include "mux/subpicture_packs.h"

using namespace tavrel::mux;

namespace {
void quiet(const std::string&) {}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const tavrel::base::ScopedLogSink sink(quiet);
    if (size < 1) return 0;
    static const char* kNames[] = {"in.m2v", "in.mp2", "in.ac3", "in.wav", "in"};
    const char* name = kNames[data[0] % 5];
    std::vector<uint8_t> bytes(data + 1, data + size);
    std::string problem;
    for (const auto& unit : tavrel::mpeg::parseSubpictureRecords(bytes, problem))
        (void)packSubpictureUnit(unit);
    std::unique_ptr<ElementaryStream> stream;
    uint64_t covered = 0;
    try {
        stream = openElementaryStream(memorySource(bytes, name));
        AccessUnit unit;
        int64_t lastDts = -1;
        while (stream->nextAccessUnit(unit)) {
            // Units must tile the stream in order and decode in order.
            if (unit.start != covered) __builtin_trap();
            if (unit.end <= unit.start) __builtin_trap();
            if (unit.anchor < unit.start || unit.anchor >= unit.end) __builtin_trap();
            if (unit.dts < lastDts || unit.pts < unit.dts) __builtin_trap();
            lastDts = unit.dts;
            covered = unit.end;
        }
    } catch (const tavrel::base::FatalError&) {
        return 0;
    }
    // The units promise these bytes: reading them may not fail.
    try {
        std::vector<uint8_t> out(2013);
        for (uint64_t at = 0; at < covered; at += out.size()) {
            size_t n = static_cast<size_t>(std::min<uint64_t>(out.size(), covered - at));
            stream->read(at, out.data(), n);
        }
    } catch (const tavrel::base::FatalError&) {
        __builtin_trap();
    }
    return 0;
}
