// SPDX-License-Identifier: GPL-3.0-or-later
// Feeds arbitrary bytes to the VOB scanner as a one-VOB title domain, then numbers its cells,
// completes its attributes and builds the titleset information file from what was found.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "author/cell_numbering.h"
#include "author/pgc.h"
#include "author/titleset_ifo.h"
#include "author/vob_scanner.h"
#include "base/fatal_error.h"
#include "base/log.h"

namespace {

void quiet(const std::string&) {}

const std::string& workFolder() {
    static const std::string folder = [] {
        char pattern[] = "/tmp/tavrel-scanner-fuzz-XXXXXX";
        const char* made = mkdtemp(pattern);
        if (!made) std::abort();
        return std::string(made);
    }();
    return folder;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace tavrel::author;
    const tavrel::base::ScopedLogSink silence(quiet);
    const std::string input = workFolder() + "/in.vob";
    {
        std::FILE* file = std::fopen(input.c_str(), "wb");
        if (!file) std::abort();
        std::fwrite(data, 1, size, file);
        std::fclose(file);
    }
    MenuGroup menus;
    PgcGroup titles(DomainKind::Titles);
    Pgc& pgc = *titles.pgcs.emplace_back(std::make_unique<Pgc>());
    auto source = std::make_unique<Source>();
    source->fileName = input;
    source->cells.push_back(CellDescription{});
    if (size > 0 && (data[0] & 1)) {
        // A second cell half a second in exercises the cell-numbering walk.
        source->cells[0].endTime = 45000;
        source->cells.push_back(CellDescription{.startTime = 45000, .chapterKind = kProgramCell});
    }
    pgc.sources.push_back(std::move(source));
    try {
        checkAndLink(titles, titles.streams);
        ScanSettings settings;
        settings.outputBase = workFolder() + "/VTS_01";
        settings.maxFileSectors = 64;
        scanDomain(titles.streams, settings);
        numberCells(titles.streams);
        completeAttributes(titles.streams, DomainKind::Titles);
        const auto ifo = buildTitlesetInformation(menus, titles);
        if (ifo.size() % 2048 != 0) std::abort();
    } catch (const tavrel::base::FatalError&) {
    }
    return 0;
}
