// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Scanning of one domain's input VOBs: their sectors are copied (re-timed so each VOB's clock
// starts at its first VOBU) into the domain's output VOB files while the VOBU records, channel
// packet times and stream attributes of the VOB descriptions are filled in (cell numbering,
// cell_numbering.h, comes after). Sectors are 2048 bytes, times 90 kHz ticks.
// Input is untrusted: bounded reads; the engine's fatal conditions throw FatalError.
#include <functional>
#include <string>

#include "author/pgc.h"

namespace tavrel::author {

// Sectors one output VOB file may hold.
inline constexpr int kMaxVobFileSectors = 0x7FFF0;

// (phase, percent); the scanner reports phase 0 for title domains only.
using AuthoringProgress = std::function<void(int phase, int percent)>;

struct ScanSettings {
    // Titles: base + "_1.VOB", "_2.VOB", ...; titleset menus: base + "_0.VOB"; manager menus:
    // base + ".VOB" (base ".../VIDEO_TS/VIDEO_TS").
    std::string outputBase;
    DomainKind kind = DomainKind::Titles;
    AuthoringProgress progress;
    int maxFileSectors = kMaxVobFileSectors;  // smaller only in tests; never larger
    // Told the name of each input VOB once it has been read whole; nothing reads it again.
    std::function<void(const std::string& vobFile)> vobRead;
};

// The output file of a domain; fileNumber -1 is the unnumbered manager menu file.
std::string outputVobName(const std::string& base, int fileNumber);

// Reads every VOB description of streams in order into the output files. VOB ids are assigned
// here (1-based scanning order).
void scanDomain(StreamDescription& streams, const ScanSettings& settings);

// "%d.%03d" seconds of a 90 kHz time, as the engine's messages print times.
std::string formatTime(std::int64_t ticks);

}  // namespace tavrel::author
