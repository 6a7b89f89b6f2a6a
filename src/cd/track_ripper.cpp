// SPDX-License-Identifier: GPL-3.0-or-later
#include "cd/track_ripper.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "base/folders.h"
#include "base/text.h"
#include "cd/outside_text.h"
#include "cd/track_wav_file.h"

namespace tavrel::cd {

namespace {

using base::MessageIcon;

// Copies chosen tracks of a disc one after another into WAV files and shows the progress through
// the host. run() filters the list and sums the lengths, ripTrack() streams the sectors of one
// track into a TrackWavFile, and finishUnique() gives the whole file a free name. The result of a
// track steers the loop: Failed is counted and the next track follows, while StopAll and Cancelled
// end it. The progress fields add up during run() and are not reset, so a Ripper serves a single
// run.
class Ripper {
public:
    Ripper(CdDisc& cd, const DiscRecord& disc, const std::string& folder, base::Host& host,
           const TrackRipped& ripped)
        : m_cd(cd),
          m_disc(disc),
          m_folder(base::withTrailingSlash(folder)),
          m_host(host),
          m_ripped(ripped) {}

    RipOutcome run(const std::vector<int>& tracks);

private:
    // Failed costs this track alone. StopAll means the folder or the disk refused the file, so the
    // later tracks are counted as failed without a try.
    enum class TrackResult { Ripped, Failed, Cancelled, StopAll };

    TrackResult ripTrack(int track, RippedTrack& ripped);
    bool finishUnique(TrackWavFile& file, int track, std::string& path);
    void showPercent(long long sectorsDone);
    void showError(const std::string& text) {
        m_host.showMessage(text, "Error", MessageIcon::Error);
    }

    CdDisc& m_cd;
    const DiscRecord& m_disc;
    std::string m_folder;
    base::Host& m_host;
    const TrackRipped& m_ripped;
    long long m_total = 0;  // summed lengths of the chosen audio tracks
    long long m_done = 0;   // the part of it ripped before the current track
    // -1 equals no percentage, so the first call reports even 0.
    int m_percent = -1;
};

void Ripper::showPercent(long long sectorsDone) {
    // With 600 sectors in all, 300 from earlier tracks and 150 read now, this is 450 * 100 / 600 =
    // 75. A total of 0 counts as done, which avoids a division by zero.
    long long percent = m_total > 0 ? (m_done + sectorsDone) * 100 / m_total : 100;
    if (percent > 100) percent = 100;  // a range reads one sector more than its length
    if (percent == m_percent) return;
    m_percent = static_cast<int>(percent);
    m_host.setProgressStatus(base::formatText("%s%d%%", kRippingText, m_percent));
    m_host.setProgressValue(m_percent);
}

// Relies on finish() leaving the file open when a name is taken (EEXIST), so the same file can try
// the next one; another error ends the tries. path holds the last name tried, also on failure.
bool Ripper::finishUnique(TrackWavFile& file, int track, std::string& path) {
    const std::string stem =
        trackFileStem(m_disc.entries[static_cast<size_t>(track)].title, track + 1);
    std::string reason;
    for (int copy = 1; copy <= kMaxTracks + 1; ++copy) {
        path = m_folder + stem + (copy == 1 ? "" : base::formatText(" (%d)", copy)) + ".wav";
        if (file.finish(path, &reason)) return true;
        if (file.errorNumber() != EEXIST) break;
    }
    showError(base::formatText("Error creating file %s", path.c_str()) + "\n" + reason);
    return false;
}

// ripped is filled only when the result is Ripped. On the other returns the destructor of file
// discards the unfinished track.
Ripper::TrackResult Ripper::ripTrack(int track, RippedTrack& ripped) {
    const TrackEntry& entry = m_disc.entries[static_cast<size_t>(track)];
    TrackWavFile file;
    std::string reason;
    if (!file.create(m_folder, &reason)) {
        showError(base::formatText("Error creating file %s", m_folder.c_str()) + "\n" + reason);
        return TrackResult::StopAll;
    }
    if (!m_cd.startReading(entry.start, m_disc.lastSector(track), &reason)) {
        showError(base::formatText("Could not read track %02d: ", track + 1) + reason);
        return TrackResult::Failed;
    }
    // A null sector means the end of the range or a read error; readFailed() below tells them
    // apart.
    while (const uint8_t* sector = m_cd.readSector()) {
        if (!file.write(sector, kSectorBytes, &reason)) {
            // A full disk fails every track after this one too.
            showError("Could not write " + reason);
            return TrackResult::StopAll;
        }
        showPercent(m_cd.sectorsRead());
        if (base::cancelConfirmed(m_host)) return TrackResult::Cancelled;
    }
    if (m_cd.readFailed()) {
        showError(
            base::formatText("Could not read track %02d of %s at sector %d; the track is not "
                             "added.",
                             track + 1, m_cd.source().c_str(), entry.start + m_cd.sectorsRead()));
        return TrackResult::Failed;
    }
    std::string path;
    // With EEXIST only this title has run out of names, and the next track may still succeed.
    if (!finishUnique(file, track, path))
        return file.errorNumber() == EEXIST ? TrackResult::Failed : TrackResult::StopAll;
    // Whole seconds, the rest dropped: 15,074 sectors / 75 give 200.
    ripped = {track, entry.title, path, m_disc.trackLength(track) / kSectorsPerSecond};
    if (m_ripped) m_ripped(ripped);
    return TrackResult::Ripped;
}

RipOutcome Ripper::run(const std::vector<int>& tracks) {
    RipOutcome outcome;
    // seen also holds the data tracks, so one listed twice is reported and counted once.
    std::vector<int> audio, seen;
    for (int track : tracks) {
        if (track < 0 || track >= m_disc.trackCount()) continue;
        if (std::find(seen.begin(), seen.end(), track) != seen.end()) continue;
        seen.push_back(track);
        if (m_disc.entries[static_cast<size_t>(track)].isData()) {
            // Its sectors are no sound; as a WAV they would only be loud noise.
            m_host.showMessage(
                base::formatText("Track %02d is a data track; it is not ripped.", track + 1), {},
                MessageIcon::Information);
            ++outcome.failed;
            continue;
        }
        audio.push_back(track);
        m_total += m_disc.trackLength(track);
    }
    if (audio.empty()) return outcome;
    if (!base::createFolders(m_folder)) {
        showError(base::formatText("Error creating file %s", m_folder.c_str()) + "\n" +
                  base::systemErrorText(m_folder, errno));
        outcome.failed += static_cast<int>(audio.size());
        return outcome;
    }

    m_host.resetProgressCancelled();
    m_host.setProgressStatus(kRippingText);
    m_host.setProgressValue(0);
    m_host.enableProgressCancel(true);
    m_host.enableMainWindow(false);
    m_host.showProgress(true);
    m_host.dispatchPendingEvents();
    for (size_t i = 0; i < audio.size(); ++i) {
        RippedTrack ripped;
        const TrackResult result = ripTrack(audio[i], ripped);
        // A failed track's length counts too, so the bar goes on from where that track would have
        // ended.
        m_done += m_disc.trackLength(audio[i]);
        if (result == TrackResult::Ripped) outcome.ripped.push_back(ripped);
        if (result == TrackResult::Failed) ++outcome.failed;
        // Counts the current track and those after it: a stop at i = 2 of 5 adds 3.
        if (result == TrackResult::StopAll) outcome.failed += static_cast<int>(audio.size() - i);
        if (result == TrackResult::Cancelled) outcome.cancelled = true;
        if (result == TrackResult::StopAll || result == TrackResult::Cancelled) break;
    }
    m_host.enableProgressCancel(false);
    m_host.showProgress(false);
    m_host.enableMainWindow(true);
    m_host.dispatchPendingEvents();
    return outcome;
}

}  // namespace

RipOutcome RipSelectedTracks(CdDisc& cd, const DiscRecord& disc, const std::vector<int>& tracks,
                             const std::string& folder, base::Host& host,
                             const TrackRipped& ripped) {
    return Ripper(cd, disc, folder, host, ripped).run(tracks);
}

// A file that cannot be deleted is passed over without a message. The list is emptied in any case,
// while the cancelled and failed values stay.
void removeRippedTracks(RipOutcome& outcome) {
    for (const RippedTrack& track : outcome.ripped) ::unlink(track.path.c_str());
    outcome.ripped.clear();
}

}  // namespace tavrel::cd
