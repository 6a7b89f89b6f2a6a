// SPDX-License-Identifier: GPL-3.0-or-later
// Benchmark driver for the VOB scanner, built by run.sh against the build tree's libraries.
//   scan_bench mux STILL.m2v SOUND.wav OUT.vob       one song VOB through the multiplexer
//   scan_bench scan OUTPUT_FOLDER VOB...             scans the VOBs as one title of songs
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>

#include "author/cell_numbering.h"
#include "author/pgc.h"
#include "author/vob_scanner.h"
#include "mux/multiplexer.h"

using namespace tavrel::author;

int main(int argc, char** argv) {
    if (argc >= 5 && std::string(argv[1]) == "mux") {
        tavrel::mux::Multiplexer mux;
        return mux.multiplex(argv[2], argv[3], "", argv[4]) == 0 ? 0 : 1;
    }
    if (argc < 4 || std::string(argv[1]) != "scan") {
        std::fprintf(stderr, "usage: scan_bench mux STILL WAV OUT | scan FOLDER VOB...\n");
        return 2;
    }
    const std::string folder = argv[2];
    std::filesystem::create_directories(folder + "/VIDEO_TS");
    PgcGroup titles(DomainKind::Titles);
    Pgc& pgc = *titles.pgcs.emplace_back(std::make_unique<Pgc>());
    pgc.postCommands.push_back({});
    for (int i = 3; i < argc; ++i) {
        auto source = std::make_unique<Source>();
        source->fileName = argv[i];
        source->cells.push_back(CellDescription{});
        addButton(*source, ButtonDescription{});  // song VOBs carry buttons: never shared
        pgc.sources.push_back(std::move(source));
    }
    const auto start = std::chrono::steady_clock::now();
    checkAndLink(titles, titles.streams);
    ScanSettings settings;
    settings.outputBase = folder + "/VIDEO_TS/VTS_01";
    scanDomain(titles.streams, settings);
    numberCells(titles.streams);
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("scan %.3f s, %d sectors\n", seconds, domainSectorCount(titles.streams));
    return 0;
}
