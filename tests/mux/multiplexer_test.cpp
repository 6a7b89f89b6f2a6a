// SPDX-License-Identifier: GPL-3.0-or-later
#include "mux/multiplexer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <sstream>

#include "base/fatal_error.h"
#include "base/log.h"
#include "growing_source.h"
#include "mux/elementary_stream.h"
#include "mux_fixtures.h"
#include "support/log_capture.h"
#include "support/process.h"
#include "support/temp_folder.h"
#include "vob_reader.h"

using namespace tavrel::mux;
using namespace tavrel::mux::testing;
using tavrel::base::FatalError;
using tavrel::testing::LogCapture;
using tavrel::testing::readFile;
using tavrel::testing::runCachedGenerator;
using tavrel::testing::runProcess;
using tavrel::testing::TempFolder;
using tavrel::testing::writeFile;

namespace {

constexpr double kPackTime = 2048.0 * 27000000 / 1260000;  // 27 MHz units per pack

// Inputs shared by the tests of this file; made once, a few seconds long.
class MuxInputs : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        s_folder = new TempFolder;
        ASSERT_TRUE(makeStill(file("ntsc.m2v"), Tv::Ntsc));
        ASSERT_TRUE(makeStill(file("pal.m2v"), Tv::Pal));
        writeWav(file("song.wav"), 4.0);
        writeWav(file("deep.wav"), 4.0, 96000, 24);
        ASSERT_TRUE(encodeAudio(file("song.wav"), file("song.ac3"), "ac3", "192k"));
        ASSERT_TRUE(encodeAudio(file("song.wav"), file("song.mp2"), "mp2", "224k"));
        writeFile(file("menu_sub.vob"), subpictureFile(3000));
    }
    static void TearDownTestSuite() {
        delete s_folder;
        s_folder = nullptr;
    }
    static std::string file(const std::string& name) { return s_folder->file(name); }

    static TempFolder* s_folder;
};
TempFolder* MuxInputs::s_folder = nullptr;

std::string mux(const std::string& video, const std::string& audio, const std::string& subpicture,
                const std::string& output, const ProgressCallback& progress = {}) {
    EXPECT_EQ(Multiplexer().multiplex(video, audio, subpicture, output, progress), 0);
    return readFile(output);
}

std::vector<std::string> probeStreams(const std::string& path) {
    auto result = runProcess({"ffprobe", "-v", "error", "-show_entries",
                              "stream=codec_name,width,height,r_frame_rate,sample_rate,channels",
                              "-of", "compact=p=0:nk=1", path});
    EXPECT_EQ(result.exitStatus, 0) << result.errors;
    std::vector<std::string> lines;
    std::istringstream in(result.output);
    for (std::string line; std::getline(in, line);)
        if (line.rfind("dvd_nav_packet", 0) != 0 && !line.empty()) lines.push_back(line);
    std::sort(lines.begin(), lines.end());
    return lines;
}

struct AudioCase {
    const char* file;
    const char* codec;
    const char* probe;  // what ffprobe says of the stream
    uint8_t streamId, substream;
    size_t privateHeader;
    size_t frameBytes;   // constant-rate test inputs
    int64_t frameTicks;  // 90 kHz
    // LPCM: the sample format byte of its header, the bytes a packet holds whole, the sample
    // format FFmpeg decodes to that equals the WAV's data.
    uint8_t lpcmFormat = 0;
    size_t group = 1;
    const char* pcm = nullptr;
};
const AudioCase kAudio[] = {
    {"song.wav", "pcm_dvd", "pcm_dvd|48000|2", 0xBD, 0xA0, 7, 320, 150, 0x01, 4, "s16le"},
    // Quantization 2 (24 bits), rate 1 (96 kHz); two sample frames form a group.
    {"deep.wav", "pcm_dvd", "pcm_dvd|96000|2", 0xBD, 0xA0, 7, 960, 150, 0x91, 12, "s24le"},
    {"song.ac3", "ac3", "ac3|48000|2", 0xBD, 0x80, 4, 768, 2880},
    {"song.mp2", "mp2", "mp2|48000|2", 0xC0, 0, 0, 672, 2160},
};

}  // namespace

TEST(Multiplexer, ReturnsMinusOneWithoutVideoOrOutputName) {
    TempFolder folder;
    EXPECT_EQ(Multiplexer().multiplex("", "a.wav", "", folder.file("out.vob")), -1);
    EXPECT_EQ(Multiplexer().multiplex(folder.file("v.m2v"), "", "", ""), -1);
    EXPECT_FALSE(std::filesystem::exists(folder.file("out.vob")));
}

TEST_F(MuxInputs, SongVobsShowTheirStreamsToFfprobe) {
    for (const char* tv : {"ntsc", "pal"}) {
        for (const auto& audio : kAudio) {
            SCOPED_TRACE(std::string(tv) + " " + audio.file);
            const std::string out = file(std::string(tv) + "_" + audio.file + ".vob");
            mux(file(std::string(tv) + ".m2v"), file(audio.file), file("menu_sub.vob"), out);
            const std::string picture = std::string(tv) == "ntsc" ? "mpeg2video|720|480|30000/1001"
                                                                  : "mpeg2video|720|576|25/1";
            std::vector<std::string> expected = {audio.probe, "dvd_subtitle", picture};
            std::sort(expected.begin(), expected.end());
            // ffprobe prints fields it has no value for as empty or N/A; compare the leading
            // fields only.
            auto streams = probeStreams(out);
            ASSERT_EQ(streams.size(), 3u);
            for (size_t i = 0; i < 3; ++i)
                EXPECT_EQ(streams[i].substr(0, expected[i].size()), expected[i]) << streams[i];
        }
    }
}

TEST_F(MuxInputs, AudioTakenBackOutEqualsTheInput) {
    for (const auto& audio : kAudio) {
        SCOPED_TRACE(audio.file);
        const std::string out = file(std::string("back_") + audio.file + ".vob");
        mux(file("ntsc.m2v"), file(audio.file), file("menu_sub.vob"), out);
        const std::string extracted = file(std::string("back.") + audio.codec);
        std::vector<std::string> argv = {"ffmpeg", "-v", "error", "-y", "-i", out, "-map", "0:a"};
        if (audio.pcm) {
            // Decoded samples against the WAV's little-endian samples after its 44 bytes.
            const std::string pcm = audio.pcm;
            for (const std::string& a : {std::string("-c:a"), "pcm_" + pcm, std::string("-f"), pcm})
                argv.push_back(a);
        } else {
            for (const char* a : {"-c", "copy", "-f", audio.codec}) argv.push_back(a);
        }
        argv.push_back(extracted);
        auto result = runProcess(argv);
        ASSERT_EQ(result.exitStatus, 0) << result.errors;
        std::string input = readFile(file(audio.file));
        if (std::string(audio.codec) == "pcm_dvd") input = input.substr(44);
        const std::string back = readFile(extracted);
        ASSERT_EQ(back.size(), input.size());
        EXPECT_TRUE(back == input)
            << "first difference at byte "
            << std::mismatch(back.begin(), back.end(), input.begin()).first - back.begin();
    }
}

// Reads the output back as a decoder's P-STD would take it: bytes enter at the mux rate from
// each pack's SCR, an access unit leaves its buffer at its decoding time. Access units are cut
// from the test's own knowledge of its inputs (constant frame sizes, one picture).
TEST_F(MuxInputs, BuffersNeitherOverflowNorStarve) {
    for (const std::string tv : {"ntsc", "pal"})
        for (const auto& audio : kAudio) {
            SCOPED_TRACE(tv + " " + audio.file);
            const std::string out = file("pstd_" + tv + audio.file + ".vob");
            Vob vob = parseVob(mux(file(tv + ".m2v"), file(audio.file), file("menu_sub.vob"), out));
            ASSERT_GT(vob.packs.size(), 10u);
            ASSERT_TRUE(vob.isNavigation(0));
            ASSERT_EQ(vob.bounds.size(), 4u);

            struct Arrival {
                uint64_t esStart;
                size_t bytes;
                double first, last;  // 27 MHz
            };
            std::vector<Arrival> video, sound;
            std::string videoEs, soundEs;
            int64_t videoTime = -1;
            std::vector<std::pair<uint64_t, int64_t>> soundStamps;  // es offset of pointer, PTS
            bool bufferFieldDue[2] = {true, true};
            for (size_t i = 0; i < vob.packs.size(); ++i) {
                const VobPack& pack = vob.packs[i];
                SCOPED_TRACE(i);
                ASSERT_TRUE(pack.valid);
                EXPECT_EQ(pack.muxRate, 25200u);
                if (i > 0) {
                    EXPECT_GE(pack.scr - vob.packs[i - 1].scr, std::floor(kPackTime));
                }
                if (vob.isNavigation(i)) {
                    bufferFieldDue[0] = bufferFieldDue[1] = true;
                    continue;
                }
                // One packet per pack, padding aside.
                size_t nonPadding = 0;
                for (const auto& p : pack.packets) nonPadding += p.streamId != 0xBE;
                ASSERT_EQ(nonPadding, 1u);
                const VobPacket& p = pack.packets.front();
                const uint8_t* b = vob.pack(i);
                auto arrival = [&](size_t skip, std::vector<Arrival>& list, std::string& es) {
                    size_t from = p.payloadOffset + skip, count = p.payloadLength - skip;
                    list.push_back({es.size(), count, pack.scr + (from + 1) * kPackTime / 2048,
                                    pack.scr + (from + count) * kPackTime / 2048});
                    es.append(reinterpret_cast<const char*>(b + from), count);
                };
                if (p.streamId == 0xE0) {
                    if (p.hasPts && videoTime < 0) videoTime = p.hasDts ? p.dts : p.pts;
                    EXPECT_EQ(p.hasBuffer, bufferFieldDue[0]);
                    if (p.hasBuffer) {
                        EXPECT_EQ(p.bufferBytes, vob.bounds[0xB9]);
                    }
                    bufferFieldDue[0] = false;
                    arrival(0, video, videoEs);
                } else if (p.streamId == audio.streamId && p.substream == audio.substream) {
                    EXPECT_EQ(p.hasBuffer, bufferFieldDue[1]);
                    if (p.hasBuffer) {
                        EXPECT_EQ(p.bufferBytes, vob.bounds[audio.streamId == 0xC0 ? 0xB8 : 0xBD]);
                    }
                    bufferFieldDue[1] = false;
                    const uint64_t start = soundEs.size();
                    const uint64_t end = start + p.payloadLength - audio.privateHeader;
                    const uint64_t firstFrame =
                        (start + audio.frameBytes - 1) / audio.frameBytes * audio.frameBytes;
                    const bool startsFrame = firstFrame < end;
                    EXPECT_EQ(p.hasPts, startsFrame) << "packet at es byte " << start;
                    if (audio.privateHeader) {
                        const uint8_t* h = b + p.payloadOffset;
                        const size_t frames =
                            startsFrame ? (end - 1 - firstFrame) / audio.frameBytes + 1 : 0;
                        EXPECT_EQ(h[1], frames);
                        const size_t pointer = (h[2] << 8) | h[3];
                        // Counted from the pointer's last byte: 1 is the first byte after it.
                        EXPECT_EQ(pointer,
                                  startsFrame ? firstFrame - start + audio.privateHeader - 3 : 0);
                        if (audio.substream == 0xA0) {
                            EXPECT_EQ(h[4], (firstFrame / audio.frameBytes) % 20);
                            EXPECT_EQ(h[5], audio.lpcmFormat);  // 2 channels
                            EXPECT_EQ(h[6], 0x80);
                        }
                    }
                    if (p.hasPts) soundStamps.push_back({firstFrame, p.pts});
                    arrival(audio.privateHeader, sound, soundEs);
                } else {
                    EXPECT_EQ(p.substream, 0x20) << "stream " << int(p.streamId);
                }
            }
            ASSERT_GE(videoTime, 0);
            ASSERT_FALSE(soundStamps.empty());
            // Every PTS names the right frame: one clock from the first.
            const int64_t soundStart =
                soundStamps.front().second -
                int64_t(soundStamps.front().first / audio.frameBytes) * audio.frameTicks;
            for (const auto& [offset, pts] : soundStamps)
                ASSERT_EQ(pts, soundStart + int64_t(offset / audio.frameBytes) * audio.frameTicks);
            EXPECT_EQ(soundStart, videoTime) << "picture and sound start together";

            // The still and its two repeats, one frame apart: each complete before it decodes.
            std::vector<size_t> pictureEnds;
            const std::string pictureStart("\0\0\1\0", 4);
            for (size_t at = videoEs.find(pictureStart, videoEs.find(pictureStart) + 4);
                 at != std::string::npos; at = videoEs.find(pictureStart, at + 4))
                pictureEnds.push_back(at);
            pictureEnds.push_back(videoEs.size());
            ASSERT_EQ(pictureEnds.size(), 3u);
            const double frameTime = tv == "ntsc" ? 900900.0 : 1080000.0;
            for (size_t k = 0; k < pictureEnds.size(); ++k) {
                SCOPED_TRACE(k);
                const double decode = videoTime * 300.0 + double(k) * frameTime;
                for (const auto& a : video)
                    if (a.esStart < pictureEnds[k]) {
                        EXPECT_LE(a.last, decode + 300);
                    }
            }
            EXPECT_LE(videoEs.size(), vob.bounds[0xB9]);
            // Sound: frame k leaves at soundStart + k frames.
            const uint32_t bound = vob.bounds[audio.streamId == 0xC0 ? 0xB8 : 0xBD];
            auto decodeTime = [&](uint64_t frame) {
                return (soundStart + int64_t(frame) * audio.frameTicks) * 300.0;
            };
            uint64_t fullest = 0;
            std::set<size_t> lengths;
            for (const auto& a : sound) {
                if (a.bytes == 0) continue;  // the empty packet that starts a cell
                lengths.insert(a.bytes);
                const uint64_t lastFrame = (a.esStart + a.bytes - 1) / audio.frameBytes;
                if (a.esStart + a.bytes == soundEs.size() ||
                    (a.esStart + a.bytes) % audio.frameBytes == 0) {
                    ASSERT_LE(a.last, decodeTime(lastFrame)) << "late frame " << lastFrame;
                }
                // Frames wholly decoded before this packet began to arrive have left the buffer.
                uint64_t gone = 0;
                while (decodeTime(gone) <= a.first && (gone + 1) * audio.frameBytes <= a.esStart)
                    ++gone;
                const uint64_t occupied = a.esStart + a.bytes - gone * audio.frameBytes;
                ASSERT_LE(occupied, bound) << "overflow at es byte " << a.esStart;
                fullest = std::max(fullest, occupied);
            }
            // The scheduler runs ahead as far as the buffer (or the one-second rule) lets it.
            EXPECT_GT(fullest, std::min<uint64_t>(bound, 24000) * 3 / 4);
            if (audio.substream == 0xA0) {
                // Every packet holds whole sample groups, so a decoder that takes each packet on
                // its own (VLC) stays on the sample grid.
                for (size_t length : lengths) EXPECT_EQ(length % audio.group, 0u) << length;
                // And packets are full: the room beside a PTS, in whole groups.
                EXPECT_GE(*lengths.rbegin(), 2013u / audio.group * audio.group);
            }
        }
}

TEST_F(MuxInputs, SubpicturePacksFollowTheFirstPacketsWithTheCurrentClock) {
    // A unit of 3,000 bytes takes two packs.
    writeFile(file("two_sub.vob"), subpictureFile(3000));
    Vob vob =
        parseVob(mux(file("ntsc.m2v"), file("song.ac3"), file("two_sub.vob"), file("sub.vob")));
    std::vector<size_t> subpictures;
    for (size_t i = 0; i < vob.packs.size(); ++i)
        if (!vob.packs[i].packets.empty() && vob.packs[i].packets[0].substream == 0x20)
            subpictures.push_back(i);
    ASSERT_EQ(subpictures, (std::vector<size_t>{2, 4}));
    EXPECT_EQ(vob.packs[1].packets[0].streamId, 0xE0);
    EXPECT_EQ(vob.packs[3].packets[0].streamId, 0xE0);
    std::vector<uint8_t> carried;
    for (size_t k = 0; k < 2; ++k) {
        const size_t i = subpictures[k];
        SCOPED_TRACE(i);
        const VobPacket& packet = vob.packs[i].packets[0];
        EXPECT_TRUE(vob.packs[i].valid);
        EXPECT_EQ(packet.hasPts, k == 0);
        EXPECT_EQ(packet.pts, k == 0 ? 15876 : 0);
        const uint8_t* payload = vob.pack(i) + packet.payloadOffset;
        carried.insert(carried.end(), payload + 1, payload + packet.payloadLength);
        EXPECT_NEAR(double(vob.packs[i].scr), vob.packs[i - 1].scr + kPackTime, 1.0);
        EXPECT_NEAR(double(vob.packs[i + 1].scr), vob.packs[i].scr + kPackTime, 1.0);
    }
    EXPECT_EQ(carried, subpictureUnit(3000));
}

TEST_F(MuxInputs, MenuPageKeepsEverySubpicturePackEvenWithATinyPicture) {
    // A flat picture needs fewer packets than the sub-picture unit has packs.
    ASSERT_TRUE(makeStill(file("flat.m2v"), Tv::Ntsc, "color=c=black"));
    writeFile(file("big_sub.vob"), subpictureFile(9000));
    int calls = 0;
    Vob vob = parseVob(
        mux(file("flat.m2v"), "", file("big_sub.vob"), file("menu.vob"), [&](double seconds) {
            ++calls;
            EXPECT_EQ(seconds, 0.0);
        }));
    size_t videoPacks = 0, subpicturePacks = 0;
    for (const auto& pack : vob.packs) {
        if (pack.packets.empty()) continue;
        videoPacks += pack.packets[0].streamId == 0xE0;
        subpicturePacks += pack.packets[0].substream == 0x20;
    }
    EXPECT_LT(videoPacks, 5u);
    EXPECT_EQ(subpicturePacks, 5u);
    EXPECT_EQ(calls, static_cast<int>(videoPacks));
    EXPECT_TRUE(vob.packs.back().endCode);
    auto streams = probeStreams(file("menu.vob"));
    ASSERT_EQ(streams.size(), 2u);
    EXPECT_EQ(streams[0].substr(0, 12), "dvd_subtitle");
    EXPECT_EQ(streams[1].substr(0, 10), "mpeg2video");
}

TEST_F(MuxInputs, MissingSubpictureFileWarnsAndTheVobHasNone) {
    LogCapture capture;
    Vob vob =
        parseVob(mux(file("pal.m2v"), file("song.mp2"), file("absent_sub.vob"), file("nosub.vob")));
    EXPECT_NE(capture.log().find("WARN: fail to open file " + file("absent_sub.vob") + "\n"),
              std::string::npos)
        << capture.log();
    for (const auto& pack : vob.packs)
        for (const auto& p : pack.packets) ASSERT_NE(p.streamId, 0xBD);
    // An empty file (a unit too large for players is left out): no sub-picture, no complaint.
    writeFile(file("tiny_sub.vob"), "");
    capture.clear();
    vob = parseVob(mux(file("pal.m2v"), file("song.mp2"), file("tiny_sub.vob"), file("tiny.vob")));
    EXPECT_EQ(capture.log(), "");
    for (const auto& pack : vob.packs)
        for (const auto& p : pack.packets) ASSERT_NE(p.streamId, 0xBD);
}

TEST_F(MuxInputs, ProgressCountsWholeSecondsOnceThePictureIsOut) {
    std::vector<double> values;
    mux(file("ntsc.m2v"), file("song.wav"), "", file("progress.vob"),
        [&](double seconds) { values.push_back(seconds); });
    ASSERT_FALSE(values.empty());
    EXPECT_EQ(values.front(), 0.0);
    EXPECT_TRUE(std::is_sorted(values.begin(), values.end()));
    for (double v : values) ASSERT_EQ(v, std::floor(v));
    // A 4-second song: the last audio packets carry the song's fourth second.
    EXPECT_GE(values.back(), 3.0);
    EXPECT_LE(values.back(), 4.0);
}

TEST_F(MuxInputs, BadInputsStopWithAMessageAndLeaveNoVob) {
    const std::string still = readFile(file("ntsc.m2v"));
    writeFile(file("garbage.m2v"), std::string(3000, '\x47'));
    writeFile(file("empty.ac3"), "");
    writeFile(file("empty.wav"), "");
    struct Case {
        std::string video, audio, message;
    };
    const Case cases[] = {
        {file("absent.m2v"), "", "ERR:  Error opening " + file("absent.m2v")},
        {file("garbage.m2v"), "",
         "ERR:  " + file("garbage.m2v") + ": not an MPEG audio, AC-3 or MPEG video stream"},
        {file("ntsc.m2v"), file("empty.ac3"),
         "ERR:  " + file("empty.ac3") + ": not an MPEG audio, AC-3 or MPEG video stream"},
        {file("ntsc.m2v"), file("empty.wav"),
         "ERR:  " + file("empty.wav") + ": too short for a WAV header"},
        {file("song.mp2"), "", "ERR:  " + file("song.mp2") + ": not an MPEG video stream"},
        {file("ntsc.m2v"), file("pal.m2v"),
         "ERR:  " + file("pal.m2v") + ": video where an audio stream was expected"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        LogCapture capture;
        const std::string out = file("bad.vob");
        try {
            Multiplexer().multiplex(c.video, c.audio, "", out);
            ADD_FAILURE() << "no error";
        } catch (const FatalError& error) {
            EXPECT_EQ(std::string(error.what()).rfind(c.message, 0), 0u) << error.what();
            EXPECT_EQ(capture.log().rfind(c.message, 0), 0u) << capture.log();
        }
        EXPECT_FALSE(std::filesystem::exists(out));
    }
    // A cut picture or song is what it is: multiplexed without complaint, nothing lost.
    writeFile(file("cut.m2v"), still.substr(0, still.size() / 2));
    const std::string ac3 = readFile(file("song.ac3"));
    writeFile(file("cut.ac3"), ac3.substr(0, ac3.size() / 2 + 100));
    Vob vob = parseVob(mux(file("cut.m2v"), file("cut.ac3"), "", file("cut.vob")));
    uint64_t audioBytes = 0;
    for (const auto& pack : vob.packs)
        for (const auto& p : pack.packets)
            if (p.substream == 0x80) audioBytes += p.payloadLength - 4;
    EXPECT_EQ(audioBytes, ac3.size() / 2 + 100);
}

// A 3-minute song: after the picture's single group of pictures a navigation pack about every
// half second of sound, the first half a second after the sound of the first packet that
// follows the picture.
TEST(Multiplexer, NavigationPacksEveryHalfSecondOfALongSong) {
    TempFolder folder;
    ASSERT_TRUE(makeStill(folder.file("still.m2v"), Tv::Ntsc));
    writeWav(folder.file("long.wav"), 180.0);
    Vob vob = parseVob(
        mux(folder.file("still.m2v"), folder.file("long.wav"), "", folder.file("long.vob")));
    std::remove(folder.file("long.wav").c_str());
    ASSERT_TRUE(vob.isNavigation(0));
    size_t lastVideo = 0;
    for (size_t i = 0; i < vob.packs.size(); ++i)
        if (!vob.packs[i].packets.empty() && vob.packs[i].packets[0].streamId == 0xE0)
            lastVideo = i;
    // Audio time of each packet: its PTS, or the PTS before plus what came since.
    std::vector<int64_t> navAudio;
    int64_t firstAfterVideo = -1;
    bool navPending = false;
    size_t navigationPacks = 0;
    for (size_t i = 1; i < vob.packs.size(); ++i) {
        if (vob.isNavigation(i)) {
            ASSERT_GT(i, lastVideo) << "only one navigation pack while the picture goes out";
            ++navigationPacks;
            navPending = true;
            continue;
        }
        const auto& p = vob.packs[i].packets.front();
        if (p.substream != 0xA0 || !p.hasPts) continue;
        if (i > lastVideo && firstAfterVideo < 0) firstAfterVideo = p.pts;
        if (navPending) navAudio.push_back(p.pts);
        navPending = false;
    }
    ASSERT_GE(firstAfterVideo, 0);
    // 180 s of sound after the first half-second mark: 359 or 360 of them.
    EXPECT_GE(navigationPacks, 355u);
    EXPECT_LE(navigationPacks, 361u);
    ASSERT_EQ(navAudio.size(), navigationPacks);
    // Packets carry 6 or 7 frames of 150 ticks; a PTS names the first frame starting inside.
    const int64_t half = 45000, slack = 7 * 150 + 150;
    EXPECT_GE(navAudio[0] - firstAfterVideo, half - 150);
    EXPECT_LE(navAudio[0] - firstAfterVideo, half + slack);
    for (size_t k = 1; k < navAudio.size(); ++k) {
        SCOPED_TRACE(k);
        ASSERT_GE(navAudio[k] - navAudio[k - 1], half - 150);
        ASSERT_LE(navAudio[k] - navAudio[k - 1], half + slack);
    }
}

// A song begins a cell, and so does the rest of it after its first VOBU; VLC 3 drops the first
// MPEG audio or AC-3 packet after a cell change with its sound: the first two VOBUs' audio starts
// with a packet that has no audio bytes, the rest of its pack padding. Other VOBUs, and LPCM,
// start with sound.
TEST_F(MuxInputs, TheFirstTwoVobusStartTheirCompressedAudioWithAnEmptyPacket) {
    // 00 00 01 C0, PES_packet_length 6; '10' and no flags; no PTS, PES_extension_flag; 3 header
    // bytes: P-STD_buffer_flag with the reserved 111, then '01', scale 0, 32 units of 128 bytes.
    const std::vector<uint8_t> emptyMpeg = {0, 0, 1, 0xC0, 0, 6, 0x80, 0x01, 0x03, 0x1E, 0x40, 0x20};
    // 00 00 01 BD, length 10; the same header with scale 1, 58 units of 1024 bytes; substream
    // 0x80, no frame starts here, no first access unit.
    const std::vector<uint8_t> emptyAc3 = {0, 0, 1,    0xBD, 0, 10, 0x80, 0x01, 0x03,
                                           0x1E, 0x60, 0x3A, 0x80, 0, 0, 0};
    for (const auto& audio : kAudio) {
        SCOPED_TRACE(audio.file);
        const std::vector<uint8_t>* empty =
            audio.streamId == 0xC0 ? &emptyMpeg : audio.substream == 0x80 ? &emptyAc3 : nullptr;
        const std::string out = file(std::string("empty_") + audio.file + ".vob");
        Vob vob = parseVob(mux(file("ntsc.m2v"), file(audio.file), "", out));
        int navigationPacks = 0;
        bool soundSeen = true;  // in this VOBU
        for (size_t i = 0; i + 1 < vob.packs.size(); ++i) {
            if (vob.isNavigation(i)) {
                ++navigationPacks;
                soundSeen = false;
                continue;
            }
            const VobPack& pack = vob.packs[i];
            ASSERT_TRUE(pack.valid);
            const VobPacket& first = pack.packets.at(0);
            if (soundSeen || first.streamId != audio.streamId || first.substream != audio.substream)
                continue;
            SCOPED_TRACE(navigationPacks);
            soundSeen = true;
            if (empty && navigationPacks <= 2) {
                ASSERT_EQ(pack.packets.size(), 2u);
                EXPECT_EQ(first.length, empty->size());
                EXPECT_EQ(std::memcmp(vob.pack(i) + first.offset, empty->data(), empty->size()),
                          0);
                EXPECT_EQ(pack.packets[1].streamId, 0xBE);
                const VobPacket& sound = vob.packs[i + 1].packets.at(0);
                EXPECT_EQ(sound.streamId, audio.streamId);
                EXPECT_TRUE(sound.hasPts);
                EXPECT_GT(sound.payloadLength, 2000u);
            } else {
                EXPECT_TRUE(first.hasPts);
                EXPECT_GT(first.payloadLength, size_t(audio.privateHeader));
            }
        }
        EXPECT_GE(navigationPacks, 7);  // 4 s of sound, the short tail in the last VOBU
    }
}

TEST_F(MuxInputs, EveryGroupOfPicturesStartsAfterANavigationPack) {
    // Two seconds of moving video: GOPs of 15 pictures with B pictures between the anchors.
    const std::string clip = file("clip.m2v");
    auto made = runProcess({"ffmpeg",     "-nostdin", "-v",
                            "error",      "-y",       "-f",
                            "lavfi",      "-i",       "testsrc2=size=720x480:rate=30000/1001",
                            "-t",         "2",        "-c:v",
                            "mpeg2video", "-g",       "15",
                            "-bf",        "2",        "-b:v",
                            "4M",         "-maxrate", "8M",
                            "-bufsize",   "1835k",    "-f",
                            "mpeg2video", clip});
    ASSERT_EQ(made.exitStatus, 0) << made.errors;
    LogCapture capture;
    Vob vob = parseVob(mux(clip, file("song.ac3"), "", file("clip.vob")));
    EXPECT_EQ(capture.log().find("late"), std::string::npos) << capture.log();
    size_t gops = 0, lastVideo = 0;
    for (size_t i = 1; i < vob.packs.size(); ++i) {
        if (vob.packs[i].packets.empty() || vob.packs[i].packets[0].streamId != 0xE0) continue;
        lastVideo = i;
        const auto& p = vob.packs[i].packets[0];
        const uint8_t* payload = vob.pack(i) + p.payloadOffset;
        const bool gopStart = payload[0] == 0 && payload[1] == 0 && payload[2] == 1 &&
                              (payload[3] == 0xB3 || payload[3] == 0xB8);
        if (!gopStart) continue;
        ++gops;
        EXPECT_TRUE(vob.isNavigation(i - 1)) << "GOP at pack " << i;
    }
    const std::string es = readFile(clip);
    size_t gopHeaders = 0;
    for (size_t at = es.find(std::string("\0\0\1\xB8", 4)); at != std::string::npos;
         at = es.find(std::string("\0\0\1\xB8", 4), at + 4))
        ++gopHeaders;
    EXPECT_GE(gopHeaders, 4u);
    EXPECT_EQ(gops, gopHeaders);
    size_t navigationWhileVideo = 0;
    for (size_t i = 0; i < lastVideo; ++i) navigationWhileVideo += vob.isNavigation(i);
    EXPECT_EQ(navigationWhileVideo, gops);
    // FFmpeg decodes every picture, in display order.
    auto frames = runProcess({"ffprobe", "-v", "error", "-select_streams", "v", "-show_entries",
                              "frame=pts", "-of", "csv=p=0", file("clip.vob")});
    ASSERT_EQ(frames.exitStatus, 0) << frames.errors;
    std::vector<long> pts;
    std::istringstream in(frames.output);
    for (std::string line; std::getline(in, line);)
        if (!line.empty() && std::isdigit(static_cast<unsigned char>(line[0])))
            pts.push_back(std::stol(line));
    // The clip's 60 pictures and the two repeats of its last one that end every stream.
    ASSERT_EQ(pts.size(), 62u);
    for (size_t k = 1; k < pts.size(); ++k) EXPECT_EQ(pts[k] - pts[k - 1], 3003) << k;
}

namespace {

// Songs long enough that a source keeping kMaxReadBehind bytes lets go of most of them.
class GrowingInputs : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        s_folder = new TempFolder;
        ASSERT_TRUE(makeStill(file("still.m2v"), Tv::Ntsc));
        struct Song {
            const char* name;
            std::vector<std::string> codec;
        } songs[] = {
            // -bitexact keeps the WAV header at 44 bytes.
            {"song.wav", {"-c:a", "pcm_s16le", "-fflags", "+bitexact", "-flags:a", "+bitexact"}},
            {"song.ac3", {"-c:a", "ac3", "-b:a", "448k"}},
            {"song.mp2", {"-c:a", "mp2", "-b:a", "384k"}},
        };
        for (const Song& song : songs) {
            std::vector<std::string> argv = {
                "ffmpeg", "-nostdin", "-v",
                "error",  "-y",       "-f",
                "lavfi",  "-i",       "anoisesrc=d=40:r=48000:a=0.3:s=5",
                "-ac",    "2"};
            argv.insert(argv.end(), song.codec.begin(), song.codec.end());
            argv.push_back(file(song.name));
            auto made = runCachedGenerator(argv);
            ASSERT_EQ(made.exitStatus, 0) << made.errors;
        }
        ASSERT_EQ(readFile(file("song.wav")).substr(36, 4), "data");
    }
    static void TearDownTestSuite() {
        delete s_folder;
        s_folder = nullptr;
    }
    static std::string file(const std::string& name) { return s_folder->file(name); }

    // Multiplexes `bytes`, named `input`, from a GrowingSource into `output`; returns the VOB.
    static std::string muxGrowing(const std::string& input, const std::string& bytes,
                                  const std::string& output, GrowingSource::Record& record) {
        auto source = std::make_unique<GrowingSource>(
            std::vector<uint8_t>(bytes.begin(), bytes.end()), input, record);
        EXPECT_EQ(Multiplexer().multiplex(file("still.m2v"),
                                          openElementaryStream(std::move(source)), "", output),
                  0);
        return readFile(output);
    }

    static TempFolder* s_folder;
};
TempFolder* GrowingInputs::s_folder = nullptr;

// The audio payload bytes of a VOB, substream headers left out, LPCM turned back little-endian.
std::string audioPayload(const Vob& vob, uint8_t streamId, uint8_t substream, size_t header) {
    std::string es;
    for (size_t i = 0; i < vob.packs.size(); ++i)
        for (const auto& p : vob.packs[i].packets)
            if (p.streamId == streamId && p.substream == substream)
                es.append(reinterpret_cast<const char*>(vob.pack(i)) + p.payloadOffset + header,
                          p.payloadLength - header);
    if (substream == 0xA0)
        for (size_t k = 0; k + 1 < es.size(); k += 2) std::swap(es[k], es[k + 1]);
    return es;
}

}  // namespace

// The song as a conversion hands it over, its size known only at the end: the same VOB as from
// the finished file, every byte of the song in it, in whole sample frames for LPCM.
TEST_F(GrowingInputs, ASongStillBeingProducedGivesTheVobOfItsFile) {
    struct Case {
        const char* song;
        const char* input;  // the song cut short by `cut` bytes, `junk` zeros after frame 800
        size_t cut, junk;
        uint8_t streamId, substream;
        size_t header;
        const char* format;  // ffmpeg's to take the audio back out; null: cut, our reader only
    };
    const Case cases[] = {
        {"song.wav", "song.wav", 0, 0, 0xBD, 0xA0, 7, "s16le"},
        {"song.wav", "half.wav", 2, 0, 0xBD, 0xA0, 7, nullptr},  // half a sample frame at the end
        {"song.ac3", "song.ac3", 0, 0, 0xBD, 0x80, 4, "ac3"},
        {"song.ac3", "cut.ac3", 700, 0, 0xBD, 0x80, 4, nullptr},  // the last 1792-byte frame cut
        {"song.mp2", "song.mp2", 0, 0, 0xC0, 0, 0, "mp2"},
        {"song.mp2", "cut.mp2", 500, 0, 0xC0, 0, 0, nullptr},  // the last 1152-byte frame cut
        // The longest run of bytes that are no frame kMaxReadBehind allows.
        {"song.mp2", "gap.mp2", 0, 512 * 1024 - 1, 0xC0, 0, 0, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.input);
        std::string bytes = readFile(file(c.song));
        if (c.cut || c.junk) {
            bytes.resize(bytes.size() - c.cut);
            bytes.insert(800 * 1152, c.junk, '\0');
            writeFile(file(c.input), bytes);
        }
        const std::string name = c.input;
        const std::string fromFile = mux(file("still.m2v"), file(c.input), "", file(name + ".vob"));
        GrowingSource::Record record;
        const std::string growing =
            muxGrowing(file(c.input), bytes, file(name + "_growing.vob"), record);
        ASSERT_EQ(growing.size(), fromFile.size());
        EXPECT_TRUE(growing == fromFile)
            << "first difference at byte "
            << std::mismatch(growing.begin(), growing.end(), fromFile.begin()).first -
                   growing.begin();
        EXPECT_GT(record.letGo, bytes.size() / 2) << "the window never moved";

        std::string expected = bytes;
        if (c.substream == 0xA0) expected = expected.substr(44, (expected.size() - 44) / 4 * 4);
        const std::string audio =
            audioPayload(parseVob(growing), c.streamId, c.substream, c.header);
        ASSERT_EQ(audio.size(), expected.size());
        EXPECT_TRUE(audio == expected);
        if (!c.format) continue;
        const std::string back = file(name + ".back");
        std::vector<std::string> argv = {
            "ffmpeg", "-v", "error", "-y", "-i", file(name + "_growing.vob"), "-map", "0:a"};
        if (c.substream == 0xA0) {
            for (const char* a : {"-c:a", "pcm_s16le"}) argv.push_back(a);
        } else {
            for (const char* a : {"-c", "copy"}) argv.push_back(a);
        }
        for (const char* a : {"-f", c.format}) argv.push_back(a);
        argv.push_back(back);
        auto result = runProcess(argv);
        ASSERT_EQ(result.exitStatus, 0) << result.errors;
        EXPECT_TRUE(readFile(back) == expected) << "ffmpeg takes other audio back out";
    }
}

TEST_F(GrowingInputs, AnEmptyLpcmStreamWarnsAndTheVobHasNoAudio) {
    // A WAV header and half a sample frame: no sound to carry.
    const std::string bytes = readFile(file("song.wav")).substr(0, 46);
    writeFile(file("empty.wav"), bytes);
    LogCapture capture;
    const std::string fromFile = mux(file("still.m2v"), file("empty.wav"), "", file("empty.vob"));
    EXPECT_EQ(capture.log(), "WARN: " + file("empty.wav") + " holds no audio\n");
    capture.clear();
    GrowingSource::Record record;
    const std::string growing =
        muxGrowing(file("empty.wav"), bytes, file("empty_growing.vob"), record);
    EXPECT_EQ(capture.log(), "WARN: " + file("empty.wav") + " holds no audio\n");
    EXPECT_TRUE(growing == fromFile);
    for (const auto& pack : parseVob(growing).packs)
        for (const auto& p : pack.packets)
            ASSERT_TRUE(p.streamId == 0xE0 || p.streamId == 0xBF || p.streamId == 0xBE)
                << int(p.streamId);
    auto streams = probeStreams(file("empty_growing.vob"));
    ASSERT_EQ(streams.size(), 1u);
    EXPECT_EQ(streams[0].substr(0, 10), "mpeg2video");
}
