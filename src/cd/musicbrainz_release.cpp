// SPDX-License-Identifier: GPL-3.0-or-later
#include "cd/musicbrainz_release.h"

#include <nlohmann/json.hpp>

#include "cd/outside_text.h"

namespace tavrel::cd {

namespace {

using Json = nlohmann::json;

// Far deeper than the answer's own structure.
constexpr int kMaxDepth = 32;
// Artist credits joined for one name ("A & B feat. C").
constexpr size_t kMaxCredits = 16;
// Media past this count in a release are not looked at, even when one of them carries the disc id.
constexpr size_t kMaxMedia = 99;

// Reading through this keeps a missing key, a wrong type or a non-object from throwing: each gives
// "", so callers treat a malformed field like an absent one.
std::string textOf(const Json& object, const char* key, size_t maxBytes = kMaxNameBytes) {
    if (!object.is_object()) return {};
    const auto found = object.find(key);
    if (found == object.end() || !found->is_string()) return {};
    return cleanOutsideText(found->get_ref<const std::string&>(), maxBytes);
}

// The pointer leads into the parsed document and holds only as long as that document lives. Null
// stands for a missing key as well as for a value that is no array.
const Json* arrayOf(const Json& object, const char* key) {
    if (!object.is_object()) return nullptr;
    const auto found = object.find(key);
    return found != object.end() && found->is_array() ? &*found : nullptr;
}

// Each credit gives its name followed by its own join phrase, so "A" with " & " and then "B" makes
// "A & B". The sum is cleaned once more because several names, each within the limit, can exceed
// it together.
std::string creditedArtist(const Json& owner) {
    const Json* credits = arrayOf(owner, "artist-credit");
    if (!credits) return {};
    std::string artist;
    for (size_t i = 0; i < credits->size() && i < kMaxCredits; ++i)
        artist += textOf((*credits)[i], "name") + textOf((*credits)[i], "joinphrase");
    return cleanOutsideText(artist);
}

// discId must not be empty: textOf gives "" for a disc without an id, which would then match.
// fetchReleases returns before parsing when it has no id.
bool carriesDisc(const Json& medium, std::string_view discId) {
    const Json* discs = arrayOf(medium, "discs");
    if (!discs) return false;
    for (const Json& disc : *discs)
        if (textOf(disc, "id") == discId) return true;
    return false;
}

// The medium of the disc: the one with its id, else the first with as many tracks.
const Json* discMedium(const Json& release, std::string_view discId, int trackCount) {
    const Json* media = arrayOf(release, "media");
    if (!media) return nullptr;
    // Remembered but not returned at once, since a later medium may carry the id. In a set of two
    // 12-track discs with the id on the second, the first lands here and the second is returned.
    const Json* sameCount = nullptr;
    for (size_t i = 0; i < media->size() && i < kMaxMedia; ++i) {
        const Json& medium = (*media)[i];
        if (carriesDisc(medium, discId)) return &medium;
        const Json* tracks = arrayOf(medium, "tracks");
        if (!sameCount && tracks && tracks->size() == static_cast<size_t>(trackCount))
            sameCount = &medium;
    }
    return sameCount;
}

Release releaseOf(const Json& release, const Json& medium) {
    Release result;
    result.title = textOf(release, "title");
    result.artist = creditedArtist(release);
    const std::string date = textOf(release, "date", 10);
    // The first non-digit must come at index 4 or later; npos, for digits alone, is larger and
    // passes too. "1984-05" and "1984" give "1984", while "198?-05" stops at index 3 and leaves
    // the year empty.
    if (date.size() >= 4 && date.find_first_not_of("0123456789") >= 4)
        result.year = date.substr(0, 4);
    result.country = textOf(release, "country", 8);
    if (const Json* tracks = arrayOf(medium, "tracks")) {
        for (size_t i = 0; i < tracks->size() && i < static_cast<size_t>(kMaxTracks); ++i) {
            const Json& track = (*tracks)[i];
            std::string title = textOf(track, "title");
            // The const operator[] may not be used with a missing key, so contains has to come
            // before it.
            if (title.empty() && track.is_object() && track.contains("recording"))
                title = textOf(track["recording"], "title");
            // Pushed even when empty: applyRelease pairs titles with tracks by position, and a
            // skipped one would shift all that follow.
            result.trackTitles.push_back(title);
        }
    }
    return result;
}

}  // namespace

ReleaseList parseReleases(std::string_view json, std::string_view discId, int trackCount) {
    ReleaseList list;
    bool tooDeep = false;
    // Once the limit is passed, the callback refuses every further value, so the rest of the
    // answer is not kept in memory.
    const Json::parser_callback_t depthLimit = [&](int depth, Json::parse_event_t, Json&) {
        if (depth > kMaxDepth) tooDeep = true;
        return !tooDeep;
    };
    const Json answer = Json::parse(json.begin(), json.end(), depthLimit, false);
    // Tested before is_discarded, because refusing values in the callback also spoils the result,
    // and the depth is the real reason to report.
    if (tooDeep) {
        list.problem = "an answer nested deeper than any MusicBrainz answer";
        return list;
    }
    if (answer.is_discarded()) {
        list.problem = "an answer that is not JSON";
        return list;
    }
    if (!answer.is_object()) {
        list.problem = "a JSON answer that is no object";
        return list;
    }
    // An error answer has no release list either, so it is looked for first to pass on the
    // server's own words.
    if (const std::string error = textOf(answer, "error", 200); !error.empty()) {
        list.problem = "the answer \"" + error + "\"";
        return list;
    }
    const Json* releases = arrayOf(answer, "releases");
    if (!releases) {
        list.problem = "a JSON answer without a list of releases";
        return list;
    }
    // From here the answer counts as good even if no release has a fitting medium; fetchReleases
    // words an empty list differently from a failure.
    list.ok = true;
    for (const Json& release : *releases) {
        if (list.releases.size() == kMaxReleases) break;
        if (const Json* medium = discMedium(release, discId, trackCount))
            list.releases.push_back(releaseOf(release, *medium));
    }
    return list;
}

std::string releaseLabel(const Release& release) {
    std::string label = (release.artist.empty() ? "?" : release.artist) + " / " +
                        (release.title.empty() ? "?" : release.title);
    // Year and country each may be missing: "1984" and "GB" give " (1984, GB)", "GB" alone gives "
    // (GB)", and neither leaves out the brackets.
    std::string detail = release.year;
    if (!release.country.empty()) detail += (detail.empty() ? "" : ", ") + release.country;
    if (!detail.empty()) label += " (" + detail + ")";
    return label;
}

// Only data tracks at the end are dropped; one before or between audio tracks stays. With 12 audio
// tracks and a data track last goes from 12 to 11, giving indexes 0 to 11. The disc id, the track
// count for parseReleases and the titles in applyRelease all rest on this list, so they must
// change together.
std::vector<int> musicBrainzTracks(const DiscRecord& disc) {
    int last = disc.trackCount() - 1;
    // Data after the audio is a second session, which the id leaves out.
    while (last >= 0 && disc.entries[static_cast<size_t>(last)].isData()) --last;
    std::vector<int> tracks;
    for (int k = 0; k <= last; ++k) tracks.push_back(k);
    return tracks;
}

void applyRelease(DiscRecord& disc, const Release& release) {
    if (!release.artist.empty()) disc.artist = release.artist;
    if (!release.title.empty()) disc.title = release.title;
    if (!release.year.empty()) disc.year = release.year;
    const std::vector<int> tracks = musicBrainzTracks(disc);
    // A medium chosen by its disc id need not list as many tracks as the disc has, so the shorter
    // list ends the loop.
    for (size_t i = 0; i < tracks.size() && i < release.trackTitles.size(); ++i)
        if (!release.trackTitles[i].empty())
            disc.entries[static_cast<size_t>(tracks[i])].title = release.trackTitles[i];
}

}  // namespace tavrel::cd
