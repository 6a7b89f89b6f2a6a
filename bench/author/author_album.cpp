// SPDX-License-Identifier: GPL-3.0-or-later
// Authors song VOBs as one album through the authoring project, as a build's step 4 does, and
// prints the run's wall time and the progress calls it made:
//   author_album OUTPUT_FOLDER SUBPICTURE SONG.vob...
#include <chrono>
#include <cstdio>
#include <string>

#include "author/authoring_project.h"
#include "base/fatal_error.h"

// Builds one title in the order the project is called here: folder, titleset, title, then for each
// song a VOB opened, given its buttons and closed, and last the title and menus ended. Nothing is
// timed until run(), whose progress calls also split off the first phase's share. Exits 2 on too
// few arguments, 1 on a checked refusal or a FatalError from run().
int main(int argc, char** argv) {
    using namespace tavrel::author;
    if (argc < 4) {
        std::fprintf(stderr, "usage: author_album OUTPUT_FOLDER SUBPICTURE SONG.vob...\n");
        return 2;
    }
    const Palette palette = {255, 0, 0, 0, 255, 0, 0, 0, 255, 0, 0, 255, 0, 255, 0, 255, 0, 0};
    AuthoringProject project;
    if (project.setOutputFolder(argv[1]) != Outcome::Done ||
        project.beginTitleset() != Outcome::Done ||
        project.beginTitle(&palette, PostKind::PlayTitle, 1) != Outcome::Done)
        return 1;
    const int songs = argc - 3;
    for (int i = 0; i < songs; ++i) {
        // First song of this one's group of six, counted from 0: i = 8 gives 6, so its slots link
        // to programs 7 to 12.
        const int g = i / 6 * 6;
        if (project.beginTitleVob(argv[3 + i], argv[2]) != Outcome::Done) return 1;
        for (int slot = 0; slot < 6 && g + slot < songs; ++slot)
            project.addTitleButton(TitleButtonKind::LinkProgram, 80, 60 + 50 * slot, 640,
                                   93 + 50 * slot, 0, g + slot + 1, 1);
        // Links number programs from 1, so g itself is the last song of the previous group.
        if (g > 0) project.addTitleButton(TitleButtonKind::LinkProgram, 80, 400, 240, 433, 0, g, 1);
        if (g + 6 < songs)
            project.addTitleButton(TitleButtonKind::LinkProgram, 280, 400, 440, 433, 0, g + 7, 1);
        project.endTitleVob();
    }
    project.endTitle();
    project.endMenus();
    long calls = 0;
    const auto start = std::chrono::steady_clock::now();
    // Starts equal to start, so a run that never steps from phase 0 to 1 prints 0.00 s.
    auto fixing = start;
    int lastPhase = 0;
    try {
        const auto progress = [&](int phase, int) {
            ++calls;
            // Later phase 1 calls find lastPhase at 1 and leave the time alone.
            if (phase == 1 && lastPhase == 0) fixing = std::chrono::steady_clock::now();
            lastPhase = phase;
        };
        if (project.run(progress) != Outcome::Done) return 1;
    } catch (const tavrel::base::FatalError&) {
        return 1;
    }
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const double scanning = std::chrono::duration<double>(fixing - start).count();
    std::printf("authored %d songs in %.2f s (%.2f s scanning and writing the IFO), %ld progress "
                "calls\n",
                songs, seconds, scanning, calls);
    return 0;
}
