// SPDX-License-Identifier: GPL-3.0-or-later
#include "author/vob_scanner.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <optional>

#include "author/byte_writer.h"
#include "author/mpeg_audio_follower.h"
#include "author/sector_pes.h"
#include "author/vobu_times.h"
#include "base/file.h"
#include "base/log.h"
#include "mpeg/time_stamps.h"

namespace tavrel::author {
namespace {

using base::LogLevel;
using base::logMessage;

// Sectors read and written per system call: large enough that copying runs at disk speed.
constexpr int kSlots = 128;
constexpr int kCarry = 7;  // longest start-code header read minus one

// An MPEG-2 header codes the display shape, so the TV system does not matter there: 3 for 16:9,
// otherwise 2. MPEG-1 codes the shape of a sample, which differs by line count, so 16:9 gives 3
// for PAL and 6 otherwise, and other shapes give 8 or 12.
int lowestAspectCode(int aspect, int tv, bool mpeg2) {
    if (mpeg2) return aspect == kAspect16x9 ? 3 : 2;
    if (aspect == kAspect16x9) return tv == kPal ? 3 : 6;
    return tv == kPal ? 8 : 12;
}

// Copies one domain's VOBs as a single run of sectors. scanVob reads batches into m_buffer, and
// processSector re-times each sector, drops it or accepts it, and passes its packet to videoPacket
// or audioPacket. Accepted sectors gather at the front of the buffer until flush writes them.
// Position counters run on across VOBs, while clock and stream state restart with each one. Both
// constructor arguments are kept by reference and must outlive the scanner.
class DomainScanner {
public:
    // Title files count up from 1 and titleset menus use 0; the -1 of the remaining kind makes
    // outputVobName leave the number out.
    DomainScanner(StreamDescription& streams, const ScanSettings& settings)
        : m_streams(streams),
          m_settings(settings),
          m_buffer(kSlots * base::kSectorBytes),
          m_fileNumber(settings.kind == DomainKind::Titles          ? 1
                       : settings.kind == DomainKind::TitlesetMenus ? 0
                                                                    : -1) {
        // A limit of zero, a negative one or one above the maximum falls back to
        // kMaxVobFileSectors: 524272 sectors, 16 short of 1 GiB.
        m_fileLimit = settings.maxFileSectors > 0 && settings.maxFileSectors < kMaxVobFileSectors
                          ? settings.maxFileSectors
                          : kMaxVobFileSectors;
    }

    // The input sizes are summed first so that progress can be given as a share of the whole
    // domain. The output is closed after the last VOB and not between VOBs, because one output
    // file may hold sectors of several.
    void run() {
        for (const auto& vob : m_streams.vobs) {
            std::error_code error;
            const auto size = std::filesystem::file_size(vob->fileName, error);
            // A size that cannot be read just leaves the total smaller; scanVob is where an
            // unopenable file becomes fatal.
            if (!error) m_totalSectors += static_cast<std::int64_t>(size / base::kSectorBytes);
        }
        int vobId = 0;
        for (const auto& vob : m_streams.vobs) {
            vob->vobId = ++vobId;
            scanVob(*vob);
        }
        closeOutput();
        printVobuLine();
    }

private:
    // 512 sectors of 2048 bytes make one megabyte. The line ends in a carriage return so that the
    // next one overwrites it.
    void printVobuLine() {
        logMessage(LogLevel::Warning, "STAT: VOBU %d at %dMB, %d PGCS\r", m_domainVobus,
                   m_domainSector / 512, static_cast<int>(m_streams.pgcs.size()));
    }

    void scanVob(VobDescription& vob) {
        logMessage(LogLevel::Warning, "\nSTAT: Processing %s...\n", vob.fileName.c_str());
        base::File input = base::File::openForReading(vob.fileName);
        if (!input) base::fatal("ERR:  Error opening %s\n", input.error().c_str());
        m_vob = &vob;
        m_baseTime = 0;
        // -1 lies below any SCR, so the first pack of a VOB passes the order check whatever the
        // previous VOB ended on.
        m_lastScr = -1;
        m_vobu = nullptr;
        m_carry.clear();
        m_prevVideoSector = 0;
        for (auto& follower : m_mpegAudio) follower = {};

        // Sectors are read in batches into the free slots after the accepted ones and processed
        // in place; [m_next, m_pending) are read but not yet processed.
        for (;;) {
            // Space behind the accepted sectors is used up before anything is written. If 3
            // sectors of a full batch were dropped, 125 stay buffered and the next read asks for
            // 3.
            if (m_buffered == kSlots) flush();
            const std::size_t room = static_cast<std::size_t>(kSlots - m_buffered) * base::kSectorBytes;
            const std::optional<std::size_t> read = input.read(slot(m_buffered), room);
            // A failed read ends this VOB as the end of the file would; the sectors accepted so
            // far stay in the output.
            if (!read) {
                logMessage(LogLevel::Warning, "WARN: Error reading %s\n", input.error().c_str());
                break;
            }
            const std::size_t got = *read;
            m_next = m_buffered;
            m_pending = m_buffered + static_cast<int>(got / base::kSectorBytes);
            // Both bounds can change inside processSector: when it starts a new output file,
            // nextFile moves the unprocessed sectors to the front and renumbers them. Do not cache
            // m_next or m_pending across the call.
            while (m_next < m_pending) {
                ++m_sectorsRead;
                if (m_settings.kind == DomainKind::Titles && m_settings.progress &&
                    m_totalSectors > 0)
                    m_settings.progress(0, static_cast<int>(m_sectorsRead * 100 / m_totalSectors));
                processSector();
                ++m_next;
            }
            // A read shorter than the room offered is taken as the end of the file. With 5000
            // bytes, two sectors are processed and the last 904 bytes are ignored.
            if (got < room) {
                if (got % base::kSectorBytes)
                    logMessage(LogLevel::Warning,
                               "WARN: Ignoring %d bytes at the end of %s (not a whole sector)\n",
                               static_cast<int>(got % base::kSectorBytes), vob.fileName.c_str());
                break;
            }
        }
        input.close();
        if (m_settings.vobRead) m_settings.vobRead(vob.fileName);
        // This must come before the times are set, since closeVobu still counts start codes left
        // in the carried bytes towards the last VOBU.
        closeVobu();
        setVobuTimes(vob, frameDuration(frameRateCodeOf(m_streams.video)));
        keepLookedUpPackets(vob);
        m_vob = nullptr;
    }

    // m_buffer is never resized, so these pointers stay valid, but nextFile moves the contents,
    // after which a pointer taken earlier shows another sector.
    std::uint8_t* slot(int index) { return m_buffer.data() + index * base::kSectorBytes; }

    void processSector() {
        std::uint8_t* sector = slot(m_next);
        // The top two bits after the start code are 01 in an MPEG-2 pack header; an MPEG-1 pack
        // fails this test and is not re-timed.
        const bool packHeader = isStartCode(sector, 0xBA) && (sector[4] & 0xC0) == 0x40;
        int first = 14;
        if (packHeader) {
            // The low three bits count the stuffing bytes after the 14-byte header. With a value
            // of 2 there, the first packet starts at 16.
            first += sector[13] & 7;
            const std::int64_t scr = mpeg::readScrBase(sector);
            // Compared before re-timing, on the input's own clock. Equal values pass; a step back
            // within a VOB is fatal.
            if (scr < m_lastScr) base::fatal("ERR:  SCR moves backwards, remultiplex input.\n");
            m_lastScr = scr;
            // Until a VOBU is open, each pack moves the base, so it settles on the SCR of the
            // first NAV pack. SCRs of 1000, 1500 (NAV) and 1900 give a base of 1500, and the last
            // two are written as 0 and 400.
            if (!m_vobu) m_baseTime = scr;
            mpeg::writeScrBase(sector, scr - m_baseTime);
            SectorPes pes;
            if (parseSectorPes(sector, first, pes) &&
                (pes.streamId == 0xBD || (pes.streamId >= 0xC0 && pes.streamId <= 0xEF))) {
                // An offset of 0 means the field is absent. The stamps are rewritten in the sector
                // itself, so whatever reads them further down gets times relative to the VOB's
                // start.
                for (const int offset : {pes.ptsOffset, pes.dtsOffset}) {
                    if (!offset) continue;
                    // The prefix stays: it tells a PTS from a DTS.
                    std::uint8_t* field = sector + offset;
                    mpeg::writeTimeStamp(field, field[0] >> 4,
                                         mpeg::readTimeStamp(field) - m_baseTime);
                }
            }
        }

        bool nav = false;
        // A NAV pack is known by its layout: the system header at 14 takes 6 bytes of start code
        // and length plus 18 of content, which puts the first private packet at 38 and the second
        // at 1024. A sector with another layout gets a warning and continues as an ordinary one.
        if (isStartCode(sector + 14, 0xBB)) {
            if (isStartCode(sector + 38, 0xBF) && isStartCode(sector + 1024, 0xBF))
                nav = true;
            else
                logMessage(LogLevel::Warning,
                           "WARN: System header found, but PCI/DSI information is not where "
                           "expected\n\t(make sure your system header is 18 bytes!)\n");
        }
        // Sectors ahead of the first NAV pack belong to no VOBU. Returning here leaves m_buffered
        // alone, so a later accepted sector takes over the slot. Past this point m_vobu is set or
        // about to be.
        if (!nav && !m_vobu) {
            logMessage(LogLevel::Warning, "WARN: Skipping sector, waiting for first VOBU...\n");
            return;
        }

        // This has to happen before the VOBU record is filled, as the record stores the file
        // number and the sector within that file. The current sector moves too, so the pointer is
        // replaced.
        if (m_fileSectors >= m_fileLimit) sector = nextFile();
        // Opening waits for the first accepted sector, both at the start and after nextFile has
        // closed a full file.
        if (!m_out) openOutput();

        if (nav) {
            // The old VOBU is finished before emplace_back, which may reallocate the records and
            // leave m_vobu dangling.
            closeVobu();
            VobuRecord& record = m_vob->vobus.emplace_back();
            record.sector = m_domainSector;
            record.lastSector = m_domainSector;
            record.fileSector = m_fileSectors;
            record.fileNumber = m_fileNumber;
            // The sector has been re-timed by now, so this SCR and the header copy below are on
            // the VOB's own clock; the first VOBU of a VOB that has a pack header gets 0.
            record.scr = packHeader ? mpeg::readScrBase(sector) : 0;
            std::memcpy(record.headerCopy.data(), sector, record.headerCopy.size());
            m_vobu = &record;
            m_gopCount = 0;
            m_referenceTemporal = -1;
            m_pendingReference = false;
            m_pictureLeading = false;
            ++m_domainVobus;
            if (m_vob->vobus.size() % 16 == 0) printVobuLine();
        }
        m_vobu->lastSector = m_domainSector;
        walkPackets(sector, first);

        // Video is followed on stream E0 and MPEG audio on C0 to C7, one follower for each.
        // Packets of other streams are copied without being described.
        SectorPes pes;
        if (!nav && parseSectorPes(sector, first, pes)) {
            if (pes.streamId == 0xE0)
                videoPacket(sector, pes);
            else if (pes.streamId == 0xBD || (pes.streamId >= 0xC0 && pes.streamId <= 0xC7))
                audioPacket(sector, pes);
        }

        // The counters move after the packet handlers, so inside those m_domainSector is the
        // address of the sector at hand.
        ++m_domainSector;
        ++m_fileSectors;
        // Sectors dropped earlier in the batch leave a hole to close.
        if (m_next != m_buffered) std::memcpy(slot(m_buffered), sector, base::kSectorBytes);
        // The flag goes with the slot the sector ends up in, not the one it was read into, because
        // flush looks at accepted slots.
        m_navSlots[static_cast<std::size_t>(m_buffered)] = nav;
        ++m_buffered;
    }

    // A program end code right after a padding packet would end the stream early for players.
    void walkPackets(std::uint8_t* sector, int pos) {
        while (pos + 6 <= base::kSectorBytes && sector[pos] == 0 && sector[pos + 1] == 0 &&
               sector[pos + 2] == 1 && sector[pos + 3] >= 0xBD && sector[pos + 3] <= 0xEF) {
            // The length field does not count the 6 bytes before the payload, hence the 6 in the
            // end position.
            const int length = static_cast<int>(readBe16(sector + pos + 4));
            const int end = pos + 6 + length;
            if (end > base::kSectorBytes - 4) break;
            // The end code is absorbed into the padding. A packet at 2000 with length 38 ends at
            // 2044; if the end code fills the last four bytes, the length becomes 42, those bytes
            // become zero and the packet ends at 2048.
            if (sector[pos + 3] == 0xBE && isStartCode(sector + end, 0xB9)) {
                sector[pos + 4] = static_cast<std::uint8_t>((length + 4) >> 8);
                sector[pos + 5] = static_cast<std::uint8_t>(length + 4);
                std::memset(sector + end, 0, 4);
                pos = end + 4;
                continue;
            }
            pos = end;
        }
    }

    // closeOutput comes first because it needs the old file's sector count and number. It also
    // empties the accepted slots, so the front of the buffer is free. m_domainSector is not reset:
    // domain addresses run on across files.
    std::uint8_t* nextFile() {
        closeOutput();
        if (m_settings.kind != DomainKind::Titles) base::fatal("\nERR:  Menu VOB reached 1gb\n");
        ++m_fileNumber;
        m_fileSectors = 0;
        // The accepted slots are written; move the current sector and the unprocessed rest of
        // the batch to the front.
        std::memmove(slot(0), slot(m_next),
                     static_cast<std::size_t>(m_pending - m_next) * base::kSectorBytes);
        m_pending -= m_next;
        m_next = 0;
        return slot(0);
    }

    void openOutput() {
        m_out = base::File::create(outputVobName(m_settings.outputBase, m_fileNumber));
        if (!m_out) base::fatal("ERR:  Error opening %s\n", m_out.error().c_str());
    }

    // The file as long as its sectors, its last one a NAV pack still to come or not.
    void closeOutput() {
        // The buffered sectors belong to the file being closed, so they have to be written before
        // its size is set.
        flush();
        if (m_out && !m_out.setSize(static_cast<std::uint64_t>(m_fileSectors) * base::kSectorBytes))
            writeFailed();
        if (!m_out.close()) writeFailed();
    }

    // NAV packs are left out: the fixer writes each of them whole once the VOBUs are known, so
    // writing them here too would only write their bytes twice.
    void flush() {
        // All buffered sectors lie in the current file, so the first one's place follows from the
        // two counts. With 300 sectors in the file, 128 buffered and NAV packs in slots 0 and 15,
        // file sectors 173 to 186 and 188 to 299 are written in two calls.
        const int firstFileSector = m_fileSectors - m_buffered;
        for (int run = 0; run < m_buffered;) {
            if (m_navSlots[static_cast<std::size_t>(run)]) {
                ++run;
                continue;
            }
            int end = run;
            while (end < m_buffered && !m_navSlots[static_cast<std::size_t>(end)]) ++end;
            const std::uint64_t at =
                static_cast<std::uint64_t>(firstFileSector + run) * base::kSectorBytes;
            if (!m_out.writeAt(at, slot(run), static_cast<std::size_t>(end - run) * base::kSectorBytes))
                writeFailed();
            run = end;
        }
        m_buffered = 0;
    }

    [[noreturn]] void writeFailed() const {
        base::fatal("ERR:  Error writing data to %s\n", m_out.error().c_str());
    }

    // ---- video ----

    void videoPacket(std::uint8_t* sector, const SectorPes& pes) {
        // Start codes can straddle packets, so the last bytes of the previous video packet are put
        // in front of this payload and the two are searched as one. The joined bytes are a copy;
        // changes meant for the output must go to sector.
        m_vobu->hasVideo = true;
        if (pes.ptsOffset && m_vobu->firstVideoTime == kUnsetTime)
            m_vobu->firstVideoTime = mpeg::readTimeStamp(sector + pes.ptsOffset);
        const int payloadSize = pes.end - pes.payload;
        const int carryLength = static_cast<int>(m_carry.size());
        std::uint8_t joined[kCarry + base::kSectorBytes];
        std::copy(m_carry.begin(), m_carry.end(), joined);
        std::copy(sector + pes.payload, sector + pes.end, joined + carryLength);
        const int length = carryLength + payloadSize;

        VideoAttributes& video = m_streams.video;
        // While the format is open, the packet is searched for a sequence extension first. The
        // extension follows its sequence header, yet startCode already needs the format at the
        // header to choose the aspect code.
        if (!video.mpegFormat.isSet()) {
            for (int i = 0; i + 4 < length; ++i)
                if (isStartCode(joined + i, 0xB5) && (joined[i + 4] >> 4) == 1)
                    noteSequenceExtension(video);
        }
        // Stopping 7 bytes short gives startCode 8 readable bytes. Of 2000 joined bytes, positions
        // 0 to 1992 are examined and 1993 to 1999 are carried, so no position is examined twice.
        for (int i = 0; i + kCarry < length; ++i) {
            if (joined[i] || joined[i + 1] || joined[i + 2] != 1) continue;
            // A code that starts in the carried bytes belongs to the sector they came from.
            const int codeSector = i < carryLength ? m_prevVideoSector : m_domainSector;
            // At most 7 bytes are carried, so byte 7 of a header lies in the current sector even
            // if the header starts in the one before. With 7 carried bytes and i = 3, it is
            // payload byte 3.
            std::uint8_t* aspectByte = sector + pes.payload + (i + 7 - carryLength);
            startCode(joined + i, length - i, codeSector, aspectByte);
        }
        if (!video.mpegFormat.isSet())
            setAttribute(video.mpegFormat, kMpeg1, "mpeg format", WordList::MpegFormat);
        const int keep = std::min(length, kCarry);
        m_carry.assign(joined + length - keep, joined + length);
        m_prevVideoSector = m_domainSector;
    }

    // The start codes still waiting for bytes when their VOBU ends.
    void flushVideo() {
        // Shorter codes matter here: a sequence end code in the last four bytes of a VOBU is found
        // by this pass. The length checks in startCode turn away headers that are cut off.
        // Clearing the carry keeps these bytes from being joined to the next VOBU's.
        const int length = static_cast<int>(m_carry.size());
        for (int i = 0; i + 3 < length; ++i)
            if (!m_carry[i] && !m_carry[i + 1] && m_carry[i + 2] == 1)
                startCode(m_carry.data() + i, length - i, m_prevVideoSector, nullptr);
        m_carry.clear();
    }

    // A reference picture's end is known once the next header turns up, so the sector where that
    // header starts is recorded. The list stops at three, the number a NAV pack takes.
    void closeReference(int sector) {
        if (!m_pendingReference) return;
        m_pendingReference = false;
        if (m_vobu->referenceSectors.size() < 3) m_vobu->referenceSectors.push_back(sector);
    }

    // code points at 00 00 01 xx with available bytes readable; aspectByte is where the sequence
    // header's aspect nibble lies in the output sector (null when not at hand).
    void startCode(const std::uint8_t* code, int available, int codeSector,
                   std::uint8_t* aspectByte) {
        VideoAttributes& video = m_streams.video;
        const bool mpeg2 = video.mpegFormat.index == kMpeg2;
        // The length checks below matter for calls from flushVideo; videoPacket passes at least 8
        // bytes.
        switch (code[3]) {
            case 0x00: {
                if (available < 6) return;
                closeReference(codeSector);
                const int temporal = code[4] << 2 | code[5] >> 6;
                const int type = (code[5] >> 3) & 7;
                m_pictureLeading = false;
                // In the VOBU's first GOP, pictures numbered below its first picture are shown
                // before it. If the stream order is 2, 0, 1, 5, then 0 and 1 are leading.
                // Numbering restarts with each GOP, so later GOPs are not compared.
                if (m_gopCount == 1) {
                    if (m_referenceTemporal < 0)
                        m_referenceTemporal = temporal;
                    else if (temporal < m_referenceTemporal)
                        m_pictureLeading = true;
                }
                if (type == 1 || type == 2) m_pendingReference = true;
                // MPEG-1 pictures are whole frames of two fields. For MPEG-2 the count waits for
                // the picture coding extension, where the field structure is given.
                if (!mpeg2) {
                    m_vobu->fieldCount += 2;
                    if (m_pictureLeading) m_vobu->leadingFields += 2;
                }
                break;
            }
            case 0xB3: {
                if (available < 8) return;
                closeReference(codeSector);
                // Width and height are 12 bits each and share the middle byte: 2D 02 40 reads as
                // 720 by 576.
                const int width = code[4] << 4 | code[5] >> 4;
                const int height = (code[5] & 15) << 8 | code[6];
                const int aspect = code[7] >> 4;
                noteSequenceHeader(video, width, height, aspect, code[7] & 15);
                // The authored aspect replaces the upper nibble, and the frame rate in the lower
                // one stays. For MPEG-2 at 16:9, 23 becomes 33 (hexadecimal).
                if (aspectByte && video.aspectRatio.isSet()) {
                    const int authored =
                        lowestAspectCode(video.aspectRatio.index, video.tvFormat.index, mpeg2);
                    *aspectByte = static_cast<std::uint8_t>(authored << 4 | (*aspectByte & 15));
                }
                break;
            }
            case 0xB5: {
                if (available < 5) return;
                const int id = code[4] >> 4;
                if (id == 1) {
                    closeReference(codeSector);
                    noteSequenceExtension(video);
                } else if (id == 2) {
                    closeReference(codeSector);
                    noteDisplayExtension(video, (code[4] >> 1) & 7);
                } else if (id == 8 && available >= 8) {
                    // Structure 3 is a full frame with two fields, other values a single field,
                    // and the repeat bit adds one: a frame with a repeated field counts 3. The
                    // reference is not closed here because this extension is part of the picture
                    // itself.
                    const int structure = code[6] & 3;
                    const int fields = (structure == 3 ? 2 : 1) + ((code[7] >> 1) & 1);
                    m_vobu->fieldCount += fields;
                    if (m_pictureLeading) m_vobu->leadingFields += fields;
                }
                break;
            }
            case 0xB7:
                m_vobu->hasSequenceEnd = true;
                break;
            case 0xB8:
                closeReference(codeSector);
                ++m_gopCount;
                if (m_gopCount > 1) m_pictureLeading = false;
                break;
            default:
                break;
        }
    }

    void closeVobu() {
        if (!m_vobu) return;
        // Carried bytes may hold the header that ends a pending reference picture, so they are
        // handled before the pending mark is dropped. The mark must not reach the next VOBU, where
        // it would record a foreign sector.
        flushVideo();
        m_pendingReference = false;
    }

    // ---- audio and sub-picture ----

    void audioPacket(const std::uint8_t* sector, const SectorPes& pes) {
        // Channels are grouped by format in eights: AC-3 from 0, MPEG audio from 8, LPCM from 16
        // and DTS from 24, then sub-pictures from 32. channelOf in the fixer relies on the same
        // numbers.
        const std::uint8_t* payload = sector + pes.payload;
        const int size = pes.end - pes.payload;
        int channel = -1;
        bool dts = false;
        if (pes.streamId != 0xBD) {
            const int stream = pes.streamId - 0xC0;
            channel = 8 + stream;
            int frames = 0;
            bool carried = false;
            m_mpegAudio[stream].follow(payload, size, frames, carried);
            noteMpegAudio(m_vob->channelAttributes[channel]);
            auto& list = m_vob->channels[channel];
            // 2160 ticks are one MPEG audio frame, 1152 samples at 48 kHz. A carried frame
            // lengthens the previous entry, before a new entry is added.
            if (carried && !list.empty()) list.back().end += 2160;
            if (!pes.ptsOffset) {
                // No frame of its own starts here; frames found still belong to the last entry.
                if (!list.empty()) list.back().end += frames * 2160;
                return;
            }
            const std::int64_t start = mpeg::readTimeStamp(sector + pes.ptsOffset);
            addEntry(channel, start, start + frames * 2160, false);
            return;
        }
        if (!pes.ptsOffset || size < 1) return;
        const std::int64_t start = mpeg::readTimeStamp(sector + pes.ptsOffset);
        const int substream = payload[0];
        std::int64_t end = start;
        if (substream >= 0x80 && substream <= 0x87) {
            channel = substream - 0x80;
            if (size < 4) return;
            // An AC-3 frame of 1536 samples lasts 2880 ticks at 48 kHz, so a count of 4 covers
            // 11520 ticks.
            end = start + payload[1] * 2880;
            // The pointer counts from its own last byte, so 1 means the byte right after the
            // 4-byte header. If it points past this packet, the attributes are left for another
            // one.
            const int unit = 3 + static_cast<int>(readBe16(payload + 2));
            if (unit < size)
                noteAc3Header(m_vob->channelAttributes[channel], payload + unit,
                              static_cast<std::size_t>(size - unit));
        } else if (substream >= 0xA0 && substream <= 0xA7) {
            channel = 16 + substream - 0xA0;
            if (size < 6) return;
            // An LPCM frame lasts 1/600 second, which is 150 ticks.
            end = start + payload[1] * 150;
            noteLpcmHeader(m_vob->channelAttributes[channel], payload[5]);
        } else if (substream >= 0x88 && substream <= 0x8F) {
            channel = 24 + substream - 0x88;
            // No duration is worked out for DTS: the entry has zero length until the next one
            // starts.
            dts = true;
        } else if (substream >= 0x20 && substream <= 0x3F) {
            channel = 32 + substream - 0x20;
        } else {
            return;
        }
        addEntry(channel, start, end, dts);
    }

    void addEntry(int channel, std::int64_t start, std::int64_t end, bool dts) {
        if (channel < 0 || channel >= kChannelCount) {
            logMessage(LogLevel::Warning, "WARN: Invalid audio channel %d\n", channel);
            return;
        }
        auto& list = m_vob->channels[channel];
        // Entries of a channel are kept end to end. An audio gap or a step back is reported, and
        // either way the previous entry is then made to end at the new start: after 0 to 8640, a
        // start at 9000 stretches it to 9000. Gaps between sub-pictures are normal and pass
        // without a warning.
        if (!list.empty()) {
            PacketTime& previous = list.back();
            if (dts) previous.end = start;
            const char* problem = nullptr;
            if (channel < kFirstSubpictureChannel && previous.end < start)
                problem = "WARN: Discontinuity in audio channel %d; please remultiplex input.\n";
            else if (start < previous.end)
                problem =
                    "WARN: Audio pts for channel %d moves backwards; please remultiplex "
                    "input.\n";
            if (problem) {
                logMessage(LogLevel::Warning, problem, channel);
                logMessage(LogLevel::Warning,
                           "WARN: Previous sector: %s - %s\nWARN: Current sector: %s - %s\n",
                           formatTime(previous.start).c_str(), formatTime(previous.end).c_str(),
                           formatTime(start).c_str(), formatTime(end).c_str());
            }
            previous.end = start;
        }
        list.push_back({start, end, m_domainSector});
    }

    StreamDescription& m_streams;
    const ScanSettings& m_settings;
    std::vector<std::uint8_t> m_buffer;
    std::array<bool, kSlots> m_navSlots{};  // which accepted slots hold a NAV pack
    int m_buffered = 0;                     // accepted sectors at the front of m_buffer
    int m_next = 0;                         // the sector being processed
    int m_pending = 0;                      // end of the sectors read
    base::File m_out;
    int m_fileNumber;
    int m_fileLimit;
    // Counts accepted sectors, including those still in the buffer, and restarts at 0 with each
    // output file.
    int m_fileSectors = 0;
    int m_domainSector = 0;
    int m_domainVobus = 0;
    std::int64_t m_totalSectors = 0;
    std::int64_t m_sectorsRead = 0;

    VobDescription* m_vob = nullptr;
    // Points into the VOB's vector of records, so it has to be set anew after each append.
    VobuRecord* m_vobu = nullptr;  // the open VOBU (the VOB's last record)
    std::int64_t m_baseTime = 0;
    std::int64_t m_lastScr = -1;
    std::vector<std::uint8_t> m_carry;
    int m_prevVideoSector = 0;
    int m_gopCount = 0;
    // -1 until the first picture after the VOBU's first GOP header has been seen.
    int m_referenceTemporal = -1;
    bool m_pendingReference = false;
    bool m_pictureLeading = false;
    MpegAudioFollower m_mpegAudio[8];
};

}  // namespace

std::string outputVobName(const std::string& base, int fileNumber) {
    if (fileNumber < 0) return base + ".VOB";
    return base + "_" + std::to_string(fileNumber) + ".VOB";
}

std::string formatTime(std::int64_t ticks) {
    const bool negative = ticks < 0;
    // The sign is split off first because integer division would lose it for times under a second:
    // -45000 prints as -0.500. Milliseconds are cut, not rounded.
    const std::int64_t magnitude = negative ? -ticks : ticks;
    char text[48];
    std::snprintf(text, sizeof text, "%s%lld.%03lld", negative ? "-" : "",
                  static_cast<long long>(magnitude / 90000),
                  static_cast<long long>(magnitude / 90 % 1000));
    return text;
}

void scanDomain(StreamDescription& streams, const ScanSettings& settings) {
    // A scanner serves for one run, since its counters are not reset at the start of run.
    DomainScanner scanner(streams, settings);
    scanner.run();
}

}  // namespace tavrel::author
