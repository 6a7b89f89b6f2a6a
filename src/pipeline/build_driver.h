// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The build driver: the checks before a build, step 1 (every song's audio converted into its
// VOB, on workers), the hand-over to the authoring, progress texts and percentages, cancellation,
// clean-up and the completion message. It talks to its user only through base::Host and catches
// base::FatalError itself: a failed build ends with a message and leaves the audio list as it was.
// Everything a build writes goes through a BuildWorkspace (build_workspace.h): intermediates in a
// private folder, the disc into a staging folder moved into place only when complete.
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "base/folders.h"
#include "base/host.h"
#include "pipeline/build_engines.h"
#include "pipeline/build_workspace.h"
#include "pipeline/disc_files.h"
#include "pipeline/disc_structure.h"
#include "pipeline/song_tasks.h"

namespace tavrel::pipeline {

// What a single-layer DVD holds; a larger estimate is asked about before step 1.
inline constexpr long long kSingleLayerDiscBytes = 4'700'372'992LL;

enum class BuildOutcome {
    Completed,
    Refused,    // a check before step 1 stopped it, or the user said no
    Cancelled,  // cancelled during step 1
    Failed,     // an engine error; the message has been shown
};

class BuildDriver {
public:
    BuildDriver(base::Host& host, AudioListAccess& list, BuildEngines& engines);

    using DiskSpaceQuery = std::function<std::optional<DiskSpace>(const std::string& folder)>;
    void setDiskSpaceQuery(DiskSpaceQuery query) { m_diskSpace = std::move(query); }
    // Milliseconds of a monotonic clock; replaced by tests.
    void setClock(std::function<int64_t()> clock) { m_clock = std::move(clock); }

    BuildOutcome start(const BuildRequest& request);

    // Asks the cancel question (when a step that can be cancelled runs) and cancels on Yes.
    // The driver calls it itself whenever the host reports a pressed Cancel.
    void cancelPressed();
    bool running() const { return m_running; }

private:
    BuildOutcome checkAndPrepare(const BuildRequest& request, base::MadeFolders& madeFolders);
    bool checkOldDiscFiles(const BuildRequest& request, const std::string& destination);
    bool checkFreeSpace(const std::string& destination, const std::string& temporary);
    bool checkDiscCapacity();
    LpcmShape discLpcmShape(const BuildRequest& request);
    bool checkPagesReadable(const BuildRequest& request);
    BuildOutcome convertSongs(const BuildRequest& request);
    BuildOutcome buildStructure(const BuildRequest& request);
    void fail(const std::string& text);
    // The completion sound and "Mission accomplished!" with the time since Start.
    void complete();

    void conversionProgress();
    void multiplexProgress(double discSeconds);
    void authoringProgress(int phase, int percent);
    void pollCancel();
    int percentOfDisc(double seconds) const;
    int jobs() const;
    // The disc is authored into the workspace's staging folder.
    StructureOptions structureOptions() const;
    std::string stepCaption(int step) const;

    base::Host& m_host;
    AudioListAccess& m_list;
    BuildEngines& m_engines;
    DiskSpaceQuery m_diskSpace;
    std::function<int64_t()> m_clock;

    // One build's state.
    BuildRequest m_request;
    BuildDisc m_disc;
    LpcmShape m_lpcm;  // the disc's LPCM stream
    StructurePlan m_plan;
    std::unique_ptr<SongVobs> m_songVobs;
    std::unique_ptr<BuildWorkspace> m_workspace;
    std::vector<std::string> m_oldDiscFiles;  // to delete when the new disc moves in
    bool m_running = false;
    bool m_converting = false;
    bool m_burning = false;
    int64_t m_startTick = 0;
    double m_grandTotal = 0.0;
    // Step 1 across its workers: what they have converted, and whether to start more songs.
    StepProgress m_converted;
    std::atomic<bool> m_stopConverting{false};
    std::thread::id m_callingThread;
    int m_lastConversionPercent = 0;
    int m_lastMultiplexPercent = -1;
    int m_lastAuthoringPercent = -1;
    int m_conversionCalls = 0;
    int m_multiplexCalls = 0;
    int m_authoringCalls = 0;
    bool m_fixingCaptionShown = false;
};

// "%02d:%02d:%02d" of whole seconds.
std::string formatElapsed(int64_t seconds);

}  // namespace tavrel::pipeline
