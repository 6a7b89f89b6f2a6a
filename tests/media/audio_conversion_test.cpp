// SPDX-License-Identifier: GPL-3.0-or-later
#include "media/audio_conversion.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

#include "base/wav_header.h"
#include "ffmpeg_reader.h"
#include "media/audio_converter.h"
#include "media/probe.h"
#include "support/log_capture.h"
#include "support/media_fixtures.h"
#include "support/temp_folder.h"

using namespace tavrel::media;
using namespace tavrel::testing;

namespace {

// Checks the conversion that hands encoded audio to a callback step by step, largely by holding it
// against the conversion that writes a file. The fixture makes two sources once in a shared
// folder: an MP3 that needs resampling to 48 kHz and a mono WAV already at that rate. stream()
// runs a conversion to its end and gathers the bytes, the number of calls and the end state. Other
// tests drive step() themselves, to see what happens between steps when the callback refuses bytes
// or the source position advances.
class AudioConversionTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        s_dir = std::make_unique<TempFolder>();
        ASSERT_TRUE(
            makeTone(file("song.mp3"), {.seconds = 2.5, .codecArguments = "-c:a libmp3lame"}));
        ASSERT_TRUE(
            makeTone(file("mono.wav"),
                     {.seconds = 1.0, .sampleRate = 48000, .channels = 1, .codecArguments = ""}));
    }
    static void TearDownTestSuite() { s_dir.reset(); }
    static std::string file(const std::string& name) { return s_dir->file(name); }
    // One folder serves the whole suite, so what a test writes is still there for the next one.
    // New outputs need names that do not overwrite the sources.
    static std::unique_ptr<TempFolder> s_dir;

    // Everything the conversion hands on, and how many pieces it came in.
    struct Streamed {
        std::string bytes;
        int calls = 0;
        // Starts as true because stream() returns early when nothing opens, and that has to count
        // as a failure.
        bool failed = true;
        std::string error;
        int64_t frames = 0;
    };
    // The callback writes into `out` by reference. `out` is declared before the conversion, so it
    // outlives it.
    static Streamed stream(const std::string& source, AudioOutputKind kind) {
        Streamed out;
        auto conversion = AudioConversion::open(
            source, kind,
            [&](const uint8_t* bytes, size_t count) {
                out.bytes.append(reinterpret_cast<const char*>(bytes), count);
                ++out.calls;
                return true;
            },
            &out.error);
        if (!conversion) return out;
        while (conversion->step()) {
        }
        out.failed = conversion->failed();
        out.error = conversion->error();
        out.frames = conversion->framesConverted();
        // Once step() has returned false, exactly one of finished() and failed() must hold.
        EXPECT_NE(conversion->finished(), out.failed);
        return out;
    }

    // GoogleTest builds the fixture anew for each test, after SetUpTestSuite(), so making the
    // sources is not in this log.
    LogCapture log;
};
std::unique_ptr<TempFolder> AudioConversionTest::s_dir;

}  // namespace

TEST(AudioOutputKind, ComesFromTheExtension) {
    EXPECT_EQ(audioOutputKindOf("/tmp/a b/01 song.wav"), AudioOutputKind::Wav);
    EXPECT_EQ(audioOutputKindOf("x.ac3"), AudioOutputKind::Ac3);
    EXPECT_EQ(audioOutputKindOf(".mp2"), AudioOutputKind::Mp2);
    // No dot, an upper-case extension or a further suffix after the known one each give no kind.
    // The match is on the last extension and on exact case.
    for (const char* name : {"song.flac", "wav", "", "song.WAV", "song.wav.tmp"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(audioOutputKindOf(name), std::nullopt);
    }
}

TEST_F(AudioConversionTest, StreamsTheBytesOfTheOutputFile) {
    struct Kind {
        AudioOutputKind kind;
        const char* extension;
    } kinds[] = {{AudioOutputKind::Wav, ".wav"},
                 {AudioOutputKind::Ac3, ".ac3"},
                 {AudioOutputKind::Mp2, ".mp2"}};
    // The shorter source sets the floor for the number of calls: 48,000 frames / 8192 is 5.86, so
    // five full blocks and a rest.
    for (const char* source : {"song.mp3", "mono.wav"}) {
        for (const Kind& k : kinds) {
            SCOPED_TRACE(std::string(source) + " -> " + k.extension);
            const std::string path = file(std::string("out-") + source + k.extension);
            const ConvertResult result = convertAudio(file(source), path);
            ASSERT_EQ(result.status, ConvertStatus::Done) << result.error;
            std::string expected = readFile(path);
            const Streamed streamed = stream(file(source), k.kind);
            ASSERT_FALSE(streamed.failed) << streamed.error;
            EXPECT_EQ(streamed.frames, result.framesWritten);
            // Several blocks of 8192 frames, each handed on as it is converted.
            EXPECT_GE(streamed.calls, 5);
            ASSERT_EQ(streamed.bytes.size(), expected.size());
            if (k.kind == AudioOutputKind::Wav) {
                // A frame is two 16-bit channels, 4 bytes, even from the mono source: its 48,000
                // frames make 44 + 192,000 = 192,044 bytes.
                EXPECT_EQ(expected.size(), 44 + size_t(result.framesWritten) * 4);
                // The RIFF and data sizes (offsets 4 and 40) are 0 in the stream.
                EXPECT_EQ(streamed.bytes.substr(4, 4), std::string(4, '\0'));
                EXPECT_EQ(streamed.bytes.substr(40, 4), std::string(4, '\0'));
                // A file can be patched once its length is known, a stream cannot. Blanking both
                // sizes here lets the comparison below cover every other byte.
                expected.replace(4, 4, 4, '\0');
                expected.replace(40, 4, 4, '\0');
                // ffmpeg takes a data size of 0 as "up to the end", as a reader of a stream must.
                const std::string again = file("streamed.wav");
                writeFile(again, streamed.bytes);
                EXPECT_EQ(decodeAudio(again), decodeAudio(path));
            }
            // Compared inside EXPECT_TRUE so that a mismatch does not print hundreds of kilobytes.
            EXPECT_TRUE(streamed.bytes == expected);
        }
    }
    EXPECT_EQ(log.log(), "");
}

TEST_F(AudioConversionTest, ConsumerRefusingBytesStopsItAsFailed) {
    for (AudioOutputKind kind : {AudioOutputKind::Wav, AudioOutputKind::Ac3}) {
        SCOPED_TRACE(int(kind));
        // The callback accepts its first piece and refuses the second. The first step must
        // therefore make no more than one call: a WAV header sent as a piece of its own would use
        // up the accepted call and make that step fail.
        int calls = 0;
        auto conversion = AudioConversion::open(
            file("song.mp3"), kind, [&](const uint8_t*, size_t) { return ++calls < 2; });
        ASSERT_TRUE(conversion);
        EXPECT_TRUE(conversion->step());
        EXPECT_FALSE(conversion->failed());
        EXPECT_FALSE(conversion->step());
        EXPECT_TRUE(conversion->failed());
        EXPECT_FALSE(conversion->finished());
        EXPECT_FALSE(conversion->error().empty());
        // A failed conversion stays failed: another step returns false and does not reach the
        // callback, so the count remains 2.
        EXPECT_FALSE(conversion->step());
        EXPECT_EQ(calls, 2);
    }
}

TEST_F(AudioConversionTest, SourceWithoutAudioFails) {
    // A WAV whose data chunk is empty opens as an audio stream but gives no sample.
    const auto header = tavrel::base::wavHeader(48000, 0);
    writeFile(file("empty.wav"), std::string(header.begin(), header.end()));
    for (AudioOutputKind kind : {AudioOutputKind::Wav, AudioOutputKind::Mp2}) {
        SCOPED_TRACE(int(kind));
        const Streamed streamed = stream(file("empty.wav"), kind);
        EXPECT_TRUE(streamed.failed);
        EXPECT_EQ(streamed.error, "no audio could be decoded");
        // Not even the WAV header is handed on before there is sound to follow it.
        EXPECT_EQ(streamed.calls, 0);
    }
    // The file conversion must fail with the same text, and also leave no output behind and log a
    // warning.
    const ConvertResult result = convertAudio(file("empty.wav"), file("empty-out.ac3"));
    EXPECT_EQ(result.status, ConvertStatus::Failed);
    EXPECT_EQ(result.error, "no audio could be decoded");
    EXPECT_FALSE(std::filesystem::exists(file("empty-out.ac3")));
    EXPECT_NE(log.log().find("WARN: cannot convert " + file("empty.wav")), std::string::npos);

    // A picture has no audio stream at all: nothing opens.
    ASSERT_TRUE(makePicture(file("still.png"), 16, 16));
    std::string error;
    EXPECT_EQ(AudioConversion::open(
                  file("still.png"), AudioOutputKind::Wav,
                  [](const uint8_t*, size_t) { return true; }, &error),
              nullptr);
    EXPECT_FALSE(error.empty());
}

TEST_F(AudioConversionTest, SourcePositionRisesToTheSourcesSampleCount) {
    const ProbeResult source = probe(file("song.mp3"));
    ASSERT_TRUE(source.playable());
    auto conversion = AudioConversion::open(file("song.mp3"), AudioOutputKind::Ac3,
                                            [](const uint8_t*, size_t) { return true; });
    ASSERT_TRUE(conversion);
    EXPECT_EQ(conversion->sourcePosition(), 0);
    // Takes the position after each step that returned true; the step that ends the loop is not
    // recorded.
    std::vector<int64_t> positions;
    while (conversion->step()) positions.push_back(conversion->sourcePosition());
    ASSERT_TRUE(conversion->finished());
    // 2.5 s at 44.1 kHz is 110,250 samples: some 120,000 frames at 48 kHz, 15 blocks.
    ASSERT_GE(positions.size(), 14u);
    EXPECT_GT(positions.front(), 0);
    for (size_t i = 1; i < positions.size(); ++i) EXPECT_GE(positions[i], positions[i - 1]);
    // The full length is already reached on the last recorded step, and the closing step must not
    // move past it.
    EXPECT_EQ(positions.back(), source.sampleCount);
    EXPECT_EQ(conversion->sourcePosition(), source.sampleCount);
    // framesConverted() counts output frames at 48 kHz while sourcePosition() counts source
    // samples, hence the scaling: 110,250 * 48000 / 44100 = 120,000. Two frames are allowed for
    // the resampler's rounding.
    EXPECT_NEAR(double(conversion->framesConverted()),
                double(source.sampleCount) * 48000 / source.sampleRate, 2);
}
