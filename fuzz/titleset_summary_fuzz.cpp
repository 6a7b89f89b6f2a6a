// SPDX-License-Identifier: GPL-3.0-or-later
// Titleset information files read back by the manager writer: a folder may hold a VTS_nn_0.IFO
// of an earlier build or of anyone. Any bytes must give a summary or a FatalError naming the
// file, never a read outside the buffer.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "author/manager_ifo.h"
#include "base/fatal_error.h"
#include "base/log.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const tavrel::base::ScopedLogSink quiet([](const std::string&) {});
    const std::vector<uint8_t> bytes(data, data + size);
    try {
        const tavrel::author::TitlesetSummary summary =
            tavrel::author::parseTitlesetSummary(bytes, "VTS_01_0.IFO");
        if (summary.chapterCounts.empty() || summary.chapterCounts.size() > 99) __builtin_trap();
        for (int chapters : summary.chapterCounts)
            if (chapters <= 0) __builtin_trap();
    } catch (const tavrel::base::FatalError&) {
    }
    return 0;
}
