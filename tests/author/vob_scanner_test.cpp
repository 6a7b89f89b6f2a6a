// SPDX-License-Identifier: GPL-3.0-or-later
#include "author/vob_scanner.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <sstream>

#include "author/vobu_fixer.h"
#include "base/fatal_error.h"
#include "scan_helpers.h"
#include "support/file_size_limit.h"
#include "support/log_capture.h"
#include "support/process.h"

using namespace tavrel::author;
using namespace tavrel::testing;
using tavrel::base::FatalError;

namespace {

Bytes fileBytes(const std::string& path) {
    const std::string text = readFile(path);
    return Bytes(text.begin(), text.end());
}

std::uintmax_t fileSize(const std::string& path) {
    std::error_code error;
    const auto size = std::filesystem::file_size(path, error);
    return error ? 0 : size;
}

}  // namespace

TEST(VobScanner, DropsSectorsBeforeTheFirstNavPack) {
    LogCapture log;
    ScanDomain domain;
    VobBuilder b(5000);
    b.lpcm(9000, 6);
    b.lpcm(9900, 6);
    const int before = b.sectors();
    VobBuilder song = songVob(2, b.scr());
    b.bytes().insert(b.bytes().end(), song.bytes().begin(), song.bytes().end());
    VobDescription& vob = domain.add("a.vob", b);
    domain.scan();

    EXPECT_EQ(log.count("WARN: Skipping sector, waiting for first VOBU...\n"), before);
    const Bytes out = fileBytes(domain.base() + "_1.VOB");
    ASSERT_EQ(out.size(), song.bytes().size());
    ASSERT_EQ(vob.vobus.size(), 2u);
    EXPECT_EQ(vob.vobus[0].sector, 0);
    EXPECT_EQ(vob.vobus[1].sector, 1 + 1 + 50);  // NAV, still, 50 audio packs
    // Apart from the re-timed time stamps the copied packs are the input's (here the still's
    // payload after its packet header); the NAV pack is the fixer's to write.
    const std::size_t payload = kPack + 14 + 9 + out[kPack + 22];
    EXPECT_TRUE(std::equal(out.begin() + payload, out.begin() + 2 * kPack,
                           song.bytes().begin() + payload));
    EXPECT_TRUE(std::all_of(out.begin(), out.begin() + kPack, [](auto b) { return b == 0; }));
}

// A build removes each song VOB as soon as it is told the VOB was read whole.
TEST(VobScanner, TellsEachInputOnceReadWholeAndNeverReadsItAgain) {
    ScanDomain domain;
    VobBuilder first = songVob(2, 0);
    VobBuilder second = songVob(3, 0);
    domain.add("first.vob", first);
    domain.add("second.vob", second);
    std::vector<std::string> told;
    ScanSettings settings;
    settings.outputBase = domain.base();
    settings.vobRead = [&](const std::string& vob) {
        told.push_back(std::filesystem::path(vob).filename().string());
        std::filesystem::remove(vob);
    };
    scanDomain(domain.streams, settings);
    EXPECT_EQ(told, (std::vector<std::string>{"first.vob", "second.vob"}));
    EXPECT_EQ(fileBytes(domain.base() + "_1.VOB").size(),
              first.bytes().size() + second.bytes().size());
    ASSERT_EQ(domain.streams.vobs.size(), 2u);
    EXPECT_EQ(domain.streams.vobs[1]->vobus.front().sector, first.sectors());
}

TEST(VobScanner, SystemHeaderLongerThan18BytesIsNotANavPack) {
    LogCapture log;
    ScanDomain domain;
    VobBuilder b(0);
    b.nav(24);
    VobBuilder song = songVob(1, b.scr());
    b.bytes().insert(b.bytes().end(), song.bytes().begin(), song.bytes().end());
    VobDescription& vob = domain.add("a.vob", b);
    domain.scan();
    EXPECT_EQ(log.count("WARN: System header found, but PCI/DSI information is not where "
                        "expected\n\t(make sure your system header is 18 bytes!)\n"),
              1);
    EXPECT_EQ(log.count("WARN: Skipping sector"), 1);
    EXPECT_EQ(vob.vobus.size(), 1u);
}

TEST(VobScanner, OutputClockStartsAtZeroAtTheFirstVobu) {
    LogCapture log;
    ScanDomain domain;
    const std::int64_t scr = 900000;
    VobBuilder b(scr, 300);
    b.nav();
    b.video(scr + 9000, stillFrame(720, 480, 2, 4), scr + 6000);
    b.lpcm(scr + 9000, 6);
    VobDescription& vob = domain.add("a.vob", b);
    domain.scan();

    const Bytes out = fileBytes(domain.base() + "_1.VOB");
    ASSERT_EQ(out.size(), 3u * kPack);
    EXPECT_EQ(getScr(out.data()), 0);
    EXPECT_EQ(getScr(out.data() + kPack), 300);
    EXPECT_EQ(getTimeStamp(out.data() + kPack + 23), 9000);  // video PTS
    EXPECT_EQ(getTimeStamp(out.data() + kPack + 28), 6000);  // video DTS
    EXPECT_EQ(getTimeStamp(out.data() + 2 * kPack + 23), 9000);
    EXPECT_EQ(out[kPack + 23] >> 4, 3);  // the PTS prefix of a PTS+DTS pair stays
    EXPECT_EQ(vob.vobus[0].scr, 0);
    EXPECT_EQ(getScr(vob.vobus[0].headerCopy.data()), 0);
    EXPECT_EQ(vob.vobus[0].firstVideoTime, 9000);
    EXPECT_EQ(vob.channels[16].at(0).start, 9000);
}

TEST(VobScanner, ClockReferenceMovingBackwardsIsFatal) {
    LogCapture log;
    ScanDomain domain;
    VobBuilder b(90000, 300);
    b.nav();
    b.lpcm(99000, 6);
    b.setScr(80000);
    b.lpcm(99900, 6);
    domain.add("a.vob", b);
    EXPECT_THROW(domain.scan(), FatalError);
    EXPECT_EQ(log.count("ERR:  SCR moves backwards, remultiplex input.\n"), 1);
}

TEST(VobScanner, ProgramEndCodeAfterPaddingBecomesPadding) {
    ScanDomain domain;
    VobBuilder b = songVob(1);
    // Last pack: an LPCM packet, a padding packet, then a program end code.
    Bytes sector(kPack, 0);
    putPackHeader(sector.data(), b.scr());
    VobBuilder tail(b.scr());
    tail.lpcm(9000 + 27000 + 45000, 6, 1000);
    std::copy(tail.bytes().begin(), tail.bytes().end(), sector.begin());
    const int padding = 14 + 6 + 3 + 5 + 7 + 1000;  // where the builder's padding starts
    ASSERT_EQ(sector[padding + 3], 0xBE);
    const int paddingLength = kPack - padding - 6 - 4;
    sector[padding + 4] = static_cast<std::uint8_t>(paddingLength >> 8);
    sector[padding + 5] = static_cast<std::uint8_t>(paddingLength);
    const int end = padding + 6 + paddingLength;
    sector[end] = 0;
    sector[end + 1] = 0;
    sector[end + 2] = 1;
    sector[end + 3] = 0xB9;
    b.raw(sector);
    domain.add("a.vob", b);
    domain.scan();

    const Bytes out = fileBytes(domain.base() + "_1.VOB");
    const std::uint8_t* last = out.data() + out.size() - kPack;
    EXPECT_EQ(last[padding + 3], 0xBE);
    EXPECT_EQ((last[padding + 4] << 8 | last[padding + 5]), paddingLength + 4);
    EXPECT_EQ(Bytes(last + end, last + end + 4), Bytes(4, 0));
}

TEST(VobScanner, MpegAudioHeaderSplitOverTwoPacketsCountsInTheFirst) {
    LogCapture log;
    ScanDomain domain;
    VobBuilder b(0, 300);
    b.nav();
    // 576-byte frames; the first packet holds frame 1 and the first two bytes of frame 2.
    Bytes stream;
    for (int i = 0; i < 4; ++i) {
        Bytes frame = mpegAudioFrame();
        stream.insert(stream.end(), frame.begin(), frame.end());
    }
    b.mpegAudio(9000, Bytes(stream.begin(), stream.begin() + 578));
    b.mpegAudio(9000 + 2 * 2160, Bytes(stream.begin() + 578, stream.end()));
    VobDescription& vob = domain.add("a.vob", b);
    domain.scan();

    const auto& list = vob.channels[8];
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0].start, 9000);
    EXPECT_EQ(list[0].end, 9000 + 2 * 2160);  // frame 1 and the split frame 2
    EXPECT_EQ(list[1].start, 9000 + 2 * 2160);
    EXPECT_EQ(list[1].end, 9000 + 4 * 2160);  // frames 3 and 4
    EXPECT_EQ(log.count("WARN: Discontinuity"), 0);
    EXPECT_EQ(log.count("moves backwards"), 0);
    EXPECT_EQ(vob.channelAttributes[8].samplingRate.index, kRate48k);
}

TEST(VobScanner, AudioGapsAndOverlapsAreReported) {
    LogCapture log;
    ScanDomain domain;
    VobBuilder b(0, 300);
    b.nav();
    b.lpcm(9000, 6);   // ends 9900
    b.lpcm(10800, 6);  // gap: starts after 9900
    b.lpcm(11000, 6);  // overlaps: starts before 11700
    VobDescription& vob = domain.add("a.vob", b);
    domain.scan();
    EXPECT_EQ(log.count("WARN: Discontinuity in audio channel 16; please remultiplex input.\n"), 1);
    EXPECT_EQ(log.count("WARN: Audio pts for channel 16 moves backwards; please remultiplex "
                        "input.\n"),
              1);
    EXPECT_NE(log.log().find("WARN: Previous sector: 0.100 - 0.110\nWARN: Current sector: "
                             "0.120 - 0.130\n"),
              std::string::npos);
    // Each entry ends where the next one starts.
    EXPECT_EQ(vob.channels[16][0].end, 10800);
    EXPECT_EQ(vob.channels[16][1].end, 11000);
    EXPECT_EQ(vob.channels[16][2].end, 11900);
}

TEST(VobScanner, SongVobuTimesComeFromAudioOnTheFrameGrid) {
    LogCapture log;
    ScanDomain domain;
    VobDescription& vob = domain.add("song.vob", songVob(4));
    domain.scan();
    ASSERT_EQ(vob.vobus.size(), 4u);
    const auto& v = vob.vobus;
    EXPECT_TRUE(v[0].hasVideo);
    EXPECT_TRUE(v[0].hasSequenceEnd);
    EXPECT_EQ(v[0].fieldCount, 2);
    EXPECT_EQ(v[0].videoStart, 9000);
    EXPECT_EQ(v[0].videoEnd, 9000 + 3003);
    EXPECT_FALSE(v[1].hasVideo);
    // Audio of VOBU 1 starts at 54000; 15 NTSC frames after 9000 is 54045.
    EXPECT_EQ(v[1].startTime, 54045);
    EXPECT_EQ(v[0].endTime, 54045);
    EXPECT_EQ(v[2].startTime, 54045 + 15 * 3003);
    EXPECT_EQ(v[1].endTime, v[2].startTime);
    EXPECT_EQ(v[3].startTime, 54045 + 30 * 3003);
    EXPECT_EQ(v[3].endTime, 9000 + 4 * 45000);  // the largest audio end
    EXPECT_EQ(v[3].lastSector, 52 + 3 * 51 - 1);
    EXPECT_NE(log.log().find("\nINFO: Video pts = 0.100 .. 0.133\nINFO: Audio[16] pts = 0.100 .. "
                             "2.100\n"),
              std::string::npos);
    const auto& attributes = vob.channelAttributes[16];
    EXPECT_EQ(attributes.quantization.index, kQuant16);
    EXPECT_EQ(attributes.channels.index, 2);
    EXPECT_EQ(attributes.samplingRate.index, kRate48k);
    EXPECT_EQ(domain.streams.video.mpegFormat.index, kMpeg2);
    EXPECT_EQ(domain.streams.video.tvFormat.index, kNtsc);
}

TEST(VobScanner, NavPacksStillFindEachVobusAudioAfterThePacketListIsReduced) {
    LogCapture log;
    ScanDomain domain;
    VobDescription& vob = domain.add("song.vob", songVob(4));
    domain.scan();
    AudioAttributes pcm;
    pcm.format.index = kAudioPcm;
    pcm.streamNumber = 1;
    domain.streams.audio.push_back(pcm);

    // 200 packets, of which the first, the last and two around each VOBU's start are kept.
    const auto& packets = vob.channels[16];
    EXPECT_LE(packets.size(), 2u * 4 + 2);
    EXPECT_EQ(packets.front().start, 9000);
    EXPECT_EQ(packets.back().end, 9000 + 4 * 45000);
    // VOBU 0 (NAV 0, still 1) starts at 9000 with the packet in sector 2. VOBU v > 0 has its NAV
    // pack in sector 52 + 51 (v - 1) and starts on the frame grid just after its first packet
    // (54045 after 54000, ...), so the packet of its start is the one right after the NAV pack.
    const std::uint16_t expected[] = {2, 1, 1, 1};
    for (int v = 0; v < 4; ++v) {
        SCOPED_TRACE(v);
        const NavPackValues values = navPackValues(domain.streams, vob, v);
        ASSERT_EQ(values.audioSync.size(), 1u);
        EXPECT_EQ(values.audioSync[0], expected[v]);
    }
}

TEST(VobScanner, VobuWithoutTimeStampsGoesOnWhereTheSoundSentBeforeEnds) {
    // The clock runs behind the sound (the multiplexer sends audio ahead), so the SCR of a last
    // VOBU holding only the tail of a frame lies before the previous VOBU's start.
    LogCapture log;
    ScanDomain domain;
    VobBuilder b = songVob(2, 0);
    b.nav();
    b.lpcm(-1, 0);
    VobDescription& vob = domain.add("song.vob", b);
    domain.scan();
    ASSERT_EQ(vob.vobus.size(), 3u);
    EXPECT_EQ(log.count("WARN: Using SCR instead.\n"), 1);
    const auto& v = vob.vobus;
    EXPECT_EQ(v[1].startTime, 54045);
    // 100 packets of 6 frames from 9000 end at 99000; 15 frames after 54045 is 99090.
    EXPECT_EQ(v[2].startTime, 99090);
    EXPECT_EQ(v[1].endTime, 99090);
    EXPECT_EQ(v[2].endTime, 99090 + 3003);
    for (std::size_t i = 0; i < v.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_LT(v[i].startTime, v[i].endTime);
        if (i > 0) {
            EXPECT_EQ(v[i].startTime, v[i - 1].endTime);
        }
    }
}

TEST(VobScanner, FfprobeSeesTheRetimedAudio) {
    ScanDomain domain;
    domain.add("song.vob", songVob(2, 5400000));
    domain.scan();
    const ProcessResult probe =
        runProcess({"ffprobe", "-v", "error", "-select_streams", "a", "-show_entries", "packet=pts",
                    "-of", "csv=p=0", domain.base() + "_1.VOB"});
    ASSERT_EQ(probe.exitStatus, 0) << probe.errors;
    std::istringstream lines(probe.output);
    std::string line;
    std::vector<long> pts;
    while (std::getline(lines, line))
        if (!line.empty()) pts.push_back(std::stol(line));
    ASSERT_EQ(pts.size(), 100u);
    // ffmpeg reports stream times from the first time stamp it saw; steps must be 900 ticks.
    for (std::size_t i = 1; i < pts.size(); ++i) EXPECT_EQ(pts[i] - pts[i - 1], 900);
    EXPECT_EQ(getTimeStamp(fileBytes(domain.base() + "_1.VOB").data() + 2 * kPack + 23), 9000);
}

TEST(VobScanner, CountsFieldsLeadingPicturesAndReferenceSectors) {
    ScanDomain domain;
    VobBuilder b(0, 300);
    b.nav();
    // Decode order I2 B0 B1 P5 B3 B4: B0 and B1 are shown before the I picture. The slice sizes
    // put the B0 picture code across the first and second video pack.
    const Bytes head = join({sequenceHeader(720, 576, 2, 3), sequenceExtension(), groupOfPictures(),
                             picture(2, 1), pictureCodingExtension(3, false)});
    const int firstRoom = kPack - 23 - 5;
    const int sliceBytes = firstRoom - static_cast<int>(head.size()) - 4 - 2;
    const Bytes es = join({head, slice(sliceBytes),                         // pack 1 ends 00 00
                           picture(0, 3), pictureCodingExtension(3, true),  // B0: 3 fields
                           slice(50), picture(1, 3), pictureCodingExtension(3, false), slice(50),
                           picture(5, 2), pictureCodingExtension(3, false), slice(2100),
                           picture(3, 3), pictureCodingExtension(3, false), slice(50),
                           picture(4, 3), pictureCodingExtension(3, false), slice(50)});
    b.video(90000, es);
    const int videoPacks = b.sectors() - 1;
    VobDescription& vob = domain.add("a.vob", b);
    domain.scan();

    ASSERT_EQ(vob.vobus.size(), 1u);
    const VobuRecord& v = vob.vobus[0];
    EXPECT_EQ(videoPacks, 3);
    EXPECT_EQ(v.fieldCount, 3 + 2 + 2 + 2 + 2 + 2);
    EXPECT_EQ(v.leadingFields, 3 + 2);
    // I ends at the straddling B0 code (sector 1), P at the B3 code in sector 3.
    EXPECT_EQ(v.referenceSectors, (std::vector<int>{1, 3}));
    EXPECT_EQ(v.videoStart, 90000 - 5 * 3600 / 2);
    EXPECT_EQ(v.videoEnd, v.videoStart + 13 * 3600 / 2);
    EXPECT_EQ(domain.streams.video.tvFormat.index, kPal);
    EXPECT_EQ(domain.streams.video.resolution.index, kRes720Full);
}

TEST(VobScanner, LaterVobWithOtherAspectIsRewrittenToTheDomainsAspect) {
    LogCapture log;
    ScanDomain domain;
    domain.add("a.vob", songVob(1, 0, 720, 480, 2));
    domain.add("b.vob", songVob(1, 0, 720, 480, 3));
    domain.add("c.vob", songVob(1, 0, 720, 480, 3));
    domain.scan();
    EXPECT_EQ(log.count("WARN: attempt to update aspect ratio from 4:3 to 16:9; skipping\n"), 1);
    const Bytes out = fileBytes(domain.base() + "_1.VOB");
    const int still = kPack * 52 + kPack + 23 + 5;  // second VOB's still pack payload
    ASSERT_EQ(out[still + 3], 0xB3);
    EXPECT_EQ(out[still + 7] >> 4, 2);
    EXPECT_EQ(out[still + 7] & 15, 4);
}

TEST(VobScanner, TitlesContinueInTheNextFileAfter524272Sectors) {
    LogCapture log;
    ScanDomain domain;
    // Sparse input: a NAV pack and an audio pack, zero sectors up to the file limit, then a
    // second VOBU.
    VobBuilder head(0, 300);
    head.nav();
    head.lpcm(9000, 6);
    VobBuilder tail(head.scr(), 300);
    tail.nav();
    const std::string path = domain.folder.file("big.vob");
    head.save(path);
    {
        std::FILE* file = std::fopen(path.c_str(), "r+b");
        ASSERT_NE(file, nullptr);
        ASSERT_EQ(std::fseek(file, static_cast<long>(kMaxVobFileSectors) * kPack, SEEK_SET), 0);
        std::fwrite(tail.bytes().data(), 1, tail.bytes().size(), file);
        std::fclose(file);
    }
    auto description = std::make_unique<VobDescription>();
    description->fileName = path;
    VobDescription& vob = *description;
    domain.streams.vobs.push_back(std::move(description));
    int lastPercent = -1, calls = 0;
    domain.scan(DomainKind::Titles, 0, [&](int phase, int percent) {
        EXPECT_EQ(phase, 0);
        EXPECT_GE(percent, lastPercent);
        lastPercent = percent;
        ++calls;
    });
    EXPECT_EQ(calls, kMaxVobFileSectors + 1);
    EXPECT_EQ(lastPercent, 100);
    EXPECT_EQ(fileSize(domain.base() + "_1.VOB"), std::uintmax_t(kMaxVobFileSectors) * kPack);
    EXPECT_EQ(fileSize(domain.base() + "_2.VOB"), std::uintmax_t(kPack));
    ASSERT_EQ(vob.vobus.size(), 2u);
    EXPECT_EQ(vob.vobus[1].sector, kMaxVobFileSectors);
    EXPECT_EQ(vob.vobus[1].fileNumber, 2);
    EXPECT_EQ(vob.vobus[1].fileSector, 0);
    EXPECT_EQ(vob.vobus[0].fileNumber, 1);
    EXPECT_EQ(log.count("WARN: Cannot detect pts for VOBU if there is no audio or video\n"
                        "WARN: Using SCR instead.\n"),
              1);
    std::filesystem::remove(domain.base() + "_1.VOB");
}

TEST(VobScanner, MenuDomainLargerThanOneFileIsFatal) {
    LogCapture log;
    ScanDomain domain;
    domain.add("menu.vob", songVob(2));
    int calls = 0;
    EXPECT_THROW(domain.scan(DomainKind::TitlesetMenus, 10, [&](int, int) { ++calls; }),
                 FatalError);
    EXPECT_EQ(log.count("\nERR:  Menu VOB reached 1gb\n"), 1);
    EXPECT_EQ(calls, 0);  // no progress for menus
    EXPECT_EQ(fileSize(domain.base() + "_0.VOB"), 10u * kPack);
}

TEST(VobScanner, FirstVobuWithoutAudioOrVideoIsFatal) {
    LogCapture log;
    ScanDomain domain;
    VobBuilder b(0);
    b.nav();
    domain.add("a.vob", b);
    EXPECT_THROW(domain.scan(), FatalError);
    EXPECT_EQ(log.count("ERR:  Cannot infer pts for VOBU if there is no audio or video and it is "
                        "the\nERR:  first VOBU.\n"),
              1);
}

TEST(VobScanner, MissingInputNamesTheFile) {
    LogCapture log;
    ScanDomain domain;
    auto description = std::make_unique<VobDescription>();
    description->fileName = domain.folder.file("missing.vob");
    domain.streams.vobs.push_back(std::move(description));
    EXPECT_THROW(domain.scan(), FatalError);
    EXPECT_NE(log.log().find("ERR:  Error opening " + domain.folder.file("missing.vob") +
                             ": No such file or directory\n"),
              std::string::npos);
}

TEST(VobScanner, FullDiscNamesTheOutputFile) {
    LogCapture log;
    ScanDomain domain;
    domain.add("a.vob", songVob(2));
    const std::string output = domain.base() + "_1.VOB";
    {
        const tavrel::testing::FileSizeLimit full(1);
        EXPECT_THROW(domain.scan(), FatalError);
    }
    EXPECT_NE(log.log().find("ERR:  Error writing data to " + output + ": File too large\n"),
              std::string::npos)
        << log.log();
}

TEST(VobScanner, MalformedPacksStayInsideTheSector) {
    struct Case {
        const char* name;
        void (*damage)(Bytes& sector);
    };
    const Case cases[] = {
        {"packet length past the sector",
         [](Bytes& s) {
             s[18] = 0xFF;
             s[19] = 0xFF;
         }},
        {"PES header length past the packet", [](Bytes& s) { s[22] = 0xF0; }},
        {"garbage",
         [](Bytes& s) {
             for (std::size_t i = 4; i < s.size(); ++i) s[i] = i * 37;
         }},
        {"start code at the very end",
         [](Bytes& s) {
             s[17] = 0xE0;
             s[kPack - 3] = 0;
             s[kPack - 2] = 0;
             s[kPack - 1] = 1;
         }},
        {"AC-3 access unit pointer past the payload",
         [](Bytes& s) {
             s[28] = 0x80;
             s[30] = 0xFF;
             s[31] = 0xFF;
         }},
        {"tiny LPCM packet",
         [](Bytes& s) {
             s[18] = 0;
             s[19] = 10;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LogCapture log;
        ScanDomain domain;
        VobBuilder b = songVob(1);
        Bytes sector(b.sector(5), b.sector(5) + kPack);
        c.damage(sector);
        std::copy(sector.begin(), sector.end(), b.sector(5));
        // A truncated last pack is left out.
        b.bytes().resize(b.bytes().size() + 100, 0x47);
        domain.add("a.vob", b);
        EXPECT_NO_THROW(domain.scan());
        EXPECT_EQ(fileSize(domain.base() + "_1.VOB"), std::uintmax_t(b.sectors()) * kPack);
        EXPECT_EQ(log.count("WARN: Ignoring 100 bytes at the end of"), 1);
    }
}
