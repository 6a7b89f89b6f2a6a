// SPDX-License-Identifier: GPL-3.0-or-later
#include "media/audio_converter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <memory>
#include <thread>

#include "ffmpeg_reader.h"
#include "media/audio_decoder.h"
#include "media/probe.h"
#include "support/log_capture.h"
#include "support/temp_folder.h"

using namespace tavrel::media;
using namespace tavrel::testing;

namespace {

// Tests the conversion of a source file into a WAV, AC-3 or MP2 file at 48 kHz stereo, and the
// decoder beneath it. ffmpeg makes the sources from sine tones, and the results are decoded or
// probed again with ffmpeg, so the converter is judged by an independent reader. The fixture's
// sources are made once and shared by its tests, which add their outputs to the same folder.
// Besides sound and headers, the tests fix what remains after an abort or a failure: no partial
// output, an untouched source, and a warning for failures alone.
std::vector<std::string> tone(int rate, int channels, double seconds,
                              const std::string& codec = "") {
    // "-ac" stands after the input and so is an output option: the sine source has one channel,
    // and ffmpeg makes the requested number from it.
    std::vector<std::string> argv = {"-f",
                                     "lavfi",
                                     "-i",
                                     "sine=frequency=440:sample_rate=" + std::to_string(rate) +
                                         ":duration=" + std::to_string(seconds),
                                     "-ac",
                                     std::to_string(channels)};
    // Without a codec ffmpeg chooses one from the output's extension, which for .wav is 16-bit
    // PCM.
    if (!codec.empty()) argv.insert(argv.end(), {"-c:a", codec});
    return argv;
}

// Tests share this folder, so a test must not write to song.mp3 or another common source. Those
// that need a source to damage or overwrite make their own, such as self.wav.
class AudioConverter : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        s_dir = std::make_unique<TempFolder>();
        ASSERT_TRUE(makeWithFfmpeg(tone(44100, 2, 2.5, "libmp3lame"), file("song.mp3")));
        ASSERT_TRUE(makeWithFfmpeg(tone(48000, 2, 1.0), file("stereo48.wav")));
        ASSERT_TRUE(makeWithFfmpeg(tone(48000, 1, 1.0), file("mono48.wav")));
        // Six channels, each its own tone, so a downmix that drops channels shows.
        ASSERT_TRUE(makeWithFfmpeg(
            {"-f", "lavfi", "-i", "sine=frequency=300:sample_rate=48000:duration=1", "-f", "lavfi",
             "-i", "sine=frequency=500:sample_rate=48000:duration=1", "-filter_complex",
             "[0][1][0][1][0][1]amerge=inputs=6,pan=5.1|c0=c0|c1=c1|c2=c2|c3=c3|c4=c4|c5=c5",
             "-c:a", "pcm_s16le"},
            file("surround.wav")));
    }
    static void TearDownTestSuite() { s_dir.reset(); }
    static std::string file(const std::string& name) { return s_dir->file(name); }
    static std::unique_ptr<TempFolder> s_dir;

    tavrel::testing::LogCapture log;
};
std::unique_ptr<TempFolder> AudioConverter::s_dir;

// Root mean square of one channel of interleaved samples: starts at the channel's index and steps
// over the others. {3, 0, 4, 0} with channel 0 of 2 gives sqrt((9 + 16) / 2), about 3.54. No
// samples give 0 instead of a division by zero.
double rms(const std::vector<int16_t>& samples, int channel, int channels) {
    double sum = 0;
    size_t n = 0;
    for (size_t i = size_t(channel); i < samples.size(); i += size_t(channels), ++n)
        sum += double(samples[i]) * samples[i];
    return n ? std::sqrt(sum / double(n)) : 0.0;
}

}  // namespace

TEST_F(AudioConverter, EachOutputKindDecodesBackAt48kHzStereo) {
    const ProbeResult source = probe(file("song.mp3"));
    ASSERT_TRUE(source.playable());
    // The length after resampling, rounded down: 110,250 samples at 44.1 kHz become 120,000
    // frames.
    const int64_t expected = source.sampleCount * 48000 / source.sampleRate;
    const double level = rms(decodeAudio(file("song.mp3")), 0, 2);
    // Without this, a silent source and silent outputs would pass the level checks below.
    ASSERT_GT(level, 1000);
    struct Case {
        const char* name;
        const char* codec;
        const char* bitRate;
        int frame;
        int delay;  // samples an encoder puts in front that a raw stream cannot signal
    } cases[] = {{"out.wav", "pcm_s16le", "1536000", 1, 0},
                 {"out.ac3", "ac3", "192000", 1536, 256},
                 {"out.mp2", "mp2", "224000", 1152, 481}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string out = file(c.name);
        const ConvertResult result = convertAudio(file("song.mp3"), out);
        ASSERT_EQ(result.status, ConvertStatus::Done) << result.error;
        auto seen = probeEntries(out, "a:0", "codec_name,sample_rate,channels,bit_rate");
        EXPECT_EQ(seen["codec_name"], c.codec);
        EXPECT_EQ(seen["sample_rate"], "48000");
        EXPECT_EQ(seen["channels"], "2");
        EXPECT_EQ(seen["bit_rate"], c.bitRate);
        const std::vector<int16_t> decoded = decodeAudio(out);
        const int64_t frames = int64_t(decoded.size() / 2);
        // The resampled length, then whole encoder frames (the last one filled with silence).
        EXPECT_GE(frames, expected - 2);
        // For AC-3 and 120,000 expected frames the limit is 120,000 + 256 + 1536 + 2 = 121,794.
        // WAV has no delay and a frame of 1, so it may exceed the expected length by 3 at most.
        EXPECT_LE(frames, expected + c.delay + c.frame + 2);
        // The tone keeps its level on both sides.
        EXPECT_NEAR(rms(decoded, 0, 2), level, level * 0.03);
        EXPECT_NEAR(rms(decoded, 1, 2), level, level * 0.03);
    }
    EXPECT_EQ(log.log(), "");
}

TEST_F(AudioConverter, WavOutputHasTheExactHeaderAndSourceSamplesAt48kHz) {
    const std::string out = file("copy.wav");
    ASSERT_EQ(convertAudio(file("stereo48.wav"), out).status, ConvertStatus::Done);
    const std::string bytes = readFile(out);
    // Must hold before the subtractions of 44 below, which are unsigned and would wrap on a
    // shorter file.
    ASSERT_GT(bytes.size(), 44u);
    const std::string source = readFile(file("stereo48.wav"));
    // No resampling at 48 kHz: the samples are the source's, bit for bit.
    const std::vector<int16_t> expected = decodeAudio(file("stereo48.wav"));
    std::vector<int16_t> got((bytes.size() - 44) / 2);
    std::memcpy(got.data(), bytes.data() + 44, got.size() * 2);
    EXPECT_EQ(got, expected);
    // RIFF size, data size and the format fields of a 48 kHz 16-bit stereo PCM file.
    const uint32_t dataSize = uint32_t(bytes.size() - 44);
    // Puts four bytes together, lowest first. Each goes through uint8_t because char may be
    // signed, and a byte from 0x80 up would otherwise spread ones over the higher bits.
    auto le32 = [&](size_t at) {
        return uint32_t(uint8_t(bytes[at])) | uint32_t(uint8_t(bytes[at + 1])) << 8 |
               uint32_t(uint8_t(bytes[at + 2])) << 16 | uint32_t(uint8_t(bytes[at + 3])) << 24;
    };
    EXPECT_EQ(bytes.substr(0, 4), "RIFF");
    // The RIFF size leaves out its own first 8 bytes: 44 - 8 = 36 header bytes plus the samples,
    // here 192,036.
    EXPECT_EQ(le32(4), dataSize + 36);
    EXPECT_EQ(bytes.substr(8, 8), "WAVEfmt ");
    EXPECT_EQ(le32(16), 16u);
    // One read covers two 16-bit fields. The first in the file lands in the low half, the second
    // in the high half.
    EXPECT_EQ(le32(20), 0x00020001u);  // PCM, 2 channels
    EXPECT_EQ(le32(24), 48000u);
    // Bytes per second: 48,000 frames of 4 bytes.
    EXPECT_EQ(le32(28), 192000u);
    EXPECT_EQ(le32(32), 0x00100004u);  // block align 4, 16 bits
    EXPECT_EQ(bytes.substr(36, 4), "data");
    EXPECT_EQ(le32(40), dataSize);
    EXPECT_EQ(dataSize, 48000u * 4);
}

TEST_F(AudioConverter, MonoIsDuplicatedAndSurroundMixedDown) {
    ASSERT_EQ(convertAudio(file("mono48.wav"), file("mono.wav")).status, ConvertStatus::Done);
    const std::vector<int16_t> mono = decodeAudio(file("mono48.wav"));
    const std::vector<int16_t> stereo = decodeAudio(file("mono.wav"));
    // Stops the test on a wrong length, so the loop cannot index past the end of `stereo`.
    ASSERT_EQ(stereo.size(), mono.size() * 2);
    for (size_t i = 0; i < mono.size(); ++i) {
        ASSERT_EQ(stereo[2 * i], mono[i]) << i;
        ASSERT_EQ(stereo[2 * i + 1], mono[i]) << i;
    }

    // For surround the exact mix is left open: the test asks for two channels, the full second of
    // 48,000 frames and a clear signal on both sides.
    ASSERT_EQ(convertAudio(file("surround.wav"), file("surround-out.wav")).status,
              ConvertStatus::Done);
    EXPECT_EQ(probeEntry(file("surround-out.wav"), "a:0", "channels"), "2");
    const std::vector<int16_t> mixed = decodeAudio(file("surround-out.wav"));
    EXPECT_EQ(mixed.size(), 48000u * 2);
    EXPECT_GT(rms(mixed, 0, 2), 1000);
    EXPECT_GT(rms(mixed, 1, 2), 1000);
}

TEST_F(AudioConverter, ReportsProgressInSourceSamplesUpToTheProbedLength) {
    std::vector<int64_t> positions;
    const ConvertResult result =
        convertAudio(file("song.mp3"), file("p.mp2"), [&](int64_t at) { positions.push_back(at); });
    ASSERT_EQ(result.status, ConvertStatus::Done);
    ASSERT_GE(positions.size(), 3u);
    // Equal neighbours are allowed, since a step need not advance the source.
    for (size_t i = 1; i < positions.size(); ++i) EXPECT_GE(positions[i], positions[i - 1]);
    EXPECT_EQ(positions.back(), probe(file("song.mp3")).sampleCount);
}

// Covers both the plain PCM output and one that goes through an encoder.
TEST_F(AudioConverter, AbortFromInsideProgressStopsAndLeavesNoFile) {
    for (const char* name : {"abort.wav", "abort.ac3"}) {
        SCOPED_TRACE(name);
        // A fresh flag for each round, because the callback sets it.
        AbortFlag abort;
        int calls = 0;
        const ConvertResult result = convertAudio(
            file("song.mp3"), file(name),
            [&](int64_t) {
                ++calls;
                abort.abort();
            },
            &abort);
        EXPECT_EQ(result.status, ConvertStatus::Aborted);
        // The flag set inside the first report must be noticed before a second one is made.
        EXPECT_EQ(calls, 1);
        EXPECT_FALSE(std::filesystem::exists(file(name)));
    }
    // An abort is the caller's wish and not a failure, so it logs nothing.
    EXPECT_EQ(log.log(), "");
}

TEST_F(AudioConverter, FailureLogsOneWarningNamingTheFileAndLeavesNoOutput) {
    // self.wav is a source of its own because it is also named as the output. That output is
    // spelled "./self.wav", so comparing the two paths as plain strings would not reveal that they
    // are the same file.
    writeFile(file("bad.mp3"), std::string(3000, 'z'));
    ASSERT_TRUE(makeWithFfmpeg(tone(48000, 2, 0.2), file("self.wav")));
    const std::string selfBefore = readFile(file("self.wav"));
    struct Case {
        std::string source;
        std::string output;
        const char* reason;
    } cases[] = {{file("bad.mp3"), file("bad.wav"), "not a supported"},
                 {file("missing.ogg"), file("missing.wav"), "No such file"},
                 {file("song.mp3"), file("no-folder/x.ac3"), "No such file"},
                 {file("song.mp3"), file("song.flac"), "unknown output kind"},
                 {file("self.wav"), file("./self.wav"), "source file itself"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.source + " -> " + c.output);
        // Clears the messages of the case before, so that the count of one below applies to this
        // case.
        log.clear();
        const ConvertResult result = convertAudio(c.source, c.output);
        EXPECT_EQ(result.status, ConvertStatus::Failed);
        EXPECT_NE(result.error.find(c.reason), std::string::npos) << result.error;
        const std::vector<std::string> messages = log.messages();
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_EQ(messages[0].rfind("WARN: ", 0), 0u) << messages[0];
        // The warning names the source even where the output is at fault, as with the folder that
        // does not exist.
        EXPECT_NE(messages[0].find(c.source), std::string::npos) << messages[0];
        // In this one case the output path is the source, which has to survive; its bytes are
        // compared after the loop.
        if (c.output != file("./self.wav")) {
            EXPECT_FALSE(std::filesystem::exists(c.output));
        }
    }
    EXPECT_EQ(readFile(file("self.wav")), selfBefore);

    // What could not be opened for writing was never the converter's to delete.
    std::filesystem::create_directory(file("taken.ac3"));
    const ConvertResult taken = convertAudio(file("song.mp3"), file("taken.ac3"));
    EXPECT_EQ(taken.status, ConvertStatus::Failed);
    // The directory already at the output path makes opening fail, and clean-up after that failure
    // must leave it in place.
    EXPECT_NE(taken.error.find("File exists"), std::string::npos) << taken.error;
    EXPECT_TRUE(std::filesystem::is_directory(file("taken.ac3")));
}

TEST_F(AudioConverter, DamagedSourceConvertsAsFarAsItDecodes) {
    std::string bytes = readFile(file("song.mp3"));
    // Scribble over the middle and cut the tail.
    for (size_t i = bytes.size() / 3; i < bytes.size() / 2; i += 7) bytes[i] = char(i * 31);
    // Keeps about 1.875 s of the 2.5 s. The scribbled stretch, from a third to a half of the file,
    // is some 0.42 s, which leaves about 1.46 s intact; the lower bound of 1.2 s allows for frames
    // lost around the damage.
    writeFile(file("damaged.mp3"), bytes.substr(0, bytes.size() * 3 / 4));
    const ConvertResult result = convertAudio(file("damaged.mp3"), file("damaged.wav"));
    ASSERT_EQ(result.status, ConvertStatus::Done) << result.error;
    const int64_t frames = int64_t(decodeAudio(file("damaged.wav")).size() / 2);
    EXPECT_GT(frames, 48000 * 1.2);
    EXPECT_LT(frames, 48000 * 2.5);
}

TEST(AudioDecoder, DeliversBlocksOfAnySizeWithTheSameSamples) {
    TempFolder dir;
    ASSERT_TRUE(makeWithFfmpeg(tone(44100, 2, 0.5, "libvorbis"), dir.file("t.ogg")));
    auto whole = AudioDecoder::open(dir.file("t.ogg"));
    auto pieces = AudioDecoder::open(dir.file("t.ogg"));
    ASSERT_TRUE(whole && pieces);
    EXPECT_EQ(whole->sourceSampleRate(), 44100);
    // Asks for 48,000 frames, twice what half a second holds, so one read takes the whole file.
    // read() returns frames, hence the factor 2 when the vector is cut to what arrived.
    std::vector<int16_t> a(48000 * 2), b;
    a.resize(whole->read(a.data(), 48000) * 2);
    // Seven frames fit no usual block size, so reads keep ending in the middle of the decoder's
    // own blocks.
    int16_t piece[7 * 2];
    for (size_t n; (n = pieces->read(piece, 7)) > 0;) b.insert(b.end(), piece, piece + n * 2);
    EXPECT_EQ(a, b);
    // The same resampler in ffmpeg's own chain gives the same samples, give or take rounding.
    const std::vector<int16_t> reference =
        decodeAudio(dir.file("t.ogg"), 2, 48000, "aresample=resampler=soxr");
    ASSERT_EQ(a.size(), reference.size());
    int worst = 0;
    for (size_t i = 0; i < a.size(); ++i) worst = std::max(worst, std::abs(a[i] - reference[i]));
    EXPECT_LE(worst, 1);
    // Reading on after the end keeps returning 0.
    EXPECT_EQ(whole->read(a.data(), 10), 0u);
    std::string error;
    EXPECT_EQ(AudioDecoder::open(dir.file("none.ogg"), &error), nullptr);
    EXPECT_FALSE(error.empty());
}

TEST_F(AudioConverter, ResampledOutputIsTheSameEveryTime) {
    // A disc must not depend on when or where it was built: nothing time- or address-seeded
    // (a resampler's dither) may reach the samples.
    ASSERT_TRUE(makeWithFfmpeg(tone(44100, 2, 1.5, "pcm_s16le"), file("cd.wav")));
    std::string first;
    for (int run = 0; run < 3; ++run) {
        // Waits for more than a second so that even a seed taken from a clock in whole seconds
        // would differ between runs.
        if (run > 0) std::this_thread::sleep_for(std::chrono::milliseconds(1100));
        const std::string out = file("again" + std::to_string(run) + ".wav");
        ASSERT_EQ(convertAudio(file("cd.wav"), out).status, ConvertStatus::Done);
        const std::string bytes = readFile(out);
        ASSERT_GT(bytes.size(), 44u);
        if (run == 0) first = bytes;
        else EXPECT_TRUE(bytes == first) << "run " << run;
    }
}
