// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Carries out the plan of a disc (structure_plan.h): every song's page, still and VOB (step 1 of
// a build, on workers, each song's audio converted straight into its VOB), then the authoring
// calls of the titles (step 2) and the album-menu pages (step 3) in disc order, and the
// authoring run into the destination folder. Engine errors propagate as base::FatalError.
#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "pipeline/build_engines.h"
#include "pipeline/structure_plan.h"

namespace tavrel::pipeline {

// The palette passed with every title and menu.
extern const Palette kPagePalette;

// The songs of one plan, made one call per song, from several threads at once. The plan and
// the engines must outlive it.
class SongVobs {
public:
    SongVobs(const StructurePlan& plan, BuildEngines& engines, AudioFormat format,
             const LpcmShape& lpcm = {});

    // Makes song `index`'s still from its page and converts its audio into its VOB (after a
    // page's first song, once that song has written the page's sub-picture file); the still
    // goes once the VOB exists. Returns the conversion's error text, if any. Where the format
    // joins songs, the song (but a title's last) is measured first, and converted once every
    // earlier song of its title is measured (those are made or being made: songs start in index
    // order).
    std::optional<std::string> make(int index, const BuildEngines::ConversionProgress& progress);

    // The button rectangles of every song's page, valid once every song is made.
    const std::vector<menu::MenuButtonRects>& rects() const { return m_rects; }

private:
    void markSubpictureWritten(int index);
    // Measures song `index` (unless it ends its title) for the songs after it and waits for the
    // earlier songs' measures; nothing when it or an earlier song of its title could not be
    // measured (error set when this one failed).
    std::optional<media::AudioJoin> joinOf(int index, std::optional<std::string>& error);
    void markMeasured(int index, std::optional<media::MeasuredSound> sound);

    const StructurePlan& m_plan;
    BuildEngines& m_engines;
    AudioFormat m_format;
    LpcmShape m_lpcm;
    std::vector<menu::MenuButtonRects> m_rects;
    std::mutex m_mutex;
    std::condition_variable m_subpictureWritten;
    std::vector<char> m_written;  // per song: the page's sub-picture file is there (or failed)
    std::condition_variable m_measuredChanged;
    std::vector<char> m_measured;  // per song: its sound is measured (or failed)
    std::vector<std::optional<media::MeasuredSound>> m_sounds;
};

struct StructureProgress {
    std::function<void(int step)> stepStarted;              // 2 (song VOBs), 3 (album menus)
    std::function<void(double discSeconds)> multiplexed;    // seconds of song VOBs authored
    std::function<void(int phase, int percent)> authoring;  // from the authoring run
};

// Steps 2 and 3 and the authoring run, from the calling thread, once every song VOB exists.
void authorDisc(const StructurePlan& plan, const std::vector<menu::MenuButtonRects>& songRects,
                const StructureOptions& options, BuildEngines& engines,
                const StructureProgress& progress);

}  // namespace tavrel::pipeline
