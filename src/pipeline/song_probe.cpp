// SPDX-License-Identifier: GPL-3.0-or-later
#include "pipeline/song_probe.h"

#include "base/outside_text.h"
#include "base/text.h"
#include "media/probe.h"

namespace tavrel::pipeline {
namespace {

// The tag as a name, or empty when it has no usable character; problem names a refused tag.
std::string nameFromTag(const std::string& tag, const char* what, const std::string& path,
                        std::string& problem) {
    if (tag.size() > kMaxTagBytes) {
        problem += base::formatText(
            "%s: its %s tag is %zu bytes long, too long for a name; the %s name is used.\n",
            path.c_str(), what, tag.size(), what[0] == 't' ? "file" : "folder");
        return {};
    }
    std::string name = base::cleanOutsideText(base::utf8FromUtf8OrLatin1(tag));
    if (name.find_first_not_of(' ') == std::string::npos) return {};
    return name;
}

}  // namespace

std::optional<project::ProbedSong> probeSong(const std::string& path) {
    const media::ProbeResult probed = media::probe(path);
    if (!probed.playable()) return std::nullopt;
    project::ProbedSong song(probed.seconds());
    song.titleTag = nameFromTag(probed.tags.title, "title", path, song.tagProblem);
    song.albumTag = nameFromTag(probed.tags.album, "album", path, song.tagProblem);
    if (!song.tagProblem.empty()) song.tagProblem.pop_back();  // the last line's end
    return song;
}

}  // namespace tavrel::pipeline
