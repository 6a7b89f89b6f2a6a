// SPDX-License-Identifier: GPL-3.0-or-later
// Times media/ on real-sized inputs; built and run by run.sh, never by CI.
//   media_bench probe FILE...          probes every file, prints the total time
//   media_bench convert SOURCE OUTPUT  one conversion, prints its time
//   media_bench still BMP M2V ntsc|pal N  encodes the page N times, prints the mean
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "media/audio_converter.h"
#include "media/probe.h"
#include "media/still_encoder.h"

namespace {

double now() {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

}  // namespace

int main(int argc, char** argv) {
    using namespace tavrel::media;
    const std::string command = argc > 1 ? argv[1] : "";
    if (command == "probe" && argc > 2) {
        const double start = now();
        double seconds = 0;
        int playable = 0;
        for (int i = 2; i < argc; ++i) {
            const ProbeResult r = probe(argv[i]);
            seconds += r.seconds();
            playable += r.playable();
        }
        std::printf("probe: %d files (%d playable, %.0f s of audio) in %.3f s\n", argc - 2,
                    playable, seconds, now() - start);
        return 0;
    }
    if (command == "convert" && argc == 4) {
        const double start = now();
        const ConvertResult r = convertAudio(argv[2], argv[3]);
        std::printf("convert %s: %.3f s (%s)\n", argv[3], now() - start,
                    r.status == ConvertStatus::Done ? "done" : r.error.c_str());
        return r.status == ConvertStatus::Done ? 0 : 1;
    }
    if (command == "still" && argc == 6) {
        const TvMode mode = std::string(argv[4]) == "pal" ? TvMode::Pal : TvMode::Ntsc;
        const int n = std::max(1, std::atoi(argv[5]));
        StillResult r;
        const double start = now();
        for (int i = 0; i < n; ++i) r = encodeStill(argv[2], argv[3], mode);
        std::printf("still: %.1f ms per page (quantiser %d, %zu bytes)%s\n",
                    (now() - start) * 1000 / n, r.quantiser, r.bytes,
                    r.ok ? "" : (" FAILED: " + r.error).c_str());
        return r.ok ? 0 : 1;
    }
    std::fprintf(stderr,
                 "usage: media_bench probe FILE... | convert SOURCE OUTPUT | "
                 "still BMP M2V ntsc|pal N\n");
    return 2;
}
