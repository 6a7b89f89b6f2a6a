#include "pipeline/disc_structure.h"

#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <thread>
#include <vector>

#include "base/log.h"
#include "pipeline/song_tasks.h"

namespace tavrel::pipeline {

const Palette kPagePalette = {255, 0, 0, 0, 255, 0, 0, 0, 255, 0, 0, 255, 0, 255, 0, 255, 0, 0};

namespace {

void removeFile(const std::string& path) { std::remove(path.c_str()); }

void check(Outcome result, const char* operation) {
    // A refused call means the plan itself is wrong; nothing sensible can be authored after it.
    if (result != Outcome::Done) base::fatal("ERR:  authoring refused %s\n", operation);
}

}  // namespace

void buildDiscStructure(const BuildDisc& disc, const TempNames& names,
                        const StructureOptions& options, BuildEngines& engines,
                        const StructureProgress& progress) {
    const StructurePlan plan = planDiscStructure(disc, names, options);
    std::unique_ptr<AuthoringSink> authoring = engines.createAuthoring();
    check(authoring->setOutputFolder(options.destinationFolder), "the output folder");
    check(authoring->beginTitleset(), "the titleset");
    if (progress.stepStarted) progress.stepStarted(2);

    // Every song's page, still and VOB are made on the workers; the authoring takes them in
    // disc order afterwards.
    const int songCount = static_cast<int>(plan.songs.size());
    std::vector<menu::MenuButtonRects> songRects(plan.songs.size());
    StepProgress multiplexed;
    const std::thread::id callingThread = std::this_thread::get_id();
    auto reportMultiplexed = [&] {
        if (progress.multiplexed) progress.multiplexed(multiplexed.seconds());
    };
    // Songs after a page's first are multiplexed with the sub-picture file its first one writes.
    std::mutex pagesMutex;
    std::condition_variable pageWritten;
    std::vector<char> subpictureWritten(plan.songs.size(), 0);
    auto markWritten = [&](int task) {
        std::lock_guard lock(pagesMutex);
        subpictureWritten[static_cast<size_t>(task)] = 1;
        pageWritten.notify_all();
    };

    auto makeSong = [&](int task) {
        const SongPlan& song = plan.songs[static_cast<size_t>(task)];
        const bool writesSubpicture = song.subpictureWriter == task;
        try {
            songRects[static_cast<size_t>(task)] = engines.renderPage(song.page);
        } catch (...) {
            if (writesSubpicture) markWritten(task);
            throw;
        }
        if (writesSubpicture) markWritten(task);

        engines.encodeStill(song.page.picturePath, song.video, song.page.tvMode);
        {
            std::unique_lock lock(pagesMutex);
            pageWritten.wait(lock, [&] {
                return subpictureWritten[static_cast<size_t>(song.subpictureWriter)] != 0;
            });
        }
        StepProgress::Song songProgress(multiplexed, song.duration);
        engines.multiplex(song.video, song.audio, song.page.subpicturePath, song.vob,
                          [&](double seconds) {
                              songProgress.reach(seconds);
                              if (std::this_thread::get_id() == callingThread) reportMultiplexed();
                          });
        songProgress.finish();
        removeFile(song.page.picturePath);
        removeFile(song.video);
        removeFile(song.audio);
    };
    const std::atomic<bool> never{false};
    reportMultiplexed();  // 0 %, before the workers' first report
    runSongTasks(songCount, options.jobs, makeSong, reportMultiplexed, never);

    for (const TitlePlan& title : plan.titles) {
        check(authoring->beginTitle(&kPagePalette, title.postKind, title.titleNumber), "a title");
        for (int task = title.firstSong; task < title.firstSong + title.songCount; ++task) {
            const SongPlan& song = plan.songs[static_cast<size_t>(task)];
            const menu::MenuButtonRects& rects = songRects[static_cast<size_t>(task)];
            check(authoring->beginTitleVob(song.vob, song.page.subpicturePath), "a title VOB");
            for (const TitleButtonPlan& b : song.buttons) {
                const author::ButtonRect& r = rects[static_cast<size_t>(b.slot)];
                if (!r.present()) continue;
                check(authoring->addTitleButton(b.kind, r.left, r.top, r.right, r.bottom + 3, 0,
                                                b.program, b.menuPage),
                      "a title button");
            }
            check(authoring->endTitleVob(), "the end of a title VOB");
        }
        check(authoring->endTitle(), "the end of a title");
    }

    if (progress.stepStarted) progress.stepStarted(3);
    for (const MenuPagePlan& menuPage : plan.menus) {
        const menu::MenuButtonRects rects = engines.renderPage(menuPage.page);
        engines.encodeStill(menuPage.page.picturePath, menuPage.video, menuPage.page.tvMode);
        engines.multiplex(menuPage.video, {}, menuPage.page.subpicturePath, menuPage.vob, {});
        removeFile(menuPage.page.picturePath);
        removeFile(menuPage.video);

        check(authoring->beginMenu(true, menuPage.vob, &kPagePalette), "a menu");
        for (const MenuButtonPlan& b : menuPage.buttons) {
            const author::ButtonRect& r = rects[static_cast<size_t>(b.slot)];
            if (!r.present()) continue;
            check(authoring->addMenuButton(b.kind, r.left, r.top, r.right, r.bottom + 3, b.title, 0,
                                           b.menuPage),
                  "a menu button");
        }
        check(authoring->endMenu(), "the end of a menu");
    }
    check(authoring->endMenus(), "the end of the menus");
    authoring->run(progress.authoring ? progress.authoring
                                      : std::function<void(int, int)>([](int, int) {}));
}

}  // namespace tavrel::pipeline
