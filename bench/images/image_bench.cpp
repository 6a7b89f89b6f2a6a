// Times the background path of a menu page: decode a JPEG and draw it stretched onto a
// 720 x 480 page (the two-pass resampler), and the BMP save of that page.
//   image_bench PICTURE.jpg [runs]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "menu/image.h"

namespace {

double milliseconds(std::chrono::steady_clock::duration d) {
    return std::chrono::duration<double, std::milli>(d).count();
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
        const auto start = std::chrono::steady_clock::now();
        if (!image.loadImageByExtension(path)) {
            std::fprintf(stderr, "%s: %s\n", path.c_str(), image.lastError().c_str());
            return 1;
        }
        const auto decoded = std::chrono::steady_clock::now();
        image.drawStretched(surface, surface, 0, 0, 720, 480, 255, {0, 0, 720, 480});
        const auto drawn = std::chrono::steady_clock::now();
        decode.push_back(milliseconds(decoded - start));
        resample.push_back(milliseconds(drawn - decoded));
        total.push_back(milliseconds(drawn - start));
        if (run == 0)
            std::printf("%s: %d x %d, %d bits\n", path.c_str(), image.width(), image.height(),
                        image.bitCount());
    }
    auto report = [](const char* name, std::vector<double> values) {
        std::sort(values.begin(), values.end());
        std::printf("%-22s min %7.1f ms  median %7.1f ms  max %7.1f ms\n", name, values.front(),
                    values[values.size() / 2], values.back());
    };
    report("decode", decode);
    report("resample to 720x480", resample);
    report("decode + resample", total);
    return 0;
}
