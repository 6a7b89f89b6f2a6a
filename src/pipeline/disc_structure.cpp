#include "pipeline/disc_structure.h"

#include <cstdio>

#include "base/log.h"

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
    double runningTotal = 0.0;
    if (progress.stepStarted) progress.stepStarted(2);

    for (int a = 0; a < albums; ++a) {
        const BuildAlbum& album = disc.albums[a];
        const int songs = static_cast<int>(album.songs.size());
        check(authoring->beginTitle(&kPagePalette, 0, a + 1), "a title");
        int first = 0;
        int flags = 0;
        std::string subpicture;
        for (int s = 0; s < songs; ++s) {
            const BuildSong& song = album.songs[s];
            if (s % menu::kEntriesPerPage == 0) {
                first = s;
                flags = pageFlags(first, songs, albums > 1);
                subpicture = names.pageSubpicture(album.title, first / menu::kEntriesPerPage + 1);
            }
            PageRequest page;
            page.albumIndex = a;
            page.flags = flags;
            page.first = first;
            page.current = s;
            page.tvMode = options.tvMode;
            page.picturePath = names.songPicture(a, s, song.title);
            page.subpicturePath = subpicture;
            const menu::MenuButtonRects rects = engines.renderPage(page);

            const std::string video = names.songVideo(a, s, song.title);
            const std::string audio = names.songAudio(a, s, song.title, options.audioFormat);
            const std::string vob = names.songVob(a, s, song.title);
            engines.encodeStill(page.picturePath, video, options.tvMode);
            engines.multiplex(video, audio, subpicture, vob, [&](double seconds) {
                if (progress.multiplexed) progress.multiplexed(runningTotal + seconds);
            });
            runningTotal += song.duration;
            // The multiplexer's last report comes before the song's end, which would leave the
            // last song short of 100%.
            if (progress.multiplexed) progress.multiplexed(runningTotal);
            removeFile(page.picturePath);
            removeFile(video);
            removeFile(audio);

            check(authoring->beginTitleVob(vob, subpicture), "a title VOB");
            for (int j = 0; j < static_cast<int>(rects.size()); ++j) {
                const author::ButtonRect& r = rects[j];
                if (!r.present()) continue;
                int kind = 0;
                int target = first + j + 1;
                int menuPage = 0;
                if (j == menu::kSlotPrevious) {
                    target = first;
                } else if (j == menu::kSlotNext) {
                    target = first + menu::kEntriesPerPage + 1;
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
