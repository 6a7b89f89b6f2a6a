// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A domain of hand-made VOBs in a temporary folder, scanned the way the authoring run does it.
#include <memory>
#include <string>

#include "author/vob_scanner.h"
#include "support/temp_folder.h"
#include "vob_fixture.h"

namespace tavrel::testing {

// A still-picture song as the multiplexer lays it out: the first VOBU holds the still (and the
// first audio), every later VOBU half a second of LPCM (50 packets of 6 frames).
inline VobBuilder songVob(int vobus, std::int64_t scr = 27000, int width = 720, int height = 480,
                          int aspect = 2, int rate = 4) {
    VobBuilder b(scr, 300);
    const std::int64_t first = scr + 9000;
    std::int64_t t = first;
    for (int v = 0; v < vobus; ++v) {
        b.nav();
        if (v == 0) b.video(first, join({stillFrame(width, height, aspect, rate), sequenceEnd()}));
        for (int k = 0; k < 50; ++k, t += 900) b.lpcm(t, 6);
    }
    return b;
}

struct ScanDomain {
    TempFolder folder;
    author::StreamDescription streams;

    author::VobDescription& add(const std::string& name, const VobBuilder& vob) {
        const std::string path = folder.file(name);
        vob.save(path);
        auto description = std::make_unique<author::VobDescription>();
        description->fileName = path;
        streams.vobs.push_back(std::move(description));
        return *streams.vobs.back();
    }

    std::string base() const { return folder.file("VTS_01"); }

    void scan(author::DomainKind kind = author::DomainKind::Titles, int maxFileSectors = 0,
              author::AuthoringProgress progress = {}) {
        author::ScanSettings settings;
        settings.outputBase = base();
        settings.kind = kind;
        settings.progress = std::move(progress);
        if (maxFileSectors) settings.maxFileSectors = maxFileSectors;
        author::scanDomain(streams, settings);
    }
};

}  // namespace tavrel::testing
