// SPDX-License-Identifier: GPL-3.0-or-later
#include "mux/multiplexer.h"

#include <algorithm>
#include <cstring>
#include <deque>
#include <limits>
#include <memory>
#include <optional>
#include <vector>

#include "base/log.h"
#include "mux/elementary_stream.h"
#include "mux/pack_output.h"
#include "mux/program_stream.h"
#include "mux/subpicture_packs.h"

namespace tavrel::mux {
namespace {

constexpr int64_t kHalfSecond = 13500000;
constexpr int64_t kOneSecond = 27000000;
// Players expect VOBUs of 0.4 to 1 s; the authoring times them on the picture's frame grid,
// which may take up to a frame (1/25 s) off the last one.
constexpr int64_t kShortestTail = kOneSecond * 44 / 100;
constexpr size_t kPesRoom = base::kSectorBytes - kPackHeaderSize;
constexpr size_t kMinPadding = 8;  // less free room than this becomes header stuffing
constexpr int kLateReported = 3;

struct BufferEntry {
    int64_t removal;  // 27 MHz
    uint64_t bytes;
};

struct Stream {
    std::unique_ptr<ElementaryStream> es;
    uint8_t streamId = 0;
    uint8_t substream = 0;
    size_t privateHeader = 0;
    // Payloads hold whole multiples of this: LPCM decoders take a packet as whole sample frames.
    size_t granule = 1;
    uint32_t bufferSize = 0;
    int64_t offset = 0;
    std::deque<AccessUnit> units;  // not yet completely sent
    uint64_t fetched = 0;          // end of the last unit fetched: the stream's end once parsed
    bool parsed = false;
    uint64_t sent = 0;
    std::deque<BufferEntry> buffer;  // P-STD model: bytes in, removed at decoding time
    uint64_t buffered = 0;
    bool needsBufferField = true;
    // The VOB's first and second VOBUs each begin a cell (a song, and the rest of it after its
    // first VOBU). VLC 3 drops the first MPEG audio or AC-3 packet after a cell change, and the
    // sound in it, but never passes on a packet without audio bytes: there the stream's first
    // packet is an empty one.
    bool emptyPacketDue = false;
    uint64_t late = 0;

    bool done() const { return parsed && sent >= fetched; }
};

struct Plan {
    size_t payload = 0;
    bool hasPts = false;
    AccessUnit first;  // the unit the PTS belongs to
    int frames = 0;
    int64_t fit = 0;       // earliest clock value at which the packet may enter its buffer
    int64_t deadline = 0;  // decoding time of the unit the packet starts in
};

void fetchUnit(Stream& s) {
    AccessUnit unit;
    if (s.es->nextAccessUnit(unit)) {
        s.units.push_back(unit);
        s.fetched = unit.end;
    } else {
        s.parsed = true;
    }
}

void fetchUnits(Stream& s) {
    while (!s.units.empty() && s.units.front().end <= s.sent) s.units.pop_front();
    while (!s.parsed && (s.units.empty() || s.units.back().end < s.sent + kPesRoom)) fetchUnit(s);
}

void dropRemoved(Stream& s, int64_t now) {
    while (!s.buffer.empty() && s.buffer.front().removal <= now) {
        s.buffered -= s.buffer.front().bytes;
        s.buffer.pop_front();
    }
}

// The time the stream ends at (offset included) when that is before `until`, reading its units
// ahead that far; nothing when it lasts longer.
std::optional<int64_t> endBefore(Stream& s, int64_t until) {
    while (!s.parsed && (s.units.empty() || s.units.back().pts + s.offset < until)) fetchUnit(s);
    if (!s.parsed || s.units.empty()) return std::nullopt;
    const AccessUnit& last = s.units.back();
    const int64_t lasting = s.units.size() > 1 ? last.pts - s.units[s.units.size() - 2].pts : 0;
    const int64_t end = last.pts + lasting + s.offset;
    if (end >= until) return std::nullopt;
    return end;
}

Plan planPacket(Stream& s, int64_t now) {
    fetchUnits(s);
    dropRemoved(s, now);
    Plan plan;
    const size_t fixed = 9 + (s.needsBufferField ? 3 : 0) + s.privateHeader;
    const size_t room = kPesRoom - fixed;
    auto whole = [&s](uint64_t end) { return s.sent + (end - s.sent) / s.granule * s.granule; };
    // Until the stream is parsed its units reach beyond the room (fetchUnits reads ahead).
    uint64_t limit = whole(s.parsed ? std::min(s.fetched, s.sent + room) : s.sent + room);
    // A group of pictures starts a packet of its own, so a navigation pack can go before it.
    for (const auto& u : s.units) {
        if (u.start >= limit) break;
        if (u.startsGop && u.start > s.sent) {
            limit = u.start;
            break;
        }
    }
    const AccessUnit* anchored = nullptr;
    for (const auto& u : s.units) {
        if (u.anchor >= limit) break;
        if (u.anchor >= s.sent) {
            anchored = &u;
            break;
        }
    }
    plan.payload = static_cast<size_t>(limit - s.sent);
    if (anchored) {
        const size_t stamps = anchored->pts != anchored->dts ? 10 : 5;
        const uint64_t end = whole(std::min(limit, s.sent + room - stamps));
        if (anchored->anchor < end) {
            plan.payload = static_cast<size_t>(end - s.sent);
            plan.hasPts = true;
            plan.first = *anchored;
        } else {
            // The unit would start just beyond the room left once the PTS is in; end before it.
            plan.payload = static_cast<size_t>(anchored->anchor - s.sent);
        }
    }
    const uint64_t end = s.sent + plan.payload;
    int64_t lastRemoval = 0;
    bool first = true;
    for (const auto& u : s.units) {
        if (u.start >= end) break;
        if (first) plan.deadline = u.dts + s.offset;
        first = false;
        lastRemoval = u.dts + s.offset;
        if (u.anchor >= s.sent && u.anchor < end) ++plan.frames;
    }
    // Earliest time the buffer has room: drop, in order, what decodes next.
    const uint64_t need = plan.payload + s.privateHeader;
    uint64_t occupied = s.buffered;
    int64_t fit = now;
    for (const auto& entry : s.buffer) {
        if (occupied + need <= s.bufferSize) break;
        occupied -= entry.bytes;
        fit = entry.removal;
    }
    // No byte waits in a buffer longer than a second (13818-1 2.7.5).
    plan.fit = std::max(fit, lastRemoval - kOneSecond);
    return plan;
}

class Job {
public:
    Job(std::vector<Stream> streams, std::vector<Pack> subpictures, const std::string& output,
        const ProgressCallback& progress)
        : m_streams(std::move(streams)),
          m_subpictures(std::move(subpictures)),
          m_output(output),
          m_progress(progress) {}

    void run() {
        chooseOffsets();
        writeNavigationPack();
        while (true) {
            Stream* chosen = nullptr;
            Plan plan;
            int64_t wait = std::numeric_limits<int64_t>::max();
            bool left = false;
            for (auto& s : m_streams) {
                if (s.done()) continue;
                left = true;
                Plan p = planPacket(s, now());
                if (p.fit > now()) {
                    wait = std::min(wait, p.fit);
                } else if (!chosen || p.deadline < plan.deadline) {
                    chosen = &s;
                    plan = p;
                }
            }
            if (!left) break;
            if (!chosen) {
                // Every buffer is full: the clock jumps to when one has room again.
                m_clock = std::max(m_clock, wait * kClockSevenths);
                continue;
            }
            if (navigationPackDue(*chosen, plan)) {
                writeNavigationPack();
                plan = planPacket(*chosen, now());
                m_clock = std::max(m_clock, plan.fit * kClockSevenths);
            }
            if (chosen->emptyPacketDue) {
                writePacket(*chosen, Plan{});
                plan = planPacket(*chosen, now());
                m_clock = std::max(m_clock, plan.fit * kClockSevenths);
            }
            writePacket(*chosen, plan);
            writeSubpicturePack();
            if (m_progress) m_progress(static_cast<double>(m_checkedTime / kClock));
        }
        // A stream shorter than the sub-picture unit must not cut the unit short.
        while (m_nextSubpicture < m_subpictures.size()) writeSubpicturePack();
        m_output.finish(now());
        for (const auto& s : m_streams) {
            if (s.late > static_cast<uint64_t>(kLateReported))
                base::logMessage(base::LogLevel::Warning,
                                 "WARN: %s: %llu access units in all arrived late\n",
                                 s.es->name().c_str(), static_cast<unsigned long long>(s.late));
        }
        base::logMessage(base::LogLevel::Info, "INFO: %llu packs written\n",
                         static_cast<unsigned long long>(m_output.packsWritten()));
    }

private:
    int64_t now() const { return m_clock / kClockSevenths; }

    void chooseOffsets() {
        // Picture and sound start together. Before that moment the decoder must hold the whole
        // first picture and the first audio packet: the navigation pack, the picture's packets
        // (at least 2012 payload bytes each), the sub-picture packs written after each of them
        // and one audio packet, plus one pack of slack. The picture goes first (it wins the tie
        // of equal decoding times), the audio follows as its deadlines come; an earlier start
        // could not hold the picture, a later one only delays the song.
        fetchUnits(m_streams.front());
        const Stream& video = m_streams.front();
        const uint64_t firstPicture = video.units.front().end;
        if (firstPicture > video.bufferSize)
            base::fatal(
                "ERR:  %s: the first picture takes %llu bytes, more than the %u-byte "
                "video buffer\n",
                video.es->name().c_str(), static_cast<unsigned long long>(firstPicture),
                video.bufferSize);
        const uint64_t minPayload = kPesRoom - 9 - 10 - 3;
        const uint64_t picturePacks = (firstPicture + minPayload - 1) / minPayload;
        const uint64_t packs =
            picturePacks + std::min<uint64_t>(m_subpictures.size(), picturePacks) + 3;
        int64_t start = static_cast<int64_t>(packs) * kPackTimeSevenths / kClockSevenths + 1;
        start = (start + 299) / 300 * 300;
        for (auto& s : m_streams) s.offset = start;
    }

    bool navigationPackDue(Stream& s, const Plan& plan) {
        const AccessUnit& head = s.units.front();
        if (s.es->kind() == StreamKind::MpegVideo) {
            if (head.startsGop && head.start == s.sent && !m_lastWasNavigation) return true;
        }
        if (!m_streams.front().done()) return false;
        // The picture stands still from here on; a navigation pack every half second keeps
        // the VOBUs short for the player.
        const int64_t t = head.pts + s.offset;
        m_checkedTime = t;
        if (m_reference == 0) {
            m_reference = t;
            return false;
        }
        if (t - m_reference < kHalfSecond) return false;
        // A VOBU starts with a packet that carries a time stamp, or the tail of a song could make
        // one whose audio has none and whose time the player can only guess.
        if (!plan.hasPts) return false;
        // A tail too short for a VOBU of its own stays in this one while that lasts no more
        // than a second; but the first VOBU stays a cell of its own (see emptyPacketDue).
        if (m_navigationPacks >= 2)
            if (const std::optional<int64_t> end = endBefore(s, t + kShortestTail))
                if (*end - m_reference <= kOneSecond) return false;
        m_reference = t;
        return true;
    }

    void writeNavigationPack() {
        mux::writeNavigationPack(m_output.nextPack(), now());
        advance();
        m_lastWasNavigation = true;
        ++m_navigationPacks;
        for (auto& s : m_streams) {
            s.needsBufferField = true;
            s.emptyPacketDue = m_navigationPacks <= 2 && (s.es->kind() == StreamKind::MpegAudio ||
                                                          s.es->kind() == StreamKind::Ac3);
        }
    }

    void advance() { m_clock += kPackTimeSevenths; }

    void writeSubpicturePack() {
        if (m_nextSubpicture >= m_subpictures.size()) return;
        uint8_t* pack = m_output.nextPack();
        std::memcpy(pack, m_subpictures[m_nextSubpicture++].data(), base::kSectorBytes);
        writePackHeader(pack, now());
        advance();
        m_lastWasNavigation = false;
    }

    void writePacket(Stream& s, const Plan& plan) {
        const int64_t scr = now();
        uint8_t* pack = m_output.nextPack();
        writePackHeader(pack, scr);
        PesHeader header;
        header.streamId = s.streamId;
        if (plan.hasPts) {
            header.hasPts = true;
            header.pts = (plan.first.pts + s.offset) / 300;
            header.hasDts = plan.first.dts != plan.first.pts;
            header.dts = (plan.first.dts + s.offset) / 300;
        }
        header.hasBufferSize = s.needsBufferField;
        header.bufferSize = s.bufferSize;
        size_t used = pesHeaderSize(header) + s.privateHeader + plan.payload;
        size_t padding = kPesRoom - used;
        if (padding < kMinPadding) {
            header.stuffing = padding;
            padding = 0;
        }
        header.packetLength =
            static_cast<uint16_t>(pesHeaderSize(header) - 6 + s.privateHeader + plan.payload);
        uint8_t* p = pack + kPackHeaderSize;
        p += writePesHeader(p, header);
        if (s.substream) {
            // DVD audio substream header: number of frames starting here, then the offset of
            // the PTS's frame counted from the pointer's last byte (0: none starts here).
            const size_t pointer =
                plan.hasPts ? static_cast<size_t>(plan.first.anchor - s.sent) + s.privateHeader - 3
                            : 0;
            p[0] = s.substream;
            p[1] = static_cast<uint8_t>(plan.frames);
            p[2] = static_cast<uint8_t>(pointer >> 8);
            p[3] = static_cast<uint8_t>(pointer);
            if (s.substream == kLpcmSubstream) {
                // Frame number modulo 20 of the first frame; the sample format; no dynamic range
                // control.
                const LpcmLayout& lpcm = *s.es->lpcmLayout();
                const uint64_t frame = (plan.hasPts ? plan.first.start : s.sent) / lpcm.frameBytes;
                p[4] = static_cast<uint8_t>(frame % 20);
                p[5] = lpcm.formatByte;
                p[6] = 0x80;
            }
            p += s.privateHeader;
        }
        s.es->read(s.sent, p, plan.payload);
        p += plan.payload;
        if (padding) writePaddingPacket(p, padding);
        account(s, plan, scr);
        advance();
        m_lastWasNavigation = false;
    }

    void account(Stream& s, const Plan& plan, int64_t scr) {
        // The packet's bytes (substream header included) are held until its last unit decodes:
        // a little longer than the decoder keeps them, so the model errs on the safe side.
        const uint64_t end = s.sent + plan.payload;
        const int64_t arrived = scr + kPackTimeSevenths / kClockSevenths + 1;
        int64_t removal = 0;
        for (const auto& u : s.units) {
            if (u.start >= end) break;
            removal = u.dts + s.offset;
            if (u.end <= end && removal < arrived && ++s.late <= kLateReported)
                base::logMessage(base::LogLevel::Warning,
                                 "WARN: %s: access unit at byte %llu arrives %.3f s after its "
                                 "decoding time\n",
                                 s.es->name().c_str(), static_cast<unsigned long long>(u.start),
                                 static_cast<double>(arrived - removal) / kClock);
        }
        const uint64_t bytes = plan.payload + s.privateHeader;
        if (!s.buffer.empty() && s.buffer.back().removal == removal)
            s.buffer.back().bytes += bytes;
        else if (bytes > 0)
            s.buffer.push_back({removal, bytes});
        s.buffered += bytes;
        s.sent = end;
        s.needsBufferField = false;
        s.emptyPacketDue = false;
    }

    std::vector<Stream> m_streams;  // the video first
    std::vector<Pack> m_subpictures;
    size_t m_nextSubpicture = 0;
    PackOutput m_output;
    const ProgressCallback& m_progress;
    int64_t m_clock = 0;  // sevenths of 27 MHz units
    int64_t m_reference = 0;
    int64_t m_checkedTime = 0;
    bool m_lastWasNavigation = false;
    int m_navigationPacks = 0;
};

Stream makeStream(std::unique_ptr<ElementaryStream> es) {
    Stream s;
    switch (es->kind()) {
        case StreamKind::MpegVideo:
            s.streamId = kVideoStreamId;
            s.bufferSize = kVideoBufferSize;
            break;
        case StreamKind::MpegAudio:
            s.streamId = kMpegAudioStreamId;
            s.bufferSize = kMpegAudioBufferSize;
            break;
        case StreamKind::Ac3:
            s.streamId = kPrivateStream1;
            s.substream = kAc3Substream;
            s.privateHeader = 4;
            s.bufferSize = kPrivate1BufferSize;
            break;
        case StreamKind::Lpcm:
            s.streamId = kPrivateStream1;
            s.substream = kLpcmSubstream;
            s.privateHeader = 7;
            if (!es->lpcmLayout())
                base::fatal("ERR:  %s: LPCM without a layout\n", es->name().c_str());
            s.granule = es->lpcmLayout()->groupBytes;
            s.bufferSize = kPrivate1BufferSize;
            break;
    }
    s.es = std::move(es);
    return s;
}

}  // namespace

int Multiplexer::multiplex(const std::string& video, const std::string& audio,
                           const std::string& subpicture, const std::string& output,
                           const ProgressCallback& progress) {
    if (video.empty() || output.empty()) return -1;
    return multiplex(video, audio.empty() ? nullptr : openElementaryStream(openFileSource(audio)),
                     subpicture, output, progress);
}

int Multiplexer::multiplex(const std::string& video, std::unique_ptr<ElementaryStream> audio,
                           const std::string& subpicture, const std::string& output,
                           const ProgressCallback& progress) {
    if (video.empty() || output.empty()) return -1;
    std::vector<Stream> streams;
    auto videoStream = openElementaryStream(openFileSource(video));
    if (videoStream->kind() != StreamKind::MpegVideo)
        base::fatal("ERR:  %s: not an MPEG video stream\n", video.c_str());
    streams.push_back(makeStream(std::move(videoStream)));
    if (audio) {
        if (audio->kind() == StreamKind::MpegVideo)
            base::fatal("ERR:  %s: video where an audio stream was expected\n",
                        audio->name().c_str());
        Stream sound = makeStream(std::move(audio));
        fetchUnits(sound);
        if (sound.units.empty())
            base::logMessage(base::LogLevel::Warning, "WARN: %s holds no audio\n",
                             sound.es->name().c_str());
        else
            streams.push_back(std::move(sound));
    }
    std::vector<Pack> subpictures;
    if (!subpicture.empty()) subpictures = loadSubpicturePacks(subpicture);
    Job job(std::move(streams), std::move(subpictures), output, progress);
    job.run();
    return 0;
}

}  // namespace tavrel::mux
