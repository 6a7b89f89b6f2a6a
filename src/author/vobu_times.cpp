// SPDX-License-Identifier: GPL-3.0-or-later
#include "author/vobu_times.h"

#include <algorithm>
#include <string>

#include "author/vob_scanner.h"
#include "base/log.h"

namespace tavrel::author {
namespace {

using base::LogLevel;
using base::logMessage;

// A VOBU with video packs but no time stamp on them is timed like one without video.
bool timedByVideo(const VobuRecord& v) { return v.hasVideo && v.firstVideoTime != kUnsetTime; }

// The latest end of the audio packets before sector, kUnsetTime when there are none.
std::int64_t audioSentBefore(const VobDescription& vob, int sector) {
    std::int64_t end = kUnsetTime;
    for (int channel = 0; channel < kFirstSubpictureChannel; ++channel)
        for (const auto& entry : vob.channels[channel])
            if (entry.sector < sector) end = std::max(end, entry.end);
    return end;
}

// The start of a VOBU without video time: its first packet of any channel, else its clock.
std::int64_t untimedVobuStart(const VobDescription& vob, std::size_t index) {
    const VobuRecord& v = vob.vobus[index];
    std::int64_t start = kUnsetTime;
    for (const auto& list : vob.channels) {
        // Each list must be in sector order for this search, which yields the channel's first
        // packet at or after the VOBU's sector.
        auto found = std::lower_bound(
            list.begin(), list.end(), v.sector,
            [](const PacketTime& entry, int sector) { return entry.sector < sector; });
        if (found != list.end() && (start == kUnsetTime || found->start < start))
            start = found->start;
    }
    if (start != kUnsetTime) return start;
    // The clock fallback below serves later VOBUs only.
    if (index == 0)
        base::fatal(
            "ERR:  Cannot infer pts for VOBU if there is no audio or "
            "video and it is the\nERR:  first VOBU.\n");
    logMessage(LogLevel::Warning,
               "WARN: Cannot detect pts for VOBU if there is no audio or video\n"
               "WARN: Using SCR instead.\n");
    // The clock runs behind the sound it carries, so the sound already sent ends later than the
    // clock says: this VOBU goes on from there.
    return std::max(v.scr + 588, audioSentBefore(vob, v.sector));
}

void logTimes(const VobDescription& vob) {
    std::string line = "\nINFO: Video pts = ";
    const VobuRecord* firstVideo = nullptr;
    const VobuRecord* lastVideo = nullptr;
    for (const auto& v : vob.vobus)
        if (v.videoStart != kUnsetTime) {
            if (!firstVideo) firstVideo = &v;
            lastVideo = &v;
        }
    if (firstVideo)
        line += formatTime(firstVideo->videoStart) + " .. " + formatTime(lastVideo->videoEnd);
    else
        line += "??";
    for (int channel = 0; channel < kChannelCount; ++channel) {
        const auto& list = vob.channels[channel];
        if (list.empty()) continue;
        line += "\nINFO: Audio[" + std::to_string(channel) +
                "] pts = " + formatTime(list.front().start) + " .. " + formatTime(list.back().end);
    }
    logMessage(LogLevel::Warning, "%s\n", line.c_str());
}

}  // namespace

// Two passes: the first times VOBUs from their video fields, the second fills in the others from
// packets or clock and joins them to their neighbours. The channel lists must still be complete,
// so keepLookedUpPackets comes afterwards.
void setVobuTimes(VobDescription& vob, std::int64_t frame) {
    auto& vobus = vob.vobus;
    for (auto& v : vobus) {
        if (!timedByVideo(v)) continue;
        // Two fields make a frame.
        v.videoStart = v.firstVideoTime - (v.leadingFields * frame) / 2;
        // Multiplying before halving keeps odd field counts: 3 fields of a 3600-tick frame last
        // 5400 ticks, while 3 / 2 first would give 3600.
        v.videoEnd = v.videoStart + (v.fieldCount * frame) / 2;
        v.startTime = v.videoStart;
        v.endTime = v.videoEnd;
    }
    std::int64_t audioEnd = kUnsetTime;
    for (int channel = 0; channel < kFirstSubpictureChannel; ++channel)
        for (const auto& entry : vob.channels[channel]) audioEnd = std::max(audioEnd, entry.end);

    // Ascending order matters: an untimed VOBU counts from its predecessor's startTime, which must
    // already be final.
    for (std::size_t i = 0; i < vobus.size(); ++i) {
        VobuRecord& v = vobus[i];
        if (!timedByVideo(v)) {
            std::int64_t start = untimedVobuStart(vob, i);
            if (i > 0) {
                // Times never run backwards, whatever the packets claim.
                const std::int64_t previous = vobus[i - 1].startTime;
                // Rounds up to whole frames after the previous start. With frame 3600 and previous
                // 10000, a start of 15000 gives 2 frames and becomes 17200; a start of 9000 gives
                // 0 and becomes 10000.
                const std::int64_t frames =
                    std::max<std::int64_t>((start - previous + frame - 1) / frame, 0);
                start = previous + frames * frame;
            }
            v.startTime = start;
            // Provisional: the next VOBU's turn, or the block after the loop, replaces this end.
            v.endTime = start + frame;
        }
        // Where either neighbour lacks video time, the earlier one ends exactly where this one
        // starts, leaving no gap or overlap. Two video-timed neighbours keep the ends their fields
        // gave.
        if (i > 0 && (!timedByVideo(vobus[i - 1]) || !timedByVideo(v)))
            vobus[i - 1].endTime = v.startTime;
    }
    if (!vobus.empty()) {
        VobuRecord& last = vobus.back();
        // No successor sets this end, so it runs to the last audio end, or for one frame when the
        // audio stops at or before its start.
        if (!timedByVideo(last))
            last.endTime = audioEnd > last.startTime ? audioEnd : last.startTime + frame;
    }
    logTimes(vob);
}

void keepLookedUpPackets(VobDescription& vob) {
    std::vector<bool> keep;
    for (auto& list : vob.channels) {
        if (list.size() <= 2) continue;
        keep.assign(list.size(), false);
        keep.front() = keep.back() = true;
        // Every startTime must be set by now. Lookups that land on packets 3 and 7 of ten keep 0,
        // 3, 4, 7, 8 and 9.
        for (const VobuRecord& v : vob.vobus) {
            const std::size_t p = lastPacketAtOrBefore(list, v.startTime);
            keep[p] = true;
            if (p + 1 < list.size()) keep[p + 1] = true;
        }
        // A new vector replaces the list, so the old, larger buffer is released; packet order is
        // kept.
        std::vector<PacketTime> kept;
        kept.reserve(static_cast<std::size_t>(std::count(keep.begin(), keep.end(), true)));
        for (std::size_t i = 0; i < list.size(); ++i)
            if (keep[i]) kept.push_back(list[i]);
        list = std::move(kept);
    }
}

}  // namespace tavrel::author
