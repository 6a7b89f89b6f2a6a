// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/cd_source.h"

#include <stdlib.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "base/folders.h"
#include "base/ini_file.h"
#include "base/text.h"
#include "cd/track_ripper.h"
#include "cli/terminal_text.h"
#include "project/build_settings.h"

namespace tavrel::cli {

// Opens a disc, loads its names, formats its track list and rips its audio into a project's album
// list. openDisc() builds the OpenedDisc that the rest reads: the drive handle, the record with
// tracks and names, and the loader's result with its releases and notes. addCdAlbum() chains
// openDisc(), audioTracks() and the ripper, writing into a folder its caller supplies, and
// RipFolder offers one that is deleted with its object. The --release number counts from 1 here
// and becomes a 0-based index inside openDisc(), with 0 kept for "not given".
Option releaseOption(int& release) {
    return {"release", 0, "a number", [&release](const std::string& value) -> Problem {
                const std::optional<int> number = wholeNumber(value, 1, 99);
                if (!number) return "--release takes a number from 1 to 99";
                release = *number;
                return std::nullopt;
            }};
}

std::unique_ptr<OpenedDisc> openDisc(const std::string& source, base::Host& host, int release) {
    std::string device = source;
    if (device.empty()) {
        const auto drives = cd::listDrives();
        if (drives.empty()) {
            host.showMessage("No CD drive found; name a device or a CUE/BIN image (.cue)", "Error",
                             base::MessageIcon::Error);
            return nullptr;
        }
        device = drives.front().device;
    }
    auto disc = std::make_unique<OpenedDisc>();
    std::string error;
    disc->cd = cd::CdDisc::open(device, &error);
    if (!disc->cd) {
        host.showMessage(error, "Error", base::MessageIcon::Error);
        return nullptr;
    }
    // Ctrl-C ends the wait for the server.
    host.enableProgressCancel(true);
    // Kept in a variable because chooseRelease() below needs the same sources again.
    const cd::TitleSources sources = cd::loadTitleSources(base::IniFile(project::optionIniPath()));
    // The callback handles pending events first, so that a Ctrl-C that has just arrived shows in
    // progressCancelled() on the same call.
    disc->loaded = cd::LoadDisc(*disc->cd, disc->record, sources, [&host] {
        host.dispatchPendingEvents();
        return host.progressCancelled();
    });
    host.enableProgressCancel(false);
    // Whatever comes next (the list, a rip, a build) would otherwise start after the Ctrl-C.
    if (host.progressCancelled()) {
        host.showMessage("Cancelled.", {}, base::MessageIcon::None);
        return nullptr;
    }
    // Tested after the cancellation, so a look-up cut short by Ctrl-C is reported as cancelled and
    // not as a load error.
    if (!disc->loaded.ok) {
        host.showMessage(disc->loaded.error, "Error", base::MessageIcon::Error);
        return nullptr;
    }
    if (release > 0) {
        const size_t count = disc->loaded.releases.size();
        // --release 2 becomes index 1. A number beyond the list makes chooseRelease() fail, and
        // the whole disc is dropped with the message below.
        disc->release = static_cast<size_t>(release) - 1;
        if (!cd::chooseRelease(disc->record, disc->loaded, disc->release, sources,
                               &disc->loaded.fileNote)) {
            host.showMessage(base::formatText("MusicBrainz named %zu release%s for the disc; there "
                                              "is no release %d",
                                              count, count == 1 ? "" : "s", release),
                             "Error", base::MessageIcon::Error);
            return nullptr;
        }
    }
    // Waits until the release is settled, because chooseRelease() is also given this note to fill.
    if (!disc->loaded.fileNote.empty()) host.showMessage(disc->loaded.fileNote, "Note", {});
    return disc;
}

// Needs a record with at least one track, as the total time reads entries[0]. That total runs from
// the first track's start to the lead-out: starts of 150 and 20150 give a length of 20000, leaving
// out what lies before track 1.
std::string trackListText(const OpenedDisc& disc) {
    const cd::DiscRecord& r = disc.record;
    std::string text =
        base::formatText("%s: disc id %s, %d track%s, %s\n", disc.cd->source().c_str(),
                         r.discIdText().c_str(), r.trackCount(), r.trackCount() == 1 ? "" : "s",
                         cd::playTimeText(r.leadOut().start - r.entries[0].start).c_str());
    text += std::string("Names from ") + cd::titleSourceName(disc.loaded.source) + "\n";
    text += "Artist: " + r.artist + "\nTitle:  " + r.title + "\n";
    if (!r.year.empty()) text += "Year:   " + r.year + "\n";
    // k is the position in the record, while the number printed is the track's own, so the two
    // need not differ by exactly one.
    for (int k = 0; k < r.trackCount(); ++k) {
        const cd::TrackEntry& track = r.entries[static_cast<size_t>(k)];
        text += base::formatText("  %02d  %9s  %s%s\n", track.number,
                                 cd::playTimeText(r.trackLength(k)).c_str(), track.title.c_str(),
                                 track.isData() ? "  (data, not ripped)" : "");
    }
    const auto& releases = disc.loaded.releases;
    // A single release offers no choice and is not listed. The printed number is i + 1, the value
    // --release takes, and the star marks the release in use: index 1 shows as "2*".
    if (releases.size() > 1) {
        text += "MusicBrainz releases of the disc (choose one with --release N):\n";
        for (size_t i = 0; i < releases.size(); ++i)
            text += base::formatText("  %2zu%s %s\n", i + 1, i == disc.release ? "*" : " ",
                                     cd::releaseLabel(releases[i]).c_str());
    }
    // Names can come from servers or the disc itself, so the finished text is cleaned once, which
    // covers every line added above.
    return terminalSafe(text);
}

// Gives positions for entries, not track numbers: a data track followed by two audio tracks yields
// 1 and 2.
std::vector<int> audioTracks(const cd::DiscRecord& disc) {
    std::vector<int> tracks;
    for (int k = 0; k < disc.trackCount(); ++k)
        if (!disc.entries[static_cast<size_t>(k)].isData()) tracks.push_back(k);
    return tracks;
}

std::unique_ptr<RipFolder> RipFolder::create(const std::string& temporaryFolder,
                                             base::Host& host) {
    // The constructor is private, which rules out std::make_unique.
    std::unique_ptr<RipFolder> folder(new RipFolder);
    folder->m_madeFolders.create(temporaryFolder);
    std::string name = base::withTrailingSlash(temporaryFolder) + "tavrel-cd-XXXXXX";
    // mkdtemp() replaces the six X's in place, so it needs the string's writable buffer, and name
    // holds the real path afterwards.
    if (!::mkdtemp(name.data())) {
        host.showMessage("Could not make a folder for the CD's tracks in " + temporaryFolder +
                             ": " + std::strerror(errno),
                         "Error", base::MessageIcon::Error);
        return nullptr;
    }
    // Set only on success. After a failure the path is still empty when the destructor runs, so
    // there is nothing for it to remove.
    folder->m_path = name + "/";
    return folder;
}

RipFolder::~RipFolder() {
    // The folder is private, so all it holds is what the rip wrote.
    std::error_code ec;
    // The error_code form reports a failed removal without throwing, as a destructor must. Members
    // are destroyed after this body, so the private folder is dealt with before m_madeFolders
    // goes.
    std::filesystem::remove_all(m_path, ec);
}

bool addCdAlbum(project::AudioList& list, const std::string& source, const std::string& folder,
                base::Host& host) {
    // No release number is passed, so the album is named after the first release when there are
    // several.
    std::unique_ptr<OpenedDisc> disc = openDisc(source, host);
    if (!disc) return false;
    const std::vector<int> tracks = audioTracks(disc->record);
    if (tracks.empty()) {
        host.showMessage("The disc has no audio tracks to rip", "Error", base::MessageIcon::Error);
        return false;
    }
    const cd::RipOutcome outcome =
        cd::RipSelectedTracks(*disc->cd, disc->record, tracks, folder, host);
    // A cancelled rip adds nothing, even if some tracks were finished; their files stay in folder
    // until its owner removes it.
    if (outcome.cancelled || outcome.ripped.empty()) return false;
    // Comes after every failure exit, so a failed rip leaves no empty album behind. An empty list
    // takes the tracks as its first album without this call.
    if (!list.empty()) list.AddAlbum();
    // The list is given paths into folder, so the folder must stay until the list's files have
    // been used.
    for (const cd::RippedTrack& track : outcome.ripped)
        list.AddCdTrack(disc->record.artist, track.title, track.path, track.seconds);
    return true;
}

}  // namespace tavrel::cli
