// SPDX-License-Identifier: GPL-3.0-or-later
#include "pipeline/converted_audio_source.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "base/fatal_error.h"
#include "base/log.h"
#include "media/still_encoder.h"
#include "mux/elementary_stream.h"
#include "mux/multiplexer.h"
#include "support/media_fixtures.h"
#include "support/temp_folder.h"

namespace tavrel::pipeline {
namespace {

using media::AudioOutputKind;
using tavrel::testing::readFile;
using tavrel::testing::TempFolder;

// Fixture whose tests share one MP3 tone and one still picture, since encoding them again for each
// test would be slow. GoogleTest makes a new fixture object per test, so m_abort starts fresh and
// an abort in one test cannot stop a conversion in another.
class ConvertedAudio : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        s_dir = new TempFolder();
        // Long enough that the source lets go of several MiB of LPCM behind the reads.
        ASSERT_TRUE(tavrel::testing::makeTone(
            file("song.mp3"), {.seconds = 40.0, .codecArguments = "-c:a libmp3lame"}));
        media::BgrPicture page{720, 480, std::vector<uint8_t>(720 * 480 * 3, 0x60)};
        ASSERT_TRUE(media::encodeStill(page, file("page.m2v"), base::TvMode::Ntsc).ok);
    }
    static void TearDownTestSuite() {
        delete s_dir;
        s_dir = nullptr;
    }
    static std::string file(const std::string& name) { return s_dir->file(name); }

    // Opens the shared song as a stream of the given kind. A failure is recorded with its reason
    // but does not end the test, and null is returned, so callers must check the pointer before
    // reading.
    std::unique_ptr<ConvertedAudioSource> open(AudioOutputKind kind,
                                               ConvertedAudioSource::Progress progress = {}) {
        std::string error;
        auto source = ConvertedAudioSource::open({file("song.mp3"), std::nullopt}, kind, {}, {},
                                                 m_abort, std::move(progress), error);
        EXPECT_TRUE(source) << error;
        return source;
    }

    static TempFolder* s_dir;
    media::AbortFlag m_abort;
};

TempFolder* ConvertedAudio::s_dir = nullptr;

struct Kind {
    AudioOutputKind kind;
    const char* extension;
};
// The multiplexing test picks these by index, so their order has to match the stream openers
// listed there.
const Kind kKinds[] = {
    {AudioOutputKind::Wav, ".wav"}, {AudioOutputKind::Ac3, ".ac3"}, {AudioOutputKind::Mp2, ".mp2"}};

TEST_F(ConvertedAudio, HoldsTheBytesOfTheConvertedFileReadInAnyPieces) {
    for (const Kind& k : kKinds) {
        SCOPED_TRACE(k.extension);
        const std::string converted = file(std::string("song") + k.extension);
        ASSERT_EQ(media::convertAudio(file("song.mp3"), converted).status,
                  media::ConvertStatus::Done);
        std::string expected = readFile(converted);
        auto source = open(k.kind);
        ASSERT_TRUE(source);
        std::string streamed;
        std::vector<uint8_t> piece(70000);
        // The piece sizes run 1, 8, 57, 400, 2801, 19608, 67260 and so on, to cross the source's
        // internal boundaries at uneven places. The remainder is at most 69996, so n never exceeds
        // 69997 and fits the 70000-byte buffer.
        for (size_t n = 1;; n = n * 7 % 69997 + 1) {
            const size_t got = source->readAt(streamed.size(), piece.data(), n);
            streamed.append(reinterpret_cast<const char*>(piece.data()), got);
            // A read shorter than asked for means the end of the stream.
            if (got < n) break;
        }
        EXPECT_EQ(source->sizeUpTo(UINT64_MAX), expected.size());
        if (k.kind == AudioOutputKind::Wav) {
            // The stream's header cannot know the sizes the finished file has.
            ASSERT_GT(expected.size(), 44u);
            // Bytes 4 to 7 hold the RIFF size and 40 to 43 the data size in a 44-byte WAV header.
            // They are cleared in the expected bytes because the stream is to carry zeros there.
            for (size_t at : {4, 5, 6, 7, 40, 41, 42, 43}) expected[at] = 0;
        }
        // Compared as a boolean so that a failure prints two sizes and not megabytes of audio.
        EXPECT_TRUE(streamed == expected) << streamed.size() << " against " << expected.size();
    }
}

TEST_F(ConvertedAudio, LetsGoOfWhatLiesFarBehindTheReads) {
    auto source = open(AudioOutputKind::Wav);
    ASSERT_TRUE(source);
    std::vector<uint8_t> bytes(64 * 1024);
    // The song must yield at least four times kMaxReadBehind bytes: at its end readAt returns 0
    // and the loop would no longer advance.
    uint64_t at = 0;
    while (at < 4 * mux::kMaxReadBehind) at += source->readAt(at, bytes.data(), bytes.size());
    // Exactly kMaxReadBehind behind the furthest read is still within reach.
    EXPECT_EQ(source->readAt(at - mux::kMaxReadBehind, bytes.data(), 16), 16u);
    const base::ScopedLogSink quiet([](const std::string&) {});
    // The start has been let go by now, and asking for it must throw instead of returning other
    // bytes.
    EXPECT_THROW(source->readAt(0, bytes.data(), 16), base::FatalError);
}

TEST_F(ConvertedAudio, MultiplexesIntoTheVobTheConvertedFileGives) {
    const struct {
        Kind kind;
        std::unique_ptr<mux::ElementaryStream> (*openStream)(std::unique_ptr<mux::ByteSource>);
    } cases[] = {
        {kKinds[0], mux::openLpcm}, {kKinds[1], mux::openAc3}, {kKinds[2], mux::openMpegAudio}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kind.extension);
        const std::string converted = file(std::string("mux") + c.kind.extension);
        // The cases reuse both names, so a VOB left by the previous kind could otherwise pass for
        // this one's result.
        for (const char* vob : {"file.vob", "streamed.vob"}) std::filesystem::remove(file(vob));
        ASSERT_EQ(media::convertAudio(file("song.mp3"), converted).status,
                  media::ConvertStatus::Done);
        ASSERT_EQ(mux::Multiplexer().multiplex(file("page.m2v"), converted, "", file("file.vob")),
                  0);
        auto source = open(c.kind.kind);
        ASSERT_TRUE(source);
        // The same still picture goes in as before, so the audio's route is the one difference
        // between the two VOBs.
        ASSERT_EQ(mux::Multiplexer().multiplex(file("page.m2v"), c.openStream(std::move(source)),
                                               "", file("streamed.vob")),
                  0);
        EXPECT_TRUE(readFile(file("file.vob")) == readFile(file("streamed.vob")));
    }
}

TEST_F(ConvertedAudio, AnAbortedConversionStopsTheVobAndLeavesNone) {
    int64_t lastPosition = 0;
    auto source = open(AudioOutputKind::Ac3, [&](int64_t position) {
        lastPosition = position;
        // Aborts from inside the progress callback once the position passes 220500, early in the
        // 40-second song.
        if (position > 44100 * 5) m_abort.abort();
    });
    ASSERT_TRUE(source);
    try {
        mux::Multiplexer().multiplex(file("page.m2v"), mux::openAc3(std::move(source)), "",
                                     file("aborted.vob"));
        ADD_FAILURE() << "the multiplexer finished an aborted song";
    } catch (const ConversionStopped& stopped) {
        EXPECT_TRUE(stopped.aborted());
    }
    // The conversion may run on a little after the abort, but must stop before position 441000.
    EXPECT_LT(lastPosition, 44100 * 10);
    EXPECT_FALSE(std::filesystem::exists(file("aborted.vob")));
}

TEST_F(ConvertedAudio, ASongWithoutAudioIsRefusedWithItsReason) {
    tavrel::testing::writeFile(file("notes.mp3"), "these are not audio frames");
    std::string error;
    // Calls the class directly because the fixture's open() would count the expected null as a
    // failure.
    EXPECT_EQ(ConvertedAudioSource::open({file("notes.mp3"), std::nullopt}, AudioOutputKind::Wav,
                                         {}, {}, m_abort, {}, error),
              nullptr);
    EXPECT_FALSE(error.empty());
}

}  // namespace
}  // namespace tavrel::pipeline
