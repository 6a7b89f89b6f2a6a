// SPDX-License-Identifier: GPL-3.0-or-later
#include "author/stream_attributes.h"

#include <gtest/gtest.h>

#include "author/pgc.h"
#include "base/fatal_error.h"
#include "support/log_capture.h"
#include "support/media_fixtures.h"
#include "support/temp_folder.h"

using namespace tavrel::author;
using namespace tavrel::testing;
using tavrel::base::FatalError;

// Tests how video and audio attributes are gathered from option words, sequence headers and audio
// headers, and how completeAttributes fills in the rest for a domain. The setters and note
// functions write into attribute records, whose values are compared through their index, and
// completion then combines the domain's video record with the channels found in its VOBs. Order
// matters: a value set earlier can decide how a later header is read or whether a later word is
// taken. Warnings and errors are checked by counting lines in a LogCapture.
TEST(StreamAttributes, RefusedChangeWarnsOncePerDistinctValue) {
    LogCapture log;
    AudioAttributes audio;
    setAudioOption(audio, AudioOption::Channels, "2ch");
    setAudioOption(audio, AudioOption::Channels, "6ch");
    setAudioOption(audio, AudioOption::Channels, "6ch");
    setAudioOption(audio, AudioOption::Channels, "1ch");
    // Setting the value already held is no change and logs nothing. With the repeated 6ch also
    // silent, two warnings remain, one for 6ch and one for 1ch.
    setAudioOption(audio, AudioOption::Channels, "2ch");
    EXPECT_EQ(audio.channels.index, 2);
    EXPECT_EQ(log.count("WARN: attempt to update number of channels from 2ch to 6ch; skipping\n"),
              1);
    EXPECT_EQ(log.count("WARN: attempt to update number of channels from 2ch to 1ch; skipping\n"),
              1);
    EXPECT_EQ(log.count("WARN:"), 2);
}

TEST(StreamAttributes, ResolutionWordsAndTvFormatFromHeight) {
    struct Case {
        const char* word;
        int resolution;
        int tv;
    };
    // The height picks the standard: 480 and 240 lines give NTSC, 576 and 288 give PAL. The last
    // word matches no DVD size, yet it still resolves to the 720 full size and NTSC instead of
    // failing.
    const Case cases[] = {
        {"720x480", kRes720Full, kNtsc}, {"704x576", kRes704Full, kPal},
        {"352x240", kRes352Half, kNtsc}, {"352x576", kRes352Full, kPal},
        {"352x288", kRes352Half, kPal},  {"705x100", kRes720Full, kNtsc},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.word);
        VideoAttributes video;
        setVideoOption(video, VideoOption::Resolution, c.word);
        EXPECT_EQ(video.resolution.index, c.resolution);
        EXPECT_EQ(video.tvFormat.index, c.tv);
    }
    VideoAttributes pal;
    setVideoOption(pal, VideoOption::TvFormat, "pal");
    // With no standard set, this same word gives NTSC, as the first case above shows.
    setVideoOption(pal, VideoOption::Resolution, "720x480");
    EXPECT_EQ(pal.tvFormat.index, kPal);  // a known standard is not guessed again
}

TEST(StreamAttributes, UnknownWordsAreFatal) {
    LogCapture log;
    VideoAttributes video;
    AudioAttributes audio;
    EXPECT_THROW(setVideoOption(video, VideoOption::MpegFormat, "mpeg3"), FatalError);
    EXPECT_THROW(setVideoOption(video, VideoOption::Resolution, "720-480"), FatalError);
    // A missing height makes the whole word invalid; it is not read as 0.
    EXPECT_THROW(setVideoOption(video, VideoOption::Resolution, "720x"), FatalError);
    EXPECT_THROW(setAudioOption(audio, AudioOption::SamplingRate, "44khz"), FatalError);
    EXPECT_EQ(log.count("ERR:  Cannot parse video option 'mpeg3'\n"), 1);
    EXPECT_EQ(log.count("ERR:  Cannot parse video option '720-480'\n"), 1);
    EXPECT_EQ(log.count("ERR:  Cannot parse audio option '44khz'\n"), 1);
}

TEST(StreamAttributes, FrameRateOutsideDvdWarnsWhileUnset) {
    LogCapture log;
    VideoAttributes video;
    setFrameRate(video, 1);
    // The same code again adds no second warning.
    setFrameRate(video, 1);
    EXPECT_EQ(log.count("WARN: not a valid DVD frame rate: 24000.0/1001.0 (NTSC 3:2 pulldown "
                        "converted FILM)\n"),
              1);
    VideoAttributes pal;
    setFrameRate(pal, 3);
    // The count covers the log of the whole test, so an unchanged 1 means that code 3, 25 frames
    // per second, was accepted.
    EXPECT_EQ(log.count("WARN: not a valid"), 1);
    // Code 4 is 30000/1001 frames per second, so a frame lasts 90000 * 1001 / 30000 = 3003 ticks
    // of the 90 kHz clock, and 30 such frames take 90090. At 25 frames per second a frame lasts
    // 90000 / 25 = 3600.
    EXPECT_EQ(ticksPerSecond(4), 90090);
    EXPECT_EQ(frameDuration(4), 3003);
    EXPECT_EQ(frameDuration(3), 3600);
    // Code 0 names no rate and falls back to the NTSC duration.
    EXPECT_EQ(frameDuration(0), 3003);
}

TEST(StreamAttributes, Mpeg2PalStillCompletesToDvdAttributes) {
    LogCapture log;
    StreamDescription streams;
    // Noted before the header so that the aspect code 2 is read by the MPEG-2 table, where it
    // means 4:3. The 576 lines and rate code 3 both point to PAL, so no warning is due.
    noteSequenceExtension(streams.video);
    noteSequenceHeader(streams.video, 720, 576, 2, 3);
    completeAttributes(streams, DomainKind::Titles);
    const VideoAttributes& v = streams.video;
    EXPECT_EQ(v.mpegFormat.index, kMpeg2);
    EXPECT_EQ(v.resolution.index, kRes720Full);
    EXPECT_EQ(v.tvFormat.index, kPal);
    EXPECT_EQ(v.aspectRatio.index, kAspect4x3);
    EXPECT_EQ(v.disallow.index, kNoBoth);
    EXPECT_EQ(log.count("WARN:"), 0);
    // The search text spans several lines, so it also fixes the order in which the attributes are
    // reported.
    EXPECT_NE(log.log().find("INFO: Generating VTS with the following video attributes:\n"
                             "INFO: MPEG version: mpeg2\nINFO: TV standard: pal\n"
                             "INFO: Aspect ratio: 4:3\nINFO: Resolution: 720x576\n"),
              std::string::npos);
}

TEST(StreamAttributes, Mpeg1AspectCodesCarryTheStandard) {
    struct Case {
        int code, aspect, tv;
    };
    for (const Case& c : {Case{3, kAspect16x9, kPal}, Case{6, kAspect16x9, kNtsc},
                          Case{8, kAspect4x3, kPal}, Case{12, kAspect4x3, kNtsc}}) {
        SCOPED_TRACE(c.code);
        VideoAttributes video;
        // The format must be known before the header arrives, because the same aspect code has
        // another meaning in MPEG-2, where it says nothing about the TV standard.
        setVideoOption(video, VideoOption::MpegFormat, "mpeg1");
        // Neither the frame-rate code 0 nor a height of 241 lines tells the standard.
        noteSequenceHeader(video, 352, 241, c.code, 0);
        EXPECT_EQ(video.aspectRatio.index, c.aspect);
        EXPECT_EQ(video.tvFormat.index, c.tv);
    }
    LogCapture log;
    VideoAttributes video;
    // The extension makes this stream MPEG-2, so code 4 goes through that table and draws a
    // warning instead of an aspect ratio.
    noteSequenceExtension(video);
    noteSequenceHeader(video, 720, 480, 4, 4);
    EXPECT_EQ(log.count("WARN: unknown mpeg2 aspect ratio 4\n"), 1);
}

TEST(StreamAttributes, Ac3HeaderOfFfmpegStereoGivesTwoChannels) {
    TempFolder folder;
    const std::string path = folder.file("tone.ac3");
    ToneOptions tone;
    tone.seconds = 0.2;
    tone.sampleRate = 48000;
    ASSERT_TRUE(makeTone(path, tone));
    const std::string bytes = readFile(path);
    // Guards the header parsing below against an empty or cut-off file.
    ASSERT_GT(bytes.size(), 8u);
    AudioAttributes audio;
    noteAc3Header(audio, reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
    EXPECT_EQ(audio.channels.index, 2);
    EXPECT_EQ(audio.samplingRate.index, kRate48k);
    EXPECT_FALSE(audio.surround.isSet());

    // Hand-made headers: 3/2 with LFE is 6 channels; 2/0 with Dolby surround mode 2.
    const std::uint8_t fiveOne[] = {0x0B, 0x77, 0, 0, 0x1C, 0x40, 0xE1, 0x00};
    // Byte 6 opens with the three-bit channel mode. 0xE1 is 111 00 00 1: mode 3/2, two mix levels,
    // then the LFE bit, so 5 + 1 channels. 0x50 starts 010 10 0: mode 2/0, surround mode 2 and no
    // LFE, so 2 channels.
    const std::uint8_t surround[] = {0x0B, 0x77, 0, 0, 0x1C, 0x40, 0x50, 0x00};
    AudioAttributes six, pro;
    noteAc3Header(six, fiveOne, sizeof fiveOne);
    noteAc3Header(pro, surround, sizeof surround);
    EXPECT_EQ(six.channels.index, 6);
    EXPECT_EQ(pro.channels.index, 2);
    EXPECT_TRUE(pro.surround.isSet());
}

TEST(StreamAttributes, LpcmHeaderByte) {
    AudioAttributes stereo, six;
    // From the top, the byte holds two bits of sample size, two of sampling rate, one bit not
    // checked here and three for the channel count less one. 0x01 gives 16 bits, 48 kHz and 1 + 1
    // = 2 channels; 0x95 is 10 01 0 101, so 24 bits, 96 kHz and 5 + 1 = 6.
    noteLpcmHeader(stereo, 0x01);
    noteLpcmHeader(six, 0x95);
    EXPECT_EQ(stereo.quantization.index, kQuant16);
    EXPECT_EQ(stereo.samplingRate.index, kRate48k);
    EXPECT_EQ(stereo.channels.index, 2);
    EXPECT_EQ(six.quantization.index, kQuant24);
    EXPECT_EQ(six.samplingRate.index, kRate96k);
    EXPECT_EQ(six.channels.index, 6);
}

TEST(StreamAttributes, CompletionMakesTracksAndSubpictureStreams) {
    struct Case {
        const char* name;
        int channel;
        const char* report;
    };
    // The channel index tells the format: 0 is ac3, 8 is mp2, 16 is pcm, and 32 and up, used
    // further down, are subpictures.
    const Case cases[] = {
        {"mp2", 8, "INFO: Audio ch 0 format: mp2/2ch, 48khz 20bps\n"},
        {"ac3", 0, "INFO: Audio ch 0 format: ac3/2ch, 48khz drc\n"},
        {"pcm", 16, "INFO: Audio ch 0 format: pcm/2ch, 48khz 16bps\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LogCapture log;
        StreamDescription streams;
        // Two VOBs use the same channel, and completion must make one track of them, not two.
        for (int i = 0; i < 2; ++i) {
            auto vob = std::make_unique<VobDescription>();
            vob->channels[c.channel].push_back({0, 2160, 1});
            // Only the ac3 case sets the channel count on the VOB; mp2 and pcm report 2ch without
            // it.
            if (c.channel == 0)
                setAudioOption(vob->channelAttributes[0], AudioOption::Channels, "2ch");
            streams.vobs.push_back(std::move(vob));
        }
        completeAttributes(streams, DomainKind::Titles);
        ASSERT_EQ(streams.audio.size(), 1u);
        // Stream numbers count from 1 whichever channel the track came from.
        EXPECT_EQ(streams.audio[0].streamNumber, 1);
        EXPECT_EQ(log.count(c.report), 1);
        // No video header was noted, so completion has to assume these values and says so.
        EXPECT_EQ(log.count("WARN: video mpeg version was not autodetected\n"), 1);
        EXPECT_EQ(log.count("WARN: aspect ratio was not autodetected\n"), 1);
    }

    LogCapture log;
    StreamDescription menus;
    auto vob = std::make_unique<VobDescription>();
    vob->channels[32].push_back({0, 0, 3});
    menus.vobs.push_back(std::move(vob));
    completeAttributes(menus, DomainKind::TitlesetMenus);
    // Without an audio channel in the VOB, no track is made up.
    EXPECT_TRUE(menus.audio.empty());
    ASSERT_EQ(menus.subpictures.size(), 1u);
    EXPECT_EQ(menus.subpictures[0].streamId, 1);
    EXPECT_EQ(log.count("INFO: Generating VTSM"), 1);
}

TEST(StreamAttributes, WideDomainRefusesPanScanAndPairsItsSubpictureChannels) {
    for (const char* aspect : {"4:3", "16:9"}) {
        SCOPED_TRACE(aspect);
        LogCapture log;
        StreamDescription streams;
        setVideoOption(streams.video, VideoOption::AspectRatio, aspect);
        auto vob = std::make_unique<VobDescription>();
        // Three channels are an odd number on purpose: when a wide domain pairs them, the last one
        // is left without a partner.
        for (int channel : {32, 33, 34}) vob->channels[channel].push_back({0, 0, 3});
        streams.vobs.push_back(std::move(vob));
        completeAttributes(streams, DomainKind::Titles);
        std::vector<std::pair<int, int>> ids;  // stream, letterbox stream
        for (const SubpictureAttributes& sub : streams.subpictures)
            ids.emplace_back(sub.streamId, sub.letterboxId);
        if (std::string(aspect) == "4:3") {
            EXPECT_EQ(streams.video.disallow.index, kNoBoth);
            // Ids are the channel less 31, and a letterbox id of 0 means none. In 4:3 each channel
            // is a stream of its own.
            EXPECT_EQ(ids, (std::vector<std::pair<int, int>>{{1, 0}, {2, 0}, {3, 0}}));
        } else {
            EXPECT_EQ(streams.video.disallow.index, kNoPanscan);
            // Channel 32 is the wide picture and 33 its letterbox version, giving {1, 2}; channel
            // 34 has no partner, giving {3, 0}.
            EXPECT_EQ(ids, (std::vector<std::pair<int, int>>{{1, 2}, {3, 0}}));
        }
    }
}
