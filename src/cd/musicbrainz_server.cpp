// SPDX-License-Identifier: GPL-3.0-or-later
#include "cd/musicbrainz_server.h"

#include <discid/discid.h>

#include <algorithm>
#include <memory>
#include <mutex>
#include <thread>

#include "cd/outside_text.h"

#ifndef TAVREL_VERSION
#error "TAVREL_VERSION must be defined by the build"
#endif

namespace tavrel::cd {

namespace {

using Outcome = MusicBrainzAnswer::Outcome;
using Clock = std::chrono::steady_clock;

// A disc id answer with recordings of some hundred releases stays far below this.
constexpr size_t kMaxAnswerBytes = 8u * 1024 * 1024;
// Lead-out of the audio session to the start of a data session after it (2:32).
constexpr int kSessionGapSectors = 11400;

struct DiscIdDeleter {
    void operator()(DiscId* id) const { discid_free(id); }
};

// The process's requests, paced from the end of the last one: the server then sees them at least
// the interval apart however long each took to arrive.
std::mutex g_turnMutex;
Clock::time_point g_lastEnded;
bool g_asked = false;

// Waits until interval has passed since the last request ended; false when cancelled.
bool waitForTurn(std::chrono::milliseconds interval, const CancelCheck& cancelled) {
    for (;;) {
        {
            const std::lock_guard<std::mutex> lock(g_turnMutex);
            if (!g_asked || Clock::now() - g_lastEnded >= interval) {
                g_asked = true;
                g_lastEnded = Clock::time_point::max();  // ends when the request does
                return true;
            }
        }
        if (cancelled && cancelled()) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

void endTurn() {
    const std::lock_guard<std::mutex> lock(g_turnMutex);
    g_lastEnded = Clock::now();
}

// "http://" or "https://", a host of plain characters, maybe ":port"; nothing after.
bool isServerAddress(const std::string& server) {
    const size_t scheme = server.find("://");
    if (scheme == std::string::npos) return false;
    const std::string name = server.substr(0, scheme);
    if (name != "http" && name != "https") return false;
    const std::string rest = server.substr(scheme + 3);
    return !rest.empty() && rest.size() <= 253 &&
           rest.find_first_not_of(
               "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ"
               "0123456789.-:[]") == std::string::npos;
}

}  // namespace

std::string musicBrainzUserAgent() {
    return std::string("Tavrel/") + TAVREL_VERSION + " ( https://tavrel.example.org/ )";
}

std::string musicBrainzDiscId(const DiscRecord& disc) {
    const std::vector<int> tracks = musicBrainzTracks(disc);
    if (tracks.empty()) return {};
    const int last = tracks.back();
    int offsets[100] = {};
    // After the audio: the next track's start less the gap of a new session, else the lead-out.
    offsets[0] = last + 1 < disc.trackCount()
                     ? disc.entries[static_cast<size_t>(last) + 1].start - kSessionGapSectors
                     : disc.leadOut().start;
    offsets[0] += kPregapSectors;
    const int first = disc.entries[static_cast<size_t>(tracks.front())].number;
    const int lastNumber = disc.entries[static_cast<size_t>(last)].number;
    if (first < 1 || lastNumber > kMaxTracks || lastNumber < first) return {};
    for (int k : tracks) {
        const TrackEntry& entry = disc.entries[static_cast<size_t>(k)];
        offsets[entry.number] = entry.start + kPregapSectors;
    }
    std::unique_ptr<DiscId, DiscIdDeleter> id(discid_new());
    if (!id || !discid_put(id.get(), first, lastNumber, offsets)) return {};
    return discid_get_id(id.get());
}

MusicBrainzAnswer fetchReleases(const DiscRecord& disc, const MusicBrainzSettings& settings,
                                const HttpLimits& limits, const CancelCheck& cancelled) {
    MusicBrainzAnswer answer;
    const std::string server = cleanOutsideText(settings.server, 80);
    if (!isServerAddress(settings.server)) {
        answer.outcome = Outcome::NotAsked;
        answer.note = "The MusicBrainz server \"" + server +
                      "\" in option.ini is no address such as " + kMusicBrainzServer;
        return answer;
    }
    const std::string discId = musicBrainzDiscId(disc);
    if (discId.empty()) {
        answer.outcome = Outcome::NotAsked;
        answer.note = "MusicBrainz is not asked: the disc has no audio track";
        return answer;
    }
    auto failed = [&](const std::string& note) {
        answer.outcome = Outcome::Failed;
        answer.note = "The MusicBrainz server " + server + ": " + note;
        return answer;
    };
    if (!waitForTurn(settings.interval, cancelled)) return failed("cancelled");

    HttpRequest request;
    request.url = settings.server + "/ws/2/discid/" + discId +
                  "?inc=recordings+artist-credits&cdstubs=no&fmt=json";
    request.userAgent = musicBrainzUserAgent();
    HttpLimits bounded = limits;
    bounded.maxReplyBytes = std::max(limits.maxReplyBytes, kMaxAnswerBytes);
    const HttpReply reply = httpGet(request, bounded, cancelled);
    endTurn();
    if (!reply.ok) return failed(reply.error);
    if (reply.status == 404) {
        answer.note = "MusicBrainz has no release with this disc (disc id " + discId + ")";
        return answer;
    }
    if (reply.status != 200)
        return failed("the server answered HTTP " + std::to_string(reply.status));
    const int trackCount = static_cast<int>(musicBrainzTracks(disc).size());
    ReleaseList list = parseReleases(reply.body, discId, trackCount);
    if (!list.ok) return failed(list.problem);
    if (list.releases.empty()) {
        answer.note = "MusicBrainz knows the disc id " + discId + " but names no release with " +
                      std::to_string(trackCount) + " tracks for it";
        return answer;
    }
    answer.outcome = Outcome::Found;
    answer.releases = std::move(list.releases);
    return answer;
}

}  // namespace tavrel::cd
