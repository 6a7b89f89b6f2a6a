// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Media for whole-disc tests, made once per television standard and audio format with FFmpeg and
// the multiplexer: one MPEG-2 still, one song VOB and one menu VOB carrying a page's sub-picture.
// Every song and page of a test disc reuses them; the engine copies each use separately.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "author/authoring_project.h"
#include "author/subpicture_file.h"
#include "mux/multiplexer.h"
#include "support/fixture_cache.h"
#include "support/media_fixtures.h"
#include "support/process.h"
#include "support/temp_folder.h"

namespace tavrel::author {

inline const Palette kPipelinePalette = {255, 0, 0,   0, 255, 0, 0,   0, 255,
                                         0,   0, 255, 0, 255, 0, 255, 0, 0};

enum class Audio { Lpcm, Ac3, Mp2 };

struct Rect {
    int x1, y1, x2, y2;
};

// Where the page renderer would put the nine button slots of a page.
inline Rect slotRect(int slot) {
    if (slot < 6) return {80, 60 + 50 * slot, 640, 90 + 50 * slot};
    return {80 + 200 * (slot - 6), 400, 240 + 200 * (slot - 6), 430};
}

class DiscMedia {
public:
    DiscMedia(const testing::TempFolder& folder, bool pal, Audio audio) : m_pal(pal) {
        const std::string still = folder.file(pal ? "still_pal.m2v" : "still_ntsc.m2v");
        const std::string size = pal ? "720x576" : "720x480";
        const std::string rate = pal ? "25" : "30000/1001";
        const testing::ProcessResult made =
            testing::runCachedGenerator({"ffmpeg",       "-nostdin",
                                 "-hide_banner", "-loglevel",
                                 "error",        "-y",
                                 "-f",           "lavfi",
                                 "-i",           "testsrc2=size=" + size + ":rate=" + rate,
                                 "-frames:v",    "1",
                                 "-c:v",         "mpeg2video",
                                 "-aspect",      "4:3",
                                 "-b:v",         "4M",
                                 "-f",           "mpeg2video",
                                 still});
        EXPECT_EQ(made.exitStatus, 0) << made.errors;

        const char* extension = audio == Audio::Lpcm  ? ".wav"
                                : audio == Audio::Ac3 ? ".ac3"
                                                      : ".mp2";
        const std::string sound = folder.file(std::string("tone") + extension);
        testing::ToneOptions tone;
        tone.seconds = 1.2;
        tone.sampleRate = 48000;
        if (audio == Audio::Ac3) tone.codecArguments = "-c:a ac3 -b:a 192k";
        if (audio == Audio::Mp2) tone.codecArguments = "-c:a mp2 -b:a 224k";
        EXPECT_TRUE(testing::makeTone(sound, tone));

        std::vector<ButtonRect> rects;
        for (int slot = 0; slot < 9; ++slot) {
            const Rect r = slotRect(slot);
            rects.push_back({r.x1, r.y1, r.x2, r.y2});
        }
        subpicture = folder.file("page.sub");
        EXPECT_EQ(WriteSubPictureFile(subpicture, rects, pal ? kPalPageHeight : kNtscPageHeight),
                  0);

        songVob = folder.file("song.vob");
        menuVob = folder.file("menu.vob");
        mux::Multiplexer mux;
        EXPECT_EQ(mux.multiplex(still, sound, subpicture, songVob), 0);
        EXPECT_EQ(mux.multiplex(still, "", subpicture, menuVob), 0);
    }

    bool pal() const { return m_pal; }
    std::string subpicture, songVob, menuVob;

private:
    bool m_pal;
};

}  // namespace tavrel::author
