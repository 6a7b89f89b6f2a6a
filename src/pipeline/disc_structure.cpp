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

void check(int result, const char* operation) {
    // A refused call means the plan itself is wrong; nothing sensible can be authored after it.
    if (result != 0) base::fatal("ERR:  authoring refused %s\n", operation);
}

}  // namespace

int pageFlags(int first, int count, bool withMenu) {
    int flags = 0;
    if (first > menu::kEntriesPerPage - 1) flags |= menu::kPagePrevious;
    if (first + menu::kEntriesPerPage < count) flags |= menu::kPageNext;
    if (withMenu) flags |= menu::kPageMenu;
    return flags;
}

void buildDiscStructure(const BuildDisc& disc, const TempNames& names,
                        const StructureOptions& options, BuildEngines& engines,
                        const StructureProgress& progress) {
    std::unique_ptr<AuthoringSink> authoring = engines.createAuthoring();
    check(authoring->setOutputFolder(options.destinationFolder), "the output folder");
    check(authoring->beginTitleset(), "the titleset");
    const int albums = static_cast<int>(disc.albums.size());
    if (progress.stepStarted) progress.stepStarted(2);

    // Every song's page, still and VOB are made on the workers; the authoring takes them in
    // disc order afterwards.
    struct SongWork {
        int album = 0;
        int song = 0;
        int first = 0;      // the page's first song
        int firstTask = 0;  // the task that writes the page's sub-picture file
        int flags = 0;
        std::string subpicture;
        std::string vob;
        menu::MenuButtonRects rects{};
    };
    std::vector<SongWork> work;
    for (int a = 0; a < albums; ++a) {
        const BuildAlbum& album = disc.albums[a];
        const int songs = static_cast<int>(album.songs.size());
        for (int s = 0; s < songs; ++s) {
            SongWork w;
            w.album = a;
            w.song = s;
            w.first = s - s % menu::kEntriesPerPage;
            w.firstTask = static_cast<int>(work.size()) - (s - w.first);
            w.flags = pageFlags(w.first, songs, albums > 1);
            w.subpicture = names.pageSubpicture(album.title, w.first / menu::kEntriesPerPage + 1);
            w.vob = names.songVob(a, s, album.songs[s].title);
            work.push_back(std::move(w));
        }
    }

    StepProgress multiplexed;
    const std::thread::id callingThread = std::this_thread::get_id();
    auto reportMultiplexed = [&] {
        if (progress.multiplexed) progress.multiplexed(multiplexed.seconds());
    };
    // Songs after a page's first are multiplexed with the sub-picture file its first one writes.
    std::mutex pagesMutex;
    std::condition_variable pageWritten;
    std::vector<char> subpictureWritten(work.size(), 0);
    auto markWritten = [&](int task) {
        std::lock_guard lock(pagesMutex);
        subpictureWritten[static_cast<size_t>(task)] = 1;
        pageWritten.notify_all();
    };

    auto makeSong = [&](int task) {
        SongWork& w = work[static_cast<size_t>(task)];
        const BuildSong& song = disc.albums[w.album].songs[w.song];
        const bool writesSubpicture = w.firstTask == task;
        PageRequest page;
        page.albumIndex = w.album;
        page.flags = w.flags;
        page.first = w.first;
        page.current = w.song;
        page.tvMode = options.tvMode;
        page.picturePath = names.songPicture(w.album, w.song, song.title);
        page.subpicturePath = w.subpicture;
        try {
            w.rects = engines.renderPage(page);
        } catch (...) {
            if (writesSubpicture) markWritten(task);
            throw;
        }
        if (writesSubpicture) markWritten(task);

        const std::string video = names.songVideo(w.album, w.song, song.title);
        const std::string audio = names.songAudio(w.album, w.song, song.title, options.audioFormat);
        engines.encodeStill(page.picturePath, video, options.tvMode);
        {
            std::unique_lock lock(pagesMutex);
            pageWritten.wait(
                lock, [&] { return subpictureWritten[static_cast<size_t>(w.firstTask)] != 0; });
        }
        StepProgress::Song songProgress(multiplexed, song.duration);
        engines.multiplex(video, audio, w.subpicture, w.vob, [&](double seconds) {
            songProgress.reach(seconds);
            if (std::this_thread::get_id() == callingThread) reportMultiplexed();
        });
        songProgress.finish();
        removeFile(page.picturePath);
        removeFile(video);
        removeFile(audio);
    };
    const std::atomic<bool> never{false};
    reportMultiplexed();  // 0 %, before the workers' first report
    runSongTasks(static_cast<int>(work.size()), options.jobs, makeSong, reportMultiplexed, never);

    for (int a = 0, task = 0; a < albums; ++a) {
        const int songs = static_cast<int>(disc.albums[a].songs.size());
        check(authoring->beginTitle(&kPagePalette, 0, a + 1), "a title");
        for (int s = 0; s < songs; ++s, ++task) {
            const SongWork& w = work[static_cast<size_t>(task)];
            check(authoring->beginTitleVob(w.vob, w.subpicture), "a title VOB");
            for (int j = 0; j < static_cast<int>(w.rects.size()); ++j) {
                const author::ButtonRect& r = w.rects[j];
                if (!r.present()) continue;
                int kind = 0;
                int target = w.first + j + 1;
                int menuPage = 0;
                if (j == menu::kSlotPrevious) {
                    target = w.first;
                } else if (j == menu::kSlotNext) {
                    target = w.first + menu::kEntriesPerPage + 1;
                } else if (j == menu::kSlotMenu) {
                    kind = 2;
                    target = 0;
                    menuPage = a / menu::kEntriesPerPage + 1;
                }
                check(authoring->addTitleButton(kind, r.left, r.top, r.right, r.bottom + 3, 0,
                                                target, menuPage),
                      "a title button");
            }
            check(authoring->endTitleVob(), "the end of a title VOB");
        }
        check(authoring->endTitle(), "the end of a title");
    }

    if (progress.stepStarted) progress.stepStarted(3);
    if (albums > 1) {
        const std::vector<std::string> menuTitles = menuPageTitles(disc);
        for (int i = 0; i < albums; i += menu::kEntriesPerPage) {
            const int p = i / menu::kEntriesPerPage;
            const std::string& firstTitle = menuTitles[static_cast<size_t>(p)];
            PageRequest page;
            page.albumList = true;
            page.flags = pageFlags(i, albums, false);
            page.first = i;
            page.current = i;
            page.tvMode = options.tvMode;
            page.picturePath = names.menuPicture(firstTitle);
            page.subpicturePath = names.pageSubpicture(disc.title, p + 1);
            const menu::MenuButtonRects rects = engines.renderPage(page);
            const std::string video = names.menuVideo(firstTitle);
            const std::string vob = names.menuVob(firstTitle);
            engines.encodeStill(page.picturePath, video, options.tvMode);
            engines.multiplex(video, {}, page.subpicturePath, vob, {});
            removeFile(page.picturePath);
            removeFile(video);

            check(authoring->beginMenu(true, vob, &kPagePalette), "a menu");
            for (int j = 0; j <= menu::kSlotNext; ++j) {
                const author::ButtonRect& r = rects[j];
                if (!r.present()) continue;
                int kind = 0;
                int title = i + j + 1;
                int pgc = 0;
                if (j == menu::kSlotPrevious) {
                    kind = 2;
                    title = 0;
                    pgc = p;
                } else if (j == menu::kSlotNext) {
                    kind = 2;
                    title = 0;
                    pgc = p + 2;
                }
                check(authoring->addMenuButton(kind, r.left, r.top, r.right, r.bottom + 3, title, 0,
                                               pgc),
                      "a menu button");
            }
            check(authoring->endMenu(), "the end of a menu");
        }
    }
    check(authoring->endMenus(), "the end of the menus");
    authoring->run(progress.authoring ? progress.authoring
                                      : std::function<void(int, int)>([](int, int) {}));
}

}  // namespace tavrel::pipeline
