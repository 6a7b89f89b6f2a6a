// SPDX-License-Identifier: GPL-3.0-or-later
#include "author/vobu_fixer.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "author/ifo_tables.h"
#include "author/vob_scanner.h"
#include "base/file.h"
#include "base/log.h"

namespace tavrel::author {
namespace {

using base::LogLevel;
using base::logMessage;

// Flags in the upper bits of a search entry, above the sector distance: bit 31 says the target
// VOBU has video, bit 30 that a VOBU with video lies between.
constexpr uint32_t kVideoBit = 0x80000000;
constexpr uint32_t kBetweenBit = 0x40000000;
// The same bit as kVideoBit, but in a sub-picture entry it gives the direction.
constexpr uint32_t kSubpictureBeforeBit = 0x80000000;

// Half-seconds of the backward entries, in their on-disc order.
constexpr std::array<int, kSearchSteps> kBackwardSearchSteps = {
    1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 20, 60, 120, 240};

// Turns a track into the channel number under which the scanner filed its packets: format 3 (pcm)
// with stream 2 gives 16 + 2 - 1 = 17. An unset or out-of-range format or stream gives -1, which
// audioSync answers with kNoAudioSync.
int channelOf(const AudioAttributes& track) {
    static const int kFormatBase[] = {0, 0, 8, 16, 24};  // by format index: ac3, mp2, pcm, dts
    const int format = track.format.index;
    if (format < 1 || format > 4 || track.streamNumber < 1 || track.streamNumber > 8) return -1;
    return kFormatBase[format] + track.streamNumber - 1;
}

// Finds target VOBUs by index within one VOB and turns them into table entries. The target methods
// may return an index outside the VOB or the cell; entry is what replaces it with the fallback.
// The VOB must outlive this object, since its records are held by reference.
class VobSearch {
public:
    explicit VobSearch(const VobDescription& vob) : m_vobus(vob.vobus) {}

    int count() const { return static_cast<int>(m_vobus.size()); }

    // Distances have no sign, as the table an entry goes into gives the direction. From sector 100
    // to a video VOBU at 340 the result is 800000F0, or C00000F0 with video in between
    // (hexadecimal).
    uint32_t entry(int v, int t, uint32_t fallback, bool testBetween) const {
        uint32_t between = 0;
        if (testBetween) {
            // The target may be -1 or lie past the end, so the walk is clipped to the VOB's
            // records. Both end points are left out.
            const int low = std::min(v, t), high = std::max(v, t);
            for (int i = std::max(low + 1, 0); i < high && i < count(); ++i)
                if (m_vobus[i].hasVideo) {
                    between = kBetweenBit;
                    break;
                }
        }
        // The range check has to come before the cell comparison, which indexes with t. The
        // between bit is kept even when the fallback is returned.
        if (t < 0 || t >= count() || m_vobus[t].cellId != m_vobus[v].cellId)
            return fallback | between;
        uint32_t result = static_cast<uint32_t>(std::abs(m_vobus[t].sector - m_vobus[v].sector));
        if (m_vobus[t].hasVideo) result |= kVideoBit;
        return result | between;
    }

    int nearestVideo(int v, int step) const {
        for (int i = v + step; i >= 0 && i < count(); i += step)
            if (m_vobus[i].hasVideo) return i;
        return -1;
    }

    // The last VOBU of v's cell starting at or before the time, searching forward.
    int forwardTarget(int v, std::int64_t halfSeconds) const {
        const VobuRecord& here = m_vobus[v];
        // The last VOBU of a cell has nothing ahead of it, so an index outside the cell is
        // returned to make entry use the fallback; returning v would give a distance of 0.
        if (v == here.lastVobuInCell) return v + 1;
        // Half a second is 45000 ticks: from 90000, two steps reach to 180000.
        const std::int64_t limit = here.startTime + halfSeconds * 45000;
        int t = v;
        for (int i = v + 1; i <= here.lastVobuInCell && i < count(); ++i) {
            if (m_vobus[i].startTime > limit) break;
            t = i;
        }
        return t;
    }

    // The last VOBU of v's cell starting at or before the time; the VOBU before the cell when
    // the time is earlier than the cell.
    int backwardTarget(int v, std::int64_t halfSeconds) const {
        const VobuRecord& here = m_vobus[v];
        const std::int64_t limit = here.startTime - halfSeconds * 45000;
        const int first = here.firstVobuInCell;
        // The index just before the cell makes entry use the fallback, yet still lets it look for
        // video between the cell's start and v. Results below zero are fine there too.
        if (first < 0 || first >= count() || m_vobus[first].startTime > limit) return first - 1;
        int t = first;
        for (int i = first + 1; i <= v; ++i) {
            if (m_vobus[i].startTime > limit) break;
            t = i;
        }
        return t;
    }

    // The VOBU whose sectors hold sector (VOBUs are in sector order), -1 when none.
    int holding(int sector) const {
        // The search finds the first VOBU starting after the sector and steps back one. With VOBUs
        // at 0 to 99 and 100 to 180, sector 120 gives index 1. The check against lastSector
        // catches sectors beyond the VOBU's end.
        auto after = std::upper_bound(m_vobus.begin(), m_vobus.end(), sector,
                                      [](int s, const VobuRecord& r) { return s < r.sector; });
        if (after == m_vobus.begin()) return -1;
        const int i = static_cast<int>(after - m_vobus.begin()) - 1;
        return sector <= m_vobus[i].lastSector ? i : -1;
    }

private:
    const std::vector<VobuRecord>& m_vobus;
};

// Gives the distance from v's NAV pack to the audio packet chosen for the VOBU's start time, with
// bit 15 set when the packet lies earlier: 12 sectors back is 800C (hexadecimal). A packet that
// starts after the VOBU has ended counts as none.
uint16_t audioSync(const VobDescription& vob, int channel, int v) {
    if (channel < 0) return kNoAudioSync;
    const std::vector<PacketTime>& packets = vob.channels[channel];
    if (packets.empty()) return kNoAudioSync;
    const VobuRecord& vobu = vob.vobus[v];
    const PacketTime& packet = packets[lastPacketAtOrBefore(packets, vobu.startTime)];
    if (packet.start > vobu.endTime) return kNoAudioSync;
    const int distance = packet.sector - vobu.sector;
    const int magnitude = std::abs(distance);
    // The distance is limited to 13 bits; a larger one is reported and written as 0.
    if (magnitude > 8191) {
        logMessage(LogLevel::Warning, "\nWARN: audio sector out of range: %d (vobu #%d, pts %d)\n",
                   distance, v, static_cast<int>(vobu.startTime));
        return 0;
    }
    return static_cast<uint16_t>(magnitude | (distance < 0 ? 0x8000 : 0));
}

// The address of the VOBU holding the sub-picture unit shown during v (or the next one, when it
// starts during v), in sectors from v's NAV pack with bit 31 when it lies before v, in whatever
// cell: 0 is v itself. kNoSubpictureSync says there is none, so it must not stand for v. A unit
// has no stop time: it is shown until the next one, the last one to the end of the VOB.
uint32_t subpictureSync(const VobDescription& vob, const VobSearch& search, int channel, int v) {
    if (channel < 0 || channel >= kChannelCount) return kNoSubpictureSync;
    const std::vector<PacketTime>& packets = vob.channels[channel];
    if (packets.empty()) return kNoSubpictureSync;
    const VobuRecord& vobu = vob.vobus[v];
    const std::size_t p = lastPacketAtOrBefore(packets, vobu.startTime);
    const PacketTime& packet = packets[p];
    const bool last = p + 1 == packets.size();
    int target = -1;
    // The first case takes the unit already on screen, where the last unit counts as shown to the
    // end. The second takes the following unit if it starts before the VOBU ends.
    if (packet.start < vobu.endTime && (last || packet.end >= vobu.startTime)) {
        target = search.holding(packet.sector);
    } else if (p + 1 < packets.size() && packets[p + 1].start < vobu.endTime) {
        target = search.holding(packets[p + 1].sector);
    }
    if (target < 0) return kNoSubpictureSync;
    const int distance = vob.vobus[target].sector - vobu.sector;
    return static_cast<uint32_t>(std::abs(distance)) | (distance < 0 ? kSubpictureBeforeBit : 0);
}

class OutputFile {
public:
    void use(const std::string& name) {
        // Consecutive VOBUs mostly share a file, so it is reopened just when the name changes. The
        // files already hold the scanner's sectors, which is why they are opened for writing and
        // not created.
        if (m_file && name == m_file.path()) return;
        m_file = base::File::openForWriting(name);
        if (!m_file) base::fatal("\nERR:  Error opening %s\n", m_file.error().c_str());
    }

    void write(const uint8_t* data, int sector) {
        if (!m_file.writeAt(static_cast<std::uint64_t>(sector) * base::kSectorBytes, data,
                            base::kSectorBytes))
            base::fatal("ERR:  Error writing data to %s\n", m_file.error().c_str());
    }

private:
    base::File m_file;
};

}  // namespace

// Collects what the NAV pack of VOBU v needs, without touching a file. The VOB must be completely
// scanned, timed and numbered into cells, because the entries look both ahead of v and behind it.
NavPackValues navPackValues(const StreamDescription& streams, const VobDescription& vob, int v) {
    const VobuRecord& vobu = vob.vobus[v];
    const VobSearch search(vob);
    const int frameRate = frameRateCodeOf(streams.video);
    NavPackValues values;
    values.header = vobu.headerCopy;
    values.sector = static_cast<uint32_t>(vobu.sector);
    values.vobuStart = static_cast<uint32_t>(vobu.startTime);
    values.vobuEnd = static_cast<uint32_t>(vobu.endTime);
    values.sequenceEnd = vobu.hasSequenceEnd ? static_cast<uint32_t>(vobu.videoEnd) : 0;
    // The index is forced into the VOB's range so that the lookup below stays inside the records;
    // v exists, so there is at least one.
    const int firstInCell = std::clamp(vobu.firstVobuInCell, 0, search.count() - 1);
    values.cellElapsed = bcdTime(vobu.startTime - vob.vobus[firstInCell].startTime, frameRate);

    // Buttons of the VOB's first PGC take precedence; the VOB's own are used when that PGC is
    // missing or has none.
    const std::vector<ButtonDescription>& buttons =
        vob.firstPgc && !vob.firstPgc->buttons.empty() ? vob.firstPgc->buttons : vob.buttons;
    // The low byte of the cell id is the cell number, so with buttonsFromSecondCell set, the VOBUs
    // of cell 1 carry no highlight.
    if (!buttons.empty() && !(vob.buttonsFromSecondCell && (vobu.cellId & 0xFF) == 1)) {
        values.highlight = true;
        values.highlightStart = static_cast<uint32_t>(vob.vobus.front().startTime);
        values.colourTable = vob.buttonColourTable;
        // A 16:9 picture's buttons come twice, for wide and letterboxed display.
        if (streams.video.aspectRatio.index == kAspect16x9)
            values.letterboxHeight = resolutionHeight(streams.video);
        // Two sets of buttons share the same room, so half as many fit when letterboxHeight is
        // set. Buttons beyond the limit are left out.
        const std::size_t count = std::min<std::size_t>(
            buttons.size(), values.letterboxHeight > 0 ? kMaxNavButtons / 2 : kMaxNavButtons);
        for (std::size_t j = 0; j < count; ++j) {
            const ButtonDescription& b = buttons[j];
            NavButtonEntry entry;
            entry.autoAction = b.autoAction;
            entry.colourGroup = b.colourGroup;
            entry.x1 = b.x1;
            entry.y1 = b.y1;
            entry.x2 = b.x2;
            entry.y2 = b.y2;
            if (!b.commands.empty()) entry.command = b.commands.front();
            values.buttons.push_back(entry);
        }
        linkButtonsInRing(values.buttons);
    }

    values.scr = static_cast<uint32_t>(vobu.scr);
    // Offsets count from the VOBU's own NAV pack: a VOBU from sector 500 to 742 gets 242.
    values.lastSectorOffset = static_cast<uint32_t>(vobu.lastSector - vobu.sector);
    for (std::size_t k = 0; k < vobu.referenceSectors.size() && k < 3; ++k)
        values.referenceOffsets[k] = static_cast<uint32_t>(vobu.referenceSectors[k] - vobu.sector);
    values.vobId = static_cast<uint16_t>(vob.vobId);
    values.cellNumber = static_cast<uint8_t>(vobu.cellId & 0xFF);
    values.vobStart = static_cast<uint32_t>(vob.vobus.front().startTime);
    values.vobEnd = static_cast<uint32_t>(vob.vobus.back().endTime);

    // The between test is off for these four: nothing lies between neighbours, and no VOBU with
    // video lies before the nearest one.
    values.nextVideo = search.entry(v, search.nearestVideo(v, 1), kNoVideoVobu, false);
    values.previousVideo = search.entry(v, search.nearestVideo(v, -1), kNoVideoVobu, false);
    values.next = search.entry(v, v + 1, kNoVobu, false);
    values.previous = search.entry(v, v - 1, kNoVobu, false);

    // Walked from the smallest step up, so each step knows the target of the one before.
    int previousTarget = v;
    for (int k = kSearchSteps - 1; k >= 0; --k) {
        const int steps = kForwardSearchSteps[k];
        const int t = search.forwardTarget(v, steps);
        // The test is made from 20 half-seconds up, and just where the target is more than one
        // VOBU past the previous step's. After a target of v + 18, v + 40 is tested and v + 19 is
        // not.
        const bool test = steps >= 20 && t - previousTarget > 1;
        values.forward[k] = search.entry(v, t, kNoVobu, test);
        previousTarget = t;
    }
    previousTarget = v;
    // This table starts with the smallest step, so it is walked upwards; the same k stands for
    // different times in the two tables.
    for (int k = 0; k < kSearchSteps; ++k) {
        const int steps = kBackwardSearchSteps[k];
        const int t = search.backwardTarget(v, steps);
        const bool test = steps >= 20 && previousTarget - t > 1;
        values.backward[k] = search.entry(v, t, kNoVobu, test);
        previousTarget = t;
    }

    // A track without a matching packet still gets its "none" value, so positions in the list
    // follow the order of the tracks.
    for (const AudioAttributes& track : streams.audio)
        values.audioSync.push_back(audioSync(vob, channelOf(track), v));
    for (const SubpictureAttributes& picture : streams.subpictures)
        values.subpictureSync.push_back(
            subpictureSync(vob, search, kFirstSubpictureChannel + picture.streamId - 1, v));
    return values;
}

// Second pass over the files scanDomain wrote, with the same base: it fills in the NAV packs the
// scanner left out. A domain without VOBUs skips the loop, so total is never 0 where it divides.
void fixVobus(const StreamDescription& streams, const std::string& base,
              const AuthoringProgress& progress) {
    int total = 0;
    for (const auto& vob : streams.vobs) total += static_cast<int>(vob->vobus.size());
    OutputFile file;
    uint8_t pack[base::kSectorBytes];
    int done = 0;
    for (const auto& vob : streams.vobs) {
        for (int v = 0; v < static_cast<int>(vob->vobus.size()); ++v) {
            const VobuRecord& vobu = vob->vobus[v];
            if (progress) progress(1, done * 100 / total);
            file.use(outputVobName(base, vobu.fileNumber));
            writeNavPack(navPackValues(streams, *vob, v), pack);
            // The pack goes to its sector within the file, while the values inside it use the
            // sector within the domain. The two differ from the second title file on.
            file.write(pack, vobu.fileSector);
            ++done;
            if (done % 16 == 0)
                logMessage(LogLevel::Warning, "STAT: fixing VOBU at %dMB (%d/%d, %d%%)\r",
                           vobu.sector / 512, done, total, done * 100 / total);
        }
    }
    if (total > 0) {
        // In the loop, done is still below total when progress is reported, so 100 percent is
        // given here.
        if (progress) progress(1, 100);
        logMessage(LogLevel::Warning, "STAT: fixed %d VOBUS                         ", total);
    }
    logMessage(LogLevel::Warning, "\n");
}

}  // namespace tavrel::author
