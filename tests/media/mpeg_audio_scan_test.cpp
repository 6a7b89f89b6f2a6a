// SPDX-License-Identifier: GPL-3.0-or-later
#include "media/mpeg_audio_scan.h"

#include <gtest/gtest.h>

#include <cstring>

#include "ffmpeg_reader.h"
#include "media/probe.h"
#include "support/temp_folder.h"

using tavrel::media::detail::scanMpegAudio;
using namespace tavrel::testing;

namespace {

// Checks a scanner that works out the length of MPEG audio from its frame headers, comparing it
// with the samples ffmpeg decodes and with what the general probe reports. Each input is generated
// by ffmpeg from a sine tone, read into a string and served to the scanner through a read callback
// plus the total size. The callback behaves like a file: a short count near the end and 0 beyond
// it. Damaged or foreign bytes must give no value at all, rather than a wrong length.
std::optional<tavrel::media::detail::MpegAudioLength> scanBytes(const std::string& bytes) {
    return scanMpegAudio(
        [&](int64_t offset, uint8_t* buffer, size_t size) -> size_t {
            // Tested before the subtraction below, which is unsigned and would wrap to a huge
            // count for an offset past the end.
            if (offset >= int64_t(bytes.size())) return 0;
            const size_t n = std::min(size, bytes.size() - size_t(offset));
            std::memcpy(buffer, bytes.data() + offset, n);
            return n;
        },
        int64_t(bytes.size()));
}

// At 44100 Hz, 1.3 s is 57,330 samples, or about 49.8 frames of 1152, so the last frame needs
// padding and a plain count of frames would be too long. The codec options come after the input so
// that ffmpeg applies them to the output.
std::vector<std::string> tone(int rate, int channels, const std::vector<std::string>& codec) {
    std::vector<std::string> argv = {
        "-f",  "lavfi",
        "-i",  "sine=frequency=440:sample_rate=" + std::to_string(rate) + ":duration=1.3",
        "-ac", std::to_string(channels)};
    argv.insert(argv.end(), codec.begin(), codec.end());
    return argv;
}

}  // namespace

// The header walk must give exactly what FFmpeg's decoder delivers, delay and padding dropped.
TEST(MpegAudioScan, MatchesTheDecodedSampleCountOfEveryVariant) {
    TempFolder dir;
    // The cases vary the bit rate mode, leave out the Xing tag, use the lower sample rates of
    // MPEG-2 and 2.5, wrap the audio in ID3 tags and switch to Layer II.
    struct Case {
        const char* name;
        std::vector<std::string> arguments;
    } cases[] = {
        {"cbr.mp3", tone(44100, 2, {"-c:a", "libmp3lame", "-b:a", "128k"})},
        {"vbr.mp3", tone(44100, 2, {"-c:a", "libmp3lame", "-q:a", "4"})},
        {"notag.mp3", tone(48000, 2, {"-c:a", "libmp3lame", "-write_xing", "0"})},
        {"mpeg2.mp3", tone(22050, 1, {"-c:a", "libmp3lame", "-b:a", "32k"})},
        {"mpeg25.mp3", tone(8000, 1, {"-c:a", "libmp3lame", "-b:a", "16k"})},
        {"tags.mp3", tone(32000, 2,
                          {"-c:a", "libmp3lame", "-id3v2_version", "3", "-write_id3v1", "1",
                           "-metadata", "title=Song", "-metadata", "artist=Someone"})},
        {"layer2.mp3", tone(48000, 2, {"-c:a", "mp2", "-f", "mp2"})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(makeWithFfmpeg(c.arguments, dir.file(c.name)));
        const auto scanned = scanBytes(readFile(dir.file(c.name)));
        ASSERT_TRUE(scanned.has_value());
        EXPECT_EQ(scanned->sampleRate,
                  std::stoi(probeEntry(dir.file(c.name), "a:0", "sample_rate")));
        // Decoding to one channel makes the vector length equal the samples per channel; stereo
        // would count each moment twice.
        EXPECT_EQ(scanned->samples, int64_t(decodeAudio(dir.file(c.name), 1).size()));
        EXPECT_EQ(tavrel::media::probe(dir.file(c.name)).sampleCount, scanned->samples);
    }
}

TEST(MpegAudioScan, LeavesDamagedAndForeignFilesToTheSlowPath) {
    TempFolder dir;
    ASSERT_TRUE(makeWithFfmpeg(tone(44100, 2, {"-c:a", "libmp3lame"}), dir.file("a.mp3")));
    const std::string good = readFile(dir.file("a.mp3"));
    std::string scribbled = good;
    // Overwriting keeps the file length unchanged, so the damage can only be noticed by looking at
    // the bytes themselves.
    for (size_t i = good.size() / 2; i < good.size() / 2 + 400; ++i) scribbled[i] = 'x';
    // An ID3 size holds seven bits per byte, so four bytes of 0x7F claim 268,435,455 bytes of tag.
    // The explicit length 10 keeps the zero bytes in that literal from ending the string early.
    const std::string cases[] = {
        good.substr(0, good.size() - 100),  // last frame cut
        scribbled,                          // lost sync in the middle
        good + std::string(300, '\0'),      // junk after the end
        "RIFF" + good,                      // not starting with a frame
        "",
        std::string("ID3\x04\x00\x00\x7F\x7F\x7F\x7F", 10) + good,  // tag longer than the file
    };
    for (const std::string& bytes : cases) {
        SCOPED_TRACE(bytes.size());
        EXPECT_FALSE(scanBytes(bytes).has_value());
    }
}
