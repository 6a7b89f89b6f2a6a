// SPDX-License-Identifier: GPL-3.0-or-later
#include "pipeline/build_driver.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <thread>

#include "base/disc_layout.h"
#include "base/fatal_error.h"
#include "base/file_kind.h"
#include "base/folders.h"
#include "base/log.h"
#include "base/text.h"
#include "pipeline/build_workspace.h"
#include "pipeline/disc_structure.h"
#include "pipeline/song_tasks.h"
#include "pipeline/temp_names.h"
#include "project/disc_limits.h"

namespace tavrel::pipeline {

using base::Answer;
using base::formatText;
using base::MessageIcon;
using base::QuestionButtons;

namespace {

// Drives a disc build from the request to the final message. The request and the folders are
// checked first, then the songs are converted on several threads, the disc is authored in a
// staging folder and moved into place, and it is burnt if asked for. A folder that already holds a
// disc skips all this and goes straight to the burner. Cancel and errors meet in shared flags:
// m_running tells whether the build still goes on, and m_stopConverting keeps further songs from
// being converted. The workspace must stay open until the intermediate files inside it are
// removed.
int64_t steadyMilliseconds() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Rounds down, so 99.9 shows as 99 and 100 appears only when everything is done. An empty total
// gives 0 instead of a division by zero.
int truncatedPercent(double part, double whole) {
    if (whole == 0.0) return 0;
    double percent = part / whole * 100.0;
    if (!(percent > 0.0)) return 0;  // also catches NaN
    if (percent >= 100.0) return 100;
    return static_cast<int>(percent);
}

// Removing a large file the system has not written out yet takes a while (its pages are
// dropped one by one), so the song VOBs go on several threads.
void removeFiles(const std::vector<std::string>& files, int jobs,
                 const std::function<void()>& idle = {}) {
    // The task runner wants a stop flag; this one stays false, so a removal is not cut short.
    // Results of the removals are ignored, so names that do not exist do no harm.
    const std::atomic<bool> never{false};
    runSongTasks(
        static_cast<int>(files.size()), jobs,
        [&](int index) { std::remove(files[static_cast<size_t>(index)].c_str()); }, idle, never);
}

std::string withoutErrorPrefix(std::string text) {
    // The prefix is six characters, two spaces included. It belongs to the log and is dropped from
    // text shown in a message box.
    if (text.rfind("ERR:  ", 0) == 0) text.erase(0, 6);
    return text;
}

}  // namespace

// Negative times count as zero. 3725 seconds give 01:02:05, and from 100 hours on the first field
// simply grows wider.
std::string formatElapsed(int64_t seconds) {
    if (seconds < 0) seconds = 0;
    return formatText("%02d:%02d:%02d", static_cast<int>(seconds / 3600),
                      static_cast<int>(seconds % 3600 / 60), static_cast<int>(seconds % 60));
}

BuildDriver::BuildDriver(base::Host& host, AudioListAccess& list, BuildEngines& engines)
    : m_host(host),
      m_list(list),
      m_engines(engines),
      m_diskSpace(diskSpace),
      m_clock(steadyMilliseconds) {}

// The total is the numeric value of the mode plus 3, so reordering the BuildMode enumerators would
// change what is shown.
std::string BuildDriver::stepCaption(int step) const {
    return formatText("Step %d of %d", step, static_cast<int>(m_request.mode) + 3);
}

// Needs an open workspace: authoring writes into its staging folder, not into the destination.
StructureOptions BuildDriver::structureOptions() const {
    StructureOptions options;
    options.destinationFolder = m_workspace->stagingFolder();
    options.tvMode = m_request.tvMode;
    return options;
}

int BuildDriver::jobs() const { return m_request.jobs > 0 ? m_request.jobs : defaultJobCount(); }

int BuildDriver::percentOfDisc(double seconds) const {
    return truncatedPercent(seconds, m_grandTotal);
}

// Each stage returns Completed to mean "go on", and anything else ends the build. The flags tested
// first also cover a second start that comes from an event handled while a build is under way.
BuildOutcome BuildDriver::start(const BuildRequest& request) {
    if (m_running || m_converting || m_burning) return BuildOutcome::Refused;  // one at a time
    m_request = request;
    // Otherwise the list of an earlier build could reach this build's commit, which takes it as
    // the files to replace.
    m_oldDiscFiles.clear();
    if (request.mode == BuildMode::FolderToFolder) {
        m_host.showMessage("Can not copy dvd movie from hd to hd.");
        return BuildOutcome::Refused;
    }
    if ((request.mode == BuildMode::FolderToRecorder ||
         request.mode == BuildMode::ListToRecorder) &&
        !request.recorderAvailable) {
        m_host.showMessage("No DVD writer available!");
        return BuildOutcome::Refused;
    }
    // Taken before the checks, so the total time includes the time spent on answering questions.
    m_startTick = m_clock();
    if (request.mode == BuildMode::FolderToRecorder) {
        m_burning = true;
        const int burned = burnSourceFolder(request.burn, m_host);
        m_burning = false;
        if (burned != 0) return BuildOutcome::Failed;
        complete();
        return BuildOutcome::Completed;
    }
    // Set before the checks because these ask questions, during which another start must be
    // refused.
    m_running = true;
    // What the build made and left empty goes with it: the output folder of a failed build,
    // the temporary folder once its work folder has gone.
    base::MadeFolders madeFolders;
    BuildOutcome outcome = checkAndPrepare(request, madeFolders);
    if (outcome != BuildOutcome::Completed) {
        m_running = false;
        return outcome;
    }
    // From here on convertSongs and buildStructure clear m_running themselves on every return,
    // unlike checkAndPrepare.
    outcome = convertSongs(request);
    if (outcome != BuildOutcome::Completed) return outcome;
    return buildStructure(request);
}

BuildOutcome BuildDriver::checkAndPrepare(const BuildRequest& request,
                                          base::MadeFolders& madeFolders) {
    // A snapshot from before empty albums are removed, so the count below skips those.
    const BuildDisc listed = m_list.disc();
    if (listed.songCount() == 0) {
        m_host.showMessage("No audio files in the audio list.");
        return BuildOutcome::Refused;
    }
    std::vector<int> songsPerAlbum;
    for (const BuildAlbum& album : listed.albums)
        if (!album.songs.empty()) songsPerAlbum.push_back(static_cast<int>(album.songs.size()));
    if (std::optional<std::string> problem = project::discLimitProblem(songsPerAlbum)) {
        m_host.showMessage(*problem, "Error", MessageIcon::Error);
        return BuildOutcome::Refused;
    }
    // A disc meant for the recorder is built in the temporary folder and burnt from there.
    const std::string destination =
        request.mode == BuildMode::ListToFolder ? request.outputFolder : request.temporaryFolder;
    for (const std::string* folder : {&destination, &request.temporaryFolder}) {
        if (folder->empty() || madeFolders.create(*folder)) continue;
        // The second attempt is made for its error code; if that stays clear, the path is reported
        // as not being a folder.
        std::error_code ec;
        std::filesystem::create_directories(*folder, ec);
        m_host.showMessage(formatText("Could not create the folder %s: %s", folder->c_str(),
                                      ec ? ec.message().c_str() : "not a folder"),
                           "Error", MessageIcon::Error);
        return BuildOutcome::Refused;
    }
    if (destination.empty()) {
        m_host.showMessage("Please select a destinate folder and press \"Start\".");
        return BuildOutcome::Refused;
    }
    if (request.temporaryFolder.empty()) {
        m_host.showMessage("Please select a temporary folder and press \"Start\".");
        return BuildOutcome::Refused;
    }
    // Before any question: a folder another build writes, or one we cannot write, ends here.
    std::string error;
    m_workspace = BuildWorkspace::open(destination, request.temporaryFolder, error);
    if (!m_workspace) {
        m_host.showMessage(error, "Error", MessageIcon::Error);
        return BuildOutcome::Refused;
    }
    // The list must know the sample format before the checks below ask it for size estimates.
    m_lpcm = discLpcmShape(request);
    m_list.countLpcmAs(m_lpcm);
    // The checks run in this order and stop at the first refusal. The workspace is then given up
    // here, as the caller only clears m_running.
    if (!checkOldDiscFiles(request, destination) ||
        !checkFreeSpace(destination, request.temporaryFolder) || !checkDiscCapacity() ||
        !checkPagesReadable(request)) {
        m_workspace.reset();
        return BuildOutcome::Refused;
    }

    // Done after the last check, so a refused build leaves the user's list as it was. The disc is
    // read again afterwards, and its total duration becomes the base of the percentages.
    m_list.removeEmptyAlbums();
    m_disc = m_list.disc();
    m_grandTotal = m_disc.totalDuration();
    return BuildOutcome::Completed;
}

// Nothing is deleted here. An Ok only stores the list, which buildStructure hands to the commit.
bool BuildDriver::checkOldDiscFiles(const BuildRequest& request, const std::string& destination) {
    std::vector<std::string> old = findOldDiscFiles(destination);
    if (old.empty()) return true;
    const char* which = request.mode == BuildMode::ListToFolder ? "output" : "temporary";
    Answer answer =
        m_host.ask(formatText("Found VOB or IFO files in %s folder %s,delete all of them?", which,
                              destination.c_str()),
                   "Warning", QuestionButtons::OkCancel, MessageIcon::Warning);
    if (answer != Answer::Ok) return false;
    // They go when the new disc moves in, so a build that fails keeps them.
    m_oldDiscFiles = std::move(old);
    return true;
}

// Folders on one device need the estimate twice: 4000 MiB for the disc asks for 8000 free. On
// separate devices each needs it once, and both may raise their own question. A shortage does not
// end the build by itself; the user may continue.
bool BuildDriver::checkFreeSpace(const std::string& destination, const std::string& temporary) {
    const int64_t needed = m_list.estimatedSizeMiB();
    std::optional<DiskSpace> temporarySpace = m_diskSpace(temporary);
    std::optional<DiskSpace> destinationSpace = m_diskSpace(destination);
    auto askToContinue = [&](const std::string& text) {
        return m_host.ask(text + ",\nDo you want to continue?", {}, QuestionButtons::YesNo,
                          MessageIcon::Question) == Answer::Yes;
    };
    auto tooSmall = [](const char* which, int64_t amount) {
        return formatText("The %s folder does not have enough free space %dMb", which,
                          static_cast<int>(amount));
    };
    // A folder whose room cannot be learnt is not checked; the build reports real failures.
    if (temporarySpace && destinationSpace && temporarySpace->device == destinationSpace->device) {
        // Both hold the build on one device, so the message names both.
        if (temporarySpace->freeMiB < 2 * needed)
            return askToContinue(formatText(
                "The output and temporary folders share one device, which does not have enough "
                "free space %dMb",
                static_cast<int>(2 * needed)));
        return true;
    }
    if (temporarySpace && temporarySpace->freeMiB < needed &&
        !askToContinue(tooSmall("temporary", needed)))
        return false;
    if (destinationSpace && destinationSpace->freeMiB < needed &&
        !askToContinue(tooSmall("output", needed)))
        return false;
    return true;
}

// Returns the default shape unless the request is for LPCM at source quality. Otherwise it starts
// from the ceiling of 96000 Hz and 24 bits and narrows it song by song.
LpcmShape BuildDriver::discLpcmShape(const BuildRequest& request) {
    if (request.audioFormat != AudioFormat::Lpcm || request.lpcmQuality != LpcmQuality::Source)
        return {};
    // Every album is a title of the one titleset, whose audio stream has one set of
    // attributes: the disc takes the most that all its songs allow.
    LpcmShape shape{96000, 24};
    bool anySong = false;
    for (const BuildAlbum& album : m_list.disc().albums)
        for (const BuildSong& song : album.songs) {
            shape = base::commonLpcmShape(shape, m_engines.lpcmShapeAllowedBy(song.path));
            anySong = true;
        }
    // Without songs nothing has narrowed the ceiling, so it must not be returned as if a song
    // allowed it.
    return anySong ? shape : LpcmShape{};
}

// A disc that fits exactly passes without a question.
bool BuildDriver::checkDiscCapacity() {
    const long long bytes = m_list.estimatedSectors() * base::kSectorBytes;
    if (bytes <= kSingleLayerDiscBytes) return true;
    return m_host.ask(formatText("The disc needs about %lld bytes, more than a single-layer DVD "
                                 "holds (%lld bytes),\nDo you want to continue?",
                                 bytes, kSingleLayerDiscBytes),
                      {}, QuestionButtons::YesNo, MessageIcon::Question) == Answer::Yes;
}

// Each problem gets its own question, and the first answer other than Yes ends the build.
bool BuildDriver::checkPagesReadable(const BuildRequest& request) {
    for (const std::string& problem : m_engines.pageProblems(request.tvMode))
        if (m_host.ask(problem + "; build anyway?", {}, QuestionButtons::YesNo,
                       MessageIcon::Warning) != Answer::Yes)
            return false;
    return true;
}

// Makes all song VOBs. Worker threads report seconds into m_converted, while the calling thread
// alone updates the window from their callbacks. Errors are collected per song and reported after
// all tasks have ended.
BuildOutcome BuildDriver::convertSongs(const BuildRequest& request) {
    const TempNames names(m_workspace->workFolder());
    const char* format = base::audioFormatName(request.audioFormat);
    // Starts at 0 because 0% is shown right below; the other two start at -1 so that their first
    // 0% counts as a change.
    m_lastConversionPercent = 0;
    m_lastMultiplexPercent = -1;
    m_lastAuthoringPercent = -1;
    m_conversionCalls = m_multiplexCalls = m_authoringCalls = 0;
    m_fixingCaptionShown = false;
    m_converted.reset();
    m_stopConverting = false;
    m_callingThread = std::this_thread::get_id();

    // A Cancel (a Ctrl-C) given before this moment, while the checks ran, is not forgotten here:
    // it stops the build before its first song.
    m_host.setProgressCaption(stepCaption(1));
    m_host.setProgressStatus(formatText("Converting audio files to %s files...0%%", format));
    m_host.setProgressValue(0);
    m_host.showProgress(true);
    m_host.enableMainWindow(false);
    // Must be set before the poll below, since pollCancel and cancelPressed do nothing while it is
    // false.
    m_running = true;
    m_host.enableProgressCancel(true);
    pollCancel();

    m_plan = planDiscStructure(m_disc, names, structureOptions());
    m_songVobs = std::make_unique<SongVobs>(m_plan, m_engines, request.audioFormat, m_lpcm);
    // One slot per song, sized before the threads start, so each task writes its own element
    // without a lock.
    std::vector<std::optional<std::string>> errors(m_plan.songs.size());

    m_engines.startBuild();
    // While this is set, a Cancel also aborts the engines' running conversions.
    m_converting = true;
    // Each song's page and still are made first, then its audio is converted straight into its
    // VOB, so the percentages count seconds converted, as a conversion alone would.
    auto convertOne = [&](int index) {
        const SongPlan& song = m_plan.songs[static_cast<size_t>(index)];
        std::optional<std::string>& error = errors[static_cast<size_t>(index)];
        StepProgress::Song progress(m_converted, song.duration);
        try {
            // Progress is scaled to the song's duration: position 30 of 120 in a song of 240
            // seconds counts as 60 seconds. A total of zero is skipped to avoid the division.
            error = m_songVobs->make(index, [&](int64_t position, int64_t total) {
                if (total > 0)
                    progress.reach(static_cast<double>(position) / static_cast<double>(total) *
                                   song.duration);
                // The callback may run on a worker thread, and the host's window calls are kept to
                // the thread that started the build.
                if (std::this_thread::get_id() == m_callingThread) conversionProgress();
            });
        } catch (const base::FatalError& e) {
            error = withoutErrorPrefix(e.what());
        } catch (const std::exception& e) {
            error = e.what();
        }
        if (error) {
            // The build fails with the first error; the other songs would only be deleted.
            m_stopConverting = true;
            // Ends the songs still being converted on other threads. The flag is set first, so a
            // song that stops because of this does not count itself as finished.
            m_engines.abortConversion();
            return;
        }
        // A song stopped by Cancel is not converted; its share must not show as done.
        if (!m_stopConverting) progress.finish();
    };
    // Shows progress made by the other threads and notices a Cancel even when the calling thread
    // converts no song.
    auto betweenSongs = [this] {
        conversionProgress();
        m_host.dispatchPendingEvents();
        pollCancel();
    };
    runSongTasks(static_cast<int>(m_plan.songs.size()), jobs(), convertOne, betweenSongs,
                 m_stopConverting);
    m_converting = false;

    // Takes the first error in the order of the plan, which need not be the first that happened.
    for (const std::optional<std::string>& error : errors)
        if (error) {
            m_running = false;
            fail(*error);
            return BuildOutcome::Failed;
        }
    m_host.enableProgressCancel(false);
    // One given as the last song finished counts too, before the old disc is replaced.
    pollCancel();
    // Errors have returned above, so a cleared flag here means Cancel. The files go before the
    // workspace is released, because their names lie in its work folder.
    if (!m_running) {
        // The songs converted so far are of no use to anyone; they would only fill the folder.
        removeFiles(allIntermediateFiles(m_disc, names), jobs());
        m_workspace.reset();
        m_host.enableMainWindow(true);
        m_host.showProgress(false);
        return BuildOutcome::Cancelled;
    }
    // From here on a Cancel is ignored, as cancelPressed returns at once while this is false.
    m_running = false;
    return BuildOutcome::Completed;
}

// Authors into the staging folder, commits, burns if asked, then cleans up. It relies on the plan
// and the song VOBs that convertSongs left in the members.
BuildOutcome BuildDriver::buildStructure(const BuildRequest& request) {
    const TempNames names(m_workspace->workFolder());
    StructureProgress progress;
    progress.stepStarted = [this](int step) {
        m_host.setProgressCaption(stepCaption(step));
        m_host.dispatchPendingEvents();
    };
    progress.multiplexed = [this](double seconds) { multiplexProgress(seconds); };
    progress.authoring = [this](int phase, int percent) { authoringProgress(phase, percent); };
    try {
        authorDisc(m_plan, m_songVobs->rects(), structureOptions(), m_engines, progress);
    } catch (const base::FatalError& e) {
        fail(withoutErrorPrefix(e.what()));
        return BuildOutcome::Failed;
    } catch (const std::exception& e) {
        fail(e.what());
        return BuildOutcome::Failed;
    }
    // Reached only after authoring succeeded; an empty result means that the disc is in place.
    if (std::optional<std::string> problem = m_workspace->commit(m_oldDiscFiles)) {
        fail(*problem);
        return BuildOutcome::Failed;
    }
    m_running = false;
    // The destination stays locked while step 5 burns what was just moved into it; the burn
    // job asks its own cancel question, and no second build starts meanwhile.
    m_burning = true;
    // The result is kept instead of returned at once, because the cleanup and the window must be
    // dealt with after a failed burn too. Other modes do not reach the burn call.
    const bool burnFailed = request.mode == BuildMode::ListToRecorder &&
                            burnBuiltDisc(request.burn, request.temporaryFolder, m_host) != 0;
    m_burning = false;
    // Events are dispatched between removals so that the window does not freeze. This must come
    // before the workspace is released, as the files lie in its work folder.
    removeFiles(cleanupFiles(m_disc, names), jobs(), [this] { m_host.dispatchPendingEvents(); });
    m_workspace.reset();
    if (request.mode == BuildMode::ListToRecorder && request.deleteTemporaryFiles)
        removeTemporaryDisc(request.temporaryFolder);
    m_host.enableMainWindow(true);
    m_host.showProgress(false);
    if (burnFailed) return BuildOutcome::Failed;
    complete();
    return BuildOutcome::Completed;
}

// The clock counts milliseconds and the division drops the rest: 61999 ms show as 00:01:01.
void BuildDriver::complete() {
    m_host.playCompletionSound();
    const int64_t elapsed = (m_clock() - m_startTick) / 1000;
    m_host.showMessage(
        formatText("Mission accomplished! Total Time:%s", formatElapsed(elapsed).c_str()), {},
        MessageIcon::Information);
}

// Common end of a build that failed during conversion, authoring or commit. Intermediate files are
// removed while the workspace still exists, and the window is usable again before the message
// appears.
void BuildDriver::fail(const std::string& text) {
    m_running = false;
    m_converting = false;
    if (m_workspace) {
        removeFiles(allIntermediateFiles(m_disc, TempNames(m_workspace->workFolder())), jobs());
        m_workspace.reset();
    }
    m_host.enableProgressCancel(false);
    m_host.enableMainWindow(true);
    m_host.showProgress(false);
    m_host.showMessage(text, "Error", MessageIcon::Error);
}

// Does nothing when no build is running. A Yes only sets flags and, during conversion, aborts the
// engines; convertSongs notices them and does the cleanup.
void BuildDriver::cancelPressed() {
    if (!m_running) return;
    if (m_host.ask(base::kCancelQuestion, {}, QuestionButtons::YesNo, MessageIcon::Question) !=
        Answer::Yes) {
        // Without this the next pollCancel would see the same press and ask again.
        m_host.resetProgressCancelled();
        return;
    }
    m_running = false;
    m_stopConverting = true;
    if (m_converting) m_engines.abortConversion();
}

void BuildDriver::pollCancel() {
    if (m_running && m_host.progressCancelled()) cancelPressed();
}

// Handles events on the first call and every tenth after it, since callbacks come far more often
// than the percentage changes. A percentage that is not higher than the last is dropped, so the
// bar does not move back.
void BuildDriver::conversionProgress() {
    if (m_conversionCalls++ % 10 == 0) {
        m_host.dispatchPendingEvents();
        pollCancel();
    }
    const int percent = percentOfDisc(m_converted.seconds());
    if (percent <= m_lastConversionPercent) return;
    m_lastConversionPercent = percent;
    m_host.setProgressValue(percent);
    m_host.setProgressStatus(formatText("Converting audio files to %s files...%d%%",
                                        base::audioFormatName(m_request.audioFormat), percent));
    m_host.dispatchPendingEvents();
    pollCancel();
}

// Events are handled on every hundredth call and at each change of the percentage. Cancel is not
// polled, as it has no effect once the songs are converted.
void BuildDriver::multiplexProgress(double discSeconds) {
    if (++m_multiplexCalls % 100 == 0) m_host.dispatchPendingEvents();
    const int percent = percentOfDisc(discSeconds);
    if (percent == m_lastMultiplexPercent) return;
    m_lastMultiplexPercent = percent;
    m_host.setProgressValue(percent);
    m_host.setProgressStatus(formatText("Converting %s files to vob files...%d%%",
                                        base::audioFormatName(m_request.audioFormat), percent));
    m_host.dispatchPendingEvents();
}

void BuildDriver::authoringProgress(int phase, int percent) {
    if (++m_authoringCalls % 100 == 0) m_host.dispatchPendingEvents();
    // Repeated percentages are skipped except in phase 2, where each call updates the text.
    if (percent == m_lastAuthoringPercent && phase != 2) return;
    m_lastAuthoringPercent = percent;
    if (phase == 0) {
        m_host.setProgressStatus(formatText("Generating DVD movie...%d%%", percent));
    } else {
        // The caption moves to step 4 once, at the start of phase 1; the flag keeps a later return
        // to 0 from setting it again.
        if (phase == 1 && percent == 0 && !m_fixingCaptionShown) {
            m_fixingCaptionShown = true;
            m_host.setProgressCaption(stepCaption(4));
        }
        m_host.setProgressStatus(formatText("Fixing DVD movie...%d%%", percent));
    }
    // The bar is held within 0 to 100, while the text above shows the percentage as it came.
    m_host.setProgressValue(percent < 0 ? 0 : percent > 100 ? 100 : percent);
    m_host.dispatchPendingEvents();
}

}  // namespace tavrel::pipeline
