// SPDX-License-Identifier: GPL-3.0-or-later
// Times the background path of a menu page: decode a JPEG and draw it stretched onto a
// 720 x 480 page (the two-pass resampler), and the BMP save of that page.
//   image_bench PICTURE.jpg [runs]
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

#include "menu/image.h"

namespace {

// CPU time of this thread: on a busy machine wall time also counts other programs' turns.
double cpuMilliseconds() {
    timespec now;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s PICTURE.jpg [runs]\n", argv[0]);
        return 2;
    }
    const std::string path = argv[1];
    const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 10;
    std::vector<std::uint8_t> page(720 * 3 * 480);
    tavrel::menu::SurfaceView surface{page.data(), 720, 480, 720 * 3, true};
    std::vector<double> decode, resample, total;
    for (int run = 0; run < runs; ++run) {
        tavrel::menu::Image image;
        const double start = cpuMilliseconds();
        if (!image.loadImageByExtension(path)) {
            std::fprintf(stderr, "%s: %s\n", path.c_str(), image.lastError().c_str());
            return 1;
        }
        const double decoded = cpuMilliseconds();
        image.drawStretched(surface, surface, 0, 0, 720, 480, 255, {0, 0, 720, 480});
        const double drawn = cpuMilliseconds();
        decode.push_back(decoded - start);
        resample.push_back(drawn - decoded);
        total.push_back(drawn - start);
        if (run == 0)
            std::printf("%s: %d x %d, %d bits\n", path.c_str(), image.width(), image.height(),
                        image.bitCount());
    }
    auto report = [](const char* name, std::vector<double> values) {
        std::sort(values.begin(), values.end());
        std::printf("%-22s CPU min %7.1f ms  median %7.1f ms  max %7.1f ms\n", name, values.front(),
                    values[values.size() / 2], values.back());
    };
    report("decode", decode);
    report("resample to 720x480", resample);
    report("decode + resample", total);
    return 0;
}
