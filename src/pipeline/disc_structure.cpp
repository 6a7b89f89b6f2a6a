// SPDX-License-Identifier: GPL-3.0-or-later
#include "pipeline/disc_structure.h"

#include <cstdio>

#include "base/log.h"

namespace tavrel::pipeline {

// Makes the VOB of each song and then authors the titles and menus into a disc. SongVobs::make()
// draws a song's page still, works out how its sound joins its neighbours in the title, and
// converts both into the VOB; authorDisc() takes the finished VOBs in plan order, makes the menu
// VOBs itself and runs the authoring last. Calls of make() for different songs can overlap and
// share per-song flags and sounds under one mutex. A call blocks until its page's subpicture
// writer and the earlier songs of its title have reported, so those must already have run or be
// running on other threads.
const Palette kPagePalette = {255, 0, 0, 0, 255, 0, 0, 0, 255, 0, 0, 255, 0, 255, 0, 255, 0, 0};

namespace {

void removeFile(const std::string& path) { std::remove(path.c_str()); }

void check(Outcome result, const char* operation) {
    // A refused call means the plan itself is wrong; nothing sensible can be authored after it.
    if (result != Outcome::Done) base::fatal("ERR:  authoring refused %s\n", operation);
}

}  // namespace

// The per-song vectors get their full size here, so a slot keeps its place while several threads
// work on different songs.
SongVobs::SongVobs(const StructurePlan& plan, BuildEngines& engines, AudioFormat format,
                   const LpcmShape& lpcm)
    : m_plan(plan),
      m_engines(engines),
      m_format(format),
      m_lpcm(lpcm),
      m_rects(plan.songs.size()),
      m_written(plan.songs.size(), 0),
      m_measured(plan.songs.size(), 0),
      m_sounds(plan.songs.size()) {}

void SongVobs::markSubpictureWritten(int index) {
    std::lock_guard lock(m_mutex);
    m_written[static_cast<size_t>(index)] = 1;
    // Songs of different pages wait on this one condition, so all are woken and each checks its
    // own writer's flag again.
    m_subpictureWritten.notify_all();
}

void SongVobs::markMeasured(int index, std::optional<media::MeasuredSound> sound) {
    std::lock_guard lock(m_mutex);
    // The sound and its flag change under one lock, so a waiter that sees the flag also sees the
    // sound. An empty sound tells later songs of the title to give up.
    m_sounds[static_cast<size_t>(index)] = std::move(sound);
    m_measured[static_cast<size_t>(index)] = 1;
    m_measuredChanged.notify_all();
}

// Returns nullopt when this song or an earlier one of its title has no measured sound. In a title
// of songs 3 to 5, song 3 measures itself and waits for none, song 4 measures itself and waits for
// 3, and song 5 waits for 3 and 4 without measuring.
std::optional<media::AudioJoin> SongVobs::joinOf(int index, std::optional<std::string>& error) {
    const SongPlan& song = m_plan.songs[static_cast<size_t>(index)];
    int first = index;
    bool endsTitle = true;
    for (const TitlePlan& title : m_plan.titles)
        if (index >= title.firstSong && index < title.firstSong + title.songCount) {
            first = title.firstSong;
            endsTitle = index + 1 == title.firstSong + title.songCount;
        }
    // No later song of the title needs to know the last one.
    std::optional<media::MeasuredSound> sound;
    if (!endsTitle) {
        try {
            std::string reason;
            sound = m_engines.measureSong(song.source, m_format, reason);
            // With an empty reason error stays unset, so make() returns nullopt although it wrote
            // no VOB; its nullopt alone does not prove that the file exists.
            if (!sound && !reason.empty()) error = reason;
        } catch (...) {
            // Later songs of the title wait for this entry, so it must be marked before the
            // exception leaves.
            markMeasured(index, std::nullopt);
            throw;
        }
        // Marked before waiting for the earlier songs, so later ones can go on as soon as this
        // sound is known.
        markMeasured(index, sound);
        if (!sound) return std::nullopt;
    }
    std::vector<media::MeasuredSound> earlier;
    {
        std::unique_lock lock(m_mutex);
        m_measuredChanged.wait(lock, [&] {
            for (int i = first; i < index; ++i)
                if (!m_measured[static_cast<size_t>(i)]) return false;
            return true;
        });
        for (int i = first; i < index; ++i) {
            // The build ends with that song's error or its cancel; this one is of no use.
            if (!m_sounds[static_cast<size_t>(i)]) return std::nullopt;
            earlier.push_back(*m_sounds[static_cast<size_t>(i)]);
        }
    }
    // The null pointer stands for the title's last song, which was not measured.
    return media::joinSong(earlier, sound ? &*sound : nullptr);
}

std::optional<std::string> SongVobs::make(int index,
                                          const BuildEngines::ConversionProgress& progress) {
    const SongPlan& song = m_plan.songs[static_cast<size_t>(index)];
    // Songs that share a page share one subpicture file, and the song whose own index is named
    // here reports it as written.
    const bool writesSubpicture = song.subpictureWriter == index;
    try {
        // Needs no lock, as each call writes only its own song's slot.
        m_rects[static_cast<size_t>(index)] = m_engines.makePageStill(song.page, song.video);
    } catch (...) {
        // The page's other songs must not wait for ever for a file that will not come.
        if (writesSubpicture) markSubpictureWritten(index);
        throw;
    }
    if (writesSubpicture) markSubpictureWritten(index);
    {
        std::unique_lock lock(m_mutex);
        m_subpictureWritten.wait(
            lock, [&] { return m_written[static_cast<size_t>(song.subpictureWriter)] != 0; });
    }
    std::optional<std::string> error;
    std::optional<media::AudioJoin> join;
    try {
        join = joinOf(index, error);
    } catch (...) {
        removeFile(song.video);
        throw;
    }
    if (join)
        error = m_engines.convertIntoVob(song.source, m_format, m_lpcm, song.video,
                                         song.page.subpicturePath, song.vob, *join, progress);
    // The still is needed only for the VOB and goes whether or not the conversion succeeded. The
    // subpicture file stays, because other songs of the page and authorDisc() still use its path.
    removeFile(song.video);
    return error;
}

void authorDisc(const StructurePlan& plan, const std::vector<menu::MenuButtonRects>& songRects,
                const StructureOptions& options, BuildEngines& engines,
                const StructureProgress& progress) {
    // The calls on the sink nest: titleset, titles with their VOBs and buttons, then menus, then
    // run(). A refusal at any checked call is fatal.
    std::unique_ptr<AuthoringSink> authoring = engines.createAuthoring();
    check(authoring->setOutputFolder(options.destinationFolder), "the output folder");
    check(authoring->beginTitleset(), "the titleset");
    if (progress.stepStarted) progress.stepStarted(2);

    double authored = 0.0;
    auto reportAuthored = [&] {
        // The running sum of song durations is reported, starting with 0: songs of 200 and 180
        // give 0, 200 and 380.
        if (progress.multiplexed) progress.multiplexed(authored);
    };
    reportAuthored();
    for (const TitlePlan& title : plan.titles) {
        check(authoring->beginTitle(&kPagePalette, title.postKind, title.titleNumber), "a title");
        for (int task = title.firstSong; task < title.firstSong + title.songCount; ++task) {
            const SongPlan& song = plan.songs[static_cast<size_t>(task)];
            // songRects is indexed like plan.songs and must hold an entry for each song of the
            // titles.
            const menu::MenuButtonRects& rects = songRects[static_cast<size_t>(task)];
            check(authoring->beginTitleVob(song.vob, song.page.subpicturePath), "a title VOB");
            for (const TitleButtonPlan& b : song.buttons) {
                const author::ButtonRect& r = rects[static_cast<size_t>(b.slot)];
                // A slot that the page drew no rectangle for gets no button on the disc.
                if (!r.present()) continue;
                check(authoring->addTitleButton(b.kind, r.left, r.top, r.right, r.bottom + 3, 0,
                                                b.program, b.menuPage),
                      "a title button");
            }
            check(authoring->endTitleVob(), "the end of a title VOB");
            authored += song.duration;
            reportAuthored();
        }
        check(authoring->endTitle(), "the end of a title");
    }

    if (progress.stepStarted) progress.stepStarted(3);
    for (const MenuPagePlan& menuPage : plan.menus) {
        // Menu pages are drawn and multiplexed here one after another, and the rectangles from the
        // drawing place the buttons below.
        const menu::MenuButtonRects rects = engines.makePageStill(menuPage.page, menuPage.video);
        engines.multiplexMenu(menuPage.video, menuPage.page.subpicturePath, menuPage.vob);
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
    // The song and album-menu VOBs are intermediates of this build: each goes as soon as the
    // authoring has taken it into the disc, before the system would write it out to the disk.
    authoring->run(
        progress.authoring ? progress.authoring : std::function<void(int, int)>([](int, int) {}),
        removeFile);
}

}  // namespace tavrel::pipeline
