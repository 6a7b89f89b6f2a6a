// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/tone_disc.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "support/media_fixtures.h"
#include "support/process.h"

namespace tavrel::testing {

// Turns album descriptions into folders of generated tones and runs the command-line builder on
// them. The pitch tells a test which song it hears: songs 0, 1 and 2 of an album are 300, 410 and
// 520 Hz.
double toneDiscFrequency(int song) { return 300 + 110 * song; }

std::string buildToneDisc(const TempFolder& work, const std::vector<ToneAlbum>& albums,
                          const std::vector<std::string>& options) {
    namespace fs = std::filesystem;
    std::vector<std::string> argv = {TAVREL_CLI_PATH,         "build",  "--output",
                                     work.file("disc/"), "--temp", work.file("tmp/")};
    argv.insert(argv.end(), options.begin(), options.end());
    for (size_t a = 0; a < albums.size(); ++a) {
        const std::string folder = work.file("album" + std::to_string(a + 1));
        // Clears songs of an earlier build in the same work folder, which would otherwise join a
        // shorter album.
        fs::remove_all(folder);
        fs::create_directories(folder);
        const ToneAlbum& album = albums[a];
        for (int s = 0; s < album.songs; ++s) {
            // With songs = 3 and lastSeconds = 2, s1 and s2 last album.seconds and s3 lasts 2; a
            // lastSeconds of 0 keeps the common length.
            const bool last = s + 1 == album.songs;
            ToneOptions tone;
            tone.seconds = last && album.lastSeconds > 0 ? album.lastSeconds : album.seconds;
            tone.frequency = toneDiscFrequency(s);
            const std::string extension = last ? album.lastExtension : "wav";
            EXPECT_TRUE(makeTone(folder + "/s" + std::to_string(s + 1) + "." + extension, tone));
        }
        argv.push_back(folder);
    }
    fs::remove_all(work.file("disc/"));
    const ProcessResult result = runProcess(argv);
    EXPECT_EQ(result.exitStatus, 0) << result.errors;
    return work.file("disc/");
}

}  // namespace tavrel::testing
