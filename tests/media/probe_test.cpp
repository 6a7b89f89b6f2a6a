// SPDX-License-Identifier: GPL-3.0-or-later
#include "media/probe.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

#include "ffmpeg_reader.h"
#include "support/temp_folder.h"

using tavrel::media::probe;
using tavrel::media::probeMemory;
using tavrel::media::ProbeResult;
using namespace tavrel::testing;

namespace {

// Measures how well the probe reports length and sample rate, taking ffmpeg's own decoding as the
// reference. One file of each kind is generated once for the whole suite into a shared folder, and
// the tests read those files or write altered copies beside them. The alterations cut files in
// half, give one a name that looks like a protocol, and forge a timestamp in an Ogg page. Files
// without usable audio must come back with zeros. This constant has to agree with the durations
// written as text in the two argument builders below.
constexpr double kSeconds = 3.3;

// Names no codec, so ffmpeg picks the default for the output's extension unless the caller appends
// one.
std::vector<std::string> tone(int rate, int channels) {
    return {"-f",  "lavfi",
            "-i",  "sine=frequency=440:sample_rate=" + std::to_string(rate) + ":duration=3.3",
            "-ac", std::to_string(channels)};
}

// The audio arguments begin with their own input, so they must follow the video input as a block;
// their output options then come after both inputs, where ffmpeg expects them.
std::vector<std::string> withVideo(std::vector<std::string> audio) {
    std::vector<std::string> argv = {"-f", "lavfi", "-i",
                                     "testsrc2=size=160x120:rate=25:duration=3.3"};
    argv.insert(argv.end(), audio.begin(), audio.end());
    return argv;
}

// Lets the table below append codec options to a generated list. The right-hand side has to be
// spelled out as a vector there, because a bare braced list cannot be an operand.
std::vector<std::string> operator+(std::vector<std::string> a, const std::vector<std::string>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// One generated file and what to expect of it. The extension in the name selects the container,
// and the frame size sets how far the measured length may stray.
struct Kind {
    const char* name;
    std::vector<std::string> arguments;
    int rate;
    int frame;  // samples of one audio frame of the codec
};

// Built on first use and kept until the program ends, so the returned reference stays valid and
// the setup and the length test walk the same list.
const std::vector<Kind>& kinds() {
    static const std::vector<Kind> all = {
        {"tone.mp3", tone(44100, 2) + std::vector<std::string>{"-c:a", "libmp3lame"}, 44100, 1152},
        {"mono.mp3", tone(22050, 1) + std::vector<std::string>{"-c:a", "libmp3lame"}, 22050, 576},
        {"tone.wav", tone(44100, 2), 44100, 1},
        {"tone48.wav", tone(48000, 1) + std::vector<std::string>{"-c:a", "pcm_s24le"}, 48000, 1},
        {"tone.wma", tone(44100, 2), 44100, 2048},
        {"tone.ogg", tone(44100, 2), 44100, 2048},
        {"tone.mpg", withVideo(tone(44100, 2)) + std::vector<std::string>{"-c:a", "mp2"}, 44100,
         1152},
        {"tone48.mpeg", withVideo(tone(48000, 2)) + std::vector<std::string>{"-c:a", "mp2"}, 48000,
         1152},
        {"ac3.mpg", withVideo(tone(48000, 2)) + std::vector<std::string>{"-c:a", "ac3"}, 48000,
         1536},
        {"tone.avi", withVideo(tone(44100, 2)) + std::vector<std::string>{"-c:a", "libmp3lame"},
         44100, 1152},
        {"pcm.avi", withVideo(tone(48000, 2)) + std::vector<std::string>{"-c:a", "pcm_s16le"},
         48000, 1},
        {"tone.asf", withVideo(tone(44100, 2)), 44100, 2048},
        {"tone.wmv", withVideo(tone(32000, 1)), 32000, 2048},
    };
    return all;
}

// Generating the files is slow, so they are made once per suite and shared. Tests that need a
// changed file write it under a new name, which keeps the generated ones intact for the others.
class Probe : public ::testing::Test {
protected:
    // A failed ASSERT returns from the function, which is why this must return void; the file name
    // in the message tells which kind could not be made.
    static void SetUpTestSuite() {
        s_dir = std::make_unique<TempFolder>();
        for (const Kind& k : kinds())
            ASSERT_TRUE(makeWithFfmpeg(k.arguments, s_dir->file(k.name))) << k.name;
    }
    static void TearDownTestSuite() { s_dir.reset(); }
    // Usable only between suite setup and teardown, since it dereferences the folder pointer.
    static std::string file(const std::string& name) { return s_dir->file(name); }
    // Static because GoogleTest builds a new fixture object for each test, while the files must
    // outlive them all.
    static std::unique_ptr<TempFolder> s_dir;
};
std::unique_ptr<TempFolder> Probe::s_dir;

}  // namespace

TEST_F(Probe, LengthOfEveryInputKindMatchesWhatFfmpegDecodes) {
    for (const Kind& k : kinds()) {
        SCOPED_TRACE(k.name);
        const ProbeResult result = probe(file(k.name));
        EXPECT_EQ(result.sampleRate, k.rate);
        const int64_t decoded = int64_t(decodeAudio(file(k.name), 1).size());
        // One codec frame of slack: 1152 samples for tone.mp3, but a single sample for the PCM
        // files.
        EXPECT_LE(std::llabs(result.sampleCount - decoded), k.frame)
            << result.sampleCount << " vs " << decoded;
        // The length a user sees: the tone's own 3.3 s, give or take an encoder frame.
        EXPECT_NEAR(result.seconds(), kSeconds, 2.0 * k.frame / k.rate + 0.001);
    }
}

TEST_F(Probe, ReadsTheSameFromMemory) {
    for (const char* name : {"tone.mp3", "tone.ogg", "tone.wma"}) {
        SCOPED_TRACE(name);
        const std::string bytes = readFile(file(name));
        // No file name is passed here, so the format has to be recognised from the content alone.
        const ProbeResult fromMemory =
            probeMemory({reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()});
        const ProbeResult fromFile = probe(file(name));
        EXPECT_EQ(fromMemory.sampleCount, fromFile.sampleCount);
        EXPECT_EQ(fromMemory.sampleRate, fromFile.sampleRate);
    }
}

TEST_F(Probe, FilesWithoutPlayableAudioHaveNoLength) {
    ASSERT_TRUE(makeWithFfmpeg({"-f", "lavfi", "-i", "testsrc2=size=160x120:rate=25:duration=1"},
                               file("silent.avi")));
    ASSERT_TRUE(makeWithFfmpeg({"-f", "lavfi", "-i", "testsrc2=size=64x64", "-frames:v", "1"},
                               file("picture.png")));
    writeFile(file("text.mp3"), std::string(5000, 'x'));
    writeFile(file("empty.wav"), "");
    std::string noise(20000, '\0');
    // A fixed seed gives the same noise on each run with the same C library, so a failure can be
    // repeated.
    std::srand(7);
    for (char& c : noise) c = char(std::rand());
    writeFile(file("noise.wma"), noise);
    for (const char* name : {"silent.avi", "picture.png", "text.mp3", "empty.wav", "noise.wma",
                             "does-not-exist.mp3"}) {
        SCOPED_TRACE(name);
        const ProbeResult result = probe(file(name));
        // Unusable input, even a missing file, is reported as zeros in an ordinary result.
        EXPECT_EQ(result.sampleCount, 0);
        EXPECT_EQ(result.sampleRate, 0);
        EXPECT_FALSE(result.playable());
    }
}

TEST_F(Probe, TruncatedFilesMeasureWhatIsLeft) {
    for (const char* name : {"tone.mp3", "tone.wav", "tone.ogg", "tone.wma", "tone.mpg"}) {
        SCOPED_TRACE(name);
        const std::string bytes = readFile(file(name));
        const std::string cut = file(std::string("cut-") + name);
        // Half the bytes are gone, but the header at the front is untouched and in a WAV still
        // states the full data size.
        writeFile(cut, bytes.substr(0, bytes.size() / 2));
        const ProbeResult result = probe(cut);
        const int64_t decoded = int64_t(decodeAudio(cut, 1).size());
        // Damaged tails may lose the frame they cut through; what ffmpeg cannot read is 0.
        EXPECT_LE(std::llabs(result.sampleCount - decoded), 2 * 2048)
            << result.sampleCount << " vs " << decoded;
        // Fails if the probe merely repeats a length stored in the header.
        EXPECT_LT(result.sampleCount, probe(file(name)).sampleCount);
    }
}

TEST_F(Probe, NameWithAColonIsAPlainFile) {
    const std::string bytes = readFile(file("tone.mp3"));
    // FFmpeg treats "concat:" at the start of a name as a protocol that joins files, so the path
    // must reach it in a form that is taken as a plain file.
    writeFile(file("concat:tone.mp3"), bytes);
    EXPECT_TRUE(probe(file("concat:tone.mp3")).playable());
}

namespace {

// The Ogg page checksum: CRC-32, polynomial 0x04c11db7, no reflection, initial value 0.
uint32_t oggCrc(const std::string& page) {
    uint32_t crc = 0;
    for (const char c : page) {
        // The register shifts left, so each byte enters at the top. A page of the single byte 0x01
        // starts as 0x01000000, reaches 0x80000000 after seven shifts, and the eighth leaves just
        // the polynomial, 0x04c11db7.
        crc ^= uint32_t(uint8_t(c)) << 24;
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 0x80000000u) ? crc << 1 ^ 0x04c11db7u : crc << 1;
    }
    return crc;
}

}  // namespace

TEST_F(Probe, DamagedTimestampsDoNotStretchTheLength) {
    // The last page claims a granule position (sample number) of 2^61, with a valid checksum.
    std::string bytes = readFile(file("tone.ogg"));
    const size_t last = bytes.rfind("OggS");
    ASSERT_NE(last, std::string::npos);
    // Byte 26 of a page header counts the segments, and a table with one length byte for each
    // follows. Two segments of 255 and 10 bytes would make a page of 27 + 2 + 265 = 294 bytes.
    const size_t segments = uint8_t(bytes[last + 26]);
    size_t size = 27 + segments;
    for (size_t i = 0; i < segments; ++i) size += uint8_t(bytes[last + 27 + i]);
    // Proves that the match is a real page header reaching exactly to the end of the file, not the
    // same four letters inside audio data.
    ASSERT_EQ(last + size, bytes.size());
    // The granule position is eight bytes, lowest first, from offset 6. 0x20 in the top byte is
    // bit 5 of that byte and so bit 61 of the whole.
    for (int i = 0; i < 8; ++i) bytes[last + 6 + i] = char(i == 7 ? 0x20 : 0);
    // The checksum is defined over the page with its own field set to zero, so the old value must
    // be cleared before computing the new one.
    for (int i = 0; i < 4; ++i) bytes[last + 22 + i] = 0;
    const uint32_t crc = oggCrc(bytes.substr(last));
    for (int i = 0; i < 4; ++i) bytes[last + 22 + i] = char(crc >> (8 * i));
    writeFile(file("granule.ogg"), bytes);

    const ProbeResult result = probe(file("granule.ogg"));
    EXPECT_EQ(result.sampleRate, 44100);
    // Taken at face value, 2^61 samples at 44100 Hz would last about 5 * 10^13 seconds.
    EXPECT_NEAR(result.seconds(), kSeconds, 0.1);
}
