/*
 * Checks the WAV writer against bytes worked out here, both for the header on its own and for
 * whole files read back from a temporary folder. An expected file is expectedHeader() followed by
 * the sample bytes written out as literals. The writer needs its calls in order: create, any
 * number of writes, then finish, which fills in the two size fields that stay 0 until then.
 */
#include "media/wav_writer.h"

#include <gtest/gtest.h>

#include <string>

#include "support/temp_folder.h"

using tavrel::media::wavHeader;
using tavrel::media::WavWriter;
using tavrel::testing::readFile;
using tavrel::testing::TempFolder;

namespace {

// Takes ints so that values such as 0xFF need no cast at the call, and pushes them one by one so
// that zero bytes are kept, which a C string would end at.
std::string bytes(std::initializer_list<int> values) {
    std::string text;
    for (int v : values) text.push_back(char(v));
    return text;
}

// The 44-byte header worked out by hand from the RIFF/WAVE layout.
std::string expectedHeader(int rate, uint32_t dataSize) {
    auto le32 = [](uint32_t v) {
        return bytes({int(v & 0xFF), int(v >> 8 & 0xFF), int(v >> 16 & 0xFF), int(v >> 24)});
    };
    // The RIFF size leaves out its own 8 bytes, hence 44 - 8 = 36 plus the data. A frame is 2
    // channels of 2 bytes, so the byte rate is rate * 4.
    return "RIFF" + le32(dataSize + 36) + "WAVE" + "fmt " + bytes({16, 0, 0, 0}) + bytes({1, 0}) +
           bytes({2, 0}) + le32(uint32_t(rate)) + le32(uint32_t(rate) * 4) + bytes({4, 0}) +
           bytes({16, 0}) + "data" + le32(dataSize);
}

}  // namespace

TEST(WavWriter, HeaderMatchesTheTableByteForByte) {
    // 44100 Hz: 176400 bytes per second = 0x0002B110; 48000 Hz: 192000 = 0x0002EE00.
    EXPECT_EQ(expectedHeader(44100, 0).substr(24, 8), bytes({0x44, 0xAC, 0, 0, 0x10, 0xB1, 2, 0}));
    EXPECT_EQ(expectedHeader(48000, 0).substr(24, 8), bytes({0x80, 0xBB, 0, 0, 0x00, 0xEE, 2, 0}));
    // The last size is the edge of the field: adding 36 gives 0xFFFFFFFC, which still fits in 32
    // bits.
    struct Case {
        int rate;
        uint32_t dataSize;
    } cases[] = {{44100, 0}, {48000, 0}, {48000, 1000}, {44100, 0xFFFFFFFFu - 36 - 3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.rate) + " " + std::to_string(c.dataSize));
        const auto header = wavHeader(c.rate, c.dataSize);
        EXPECT_EQ(std::string(header.begin(), header.end()), expectedHeader(c.rate, c.dataSize));
    }
}

TEST(WavWriter, WritesSamplesLittleEndianAndCompletesBothSizes) {
    TempFolder dir;
    const std::string path = dir.file("t.wav");
    WavWriter writer;
    ASSERT_TRUE(writer.createWavFile(path, 44100));
    EXPECT_EQ(readFile(path), expectedHeader(44100, 0));  // both sizes 0 until finished
    const int16_t first[] = {1, -2, 0x1234};
    const int16_t second[] = {-32768, 32767, 0, 0x0102};
    ASSERT_TRUE(writer.writeWavSamples(first, 3));
    ASSERT_TRUE(writer.writeWavSamples(second, 4));
    ASSERT_TRUE(writer.writeWavSamples(second, 0));
    // 3 + 4 samples of 2 bytes make 14; the write of 0 samples succeeds and adds nothing.
    EXPECT_EQ(writer.dataSize(), 14u);
    ASSERT_TRUE(writer.finishWavFile());
    EXPECT_FALSE(writer.isOpen());
    EXPECT_EQ(readFile(path),
              expectedHeader(44100, 14) + bytes({0x01, 0x00, 0xFE, 0xFF, 0x34, 0x12, 0x00, 0x80,
                                                 0xFF, 0x7F, 0x00, 0x00, 0x02, 0x01}));
}

TEST(WavWriter, DestructorFinishesAnOpenFile) {
    TempFolder dir;
    const int16_t samples[] = {5, 6, 7, 8};
    {
        WavWriter writer;
        ASSERT_TRUE(writer.createWavFile(dir.file("a.wav"), 48000));
        ASSERT_TRUE(writer.writeWavSamples(samples, 4));
    }
    EXPECT_EQ(readFile(dir.file("a.wav")),
              expectedHeader(48000, 8) + bytes({5, 0, 6, 0, 7, 0, 8, 0}));
}

TEST(WavWriter, ReportsFilesThatCannotBeCreatedAndCallsOutOfOrder) {
    TempFolder dir;
    WavWriter writer;
    std::string error;
    const std::string path = dir.file("missing/x.wav");
    EXPECT_FALSE(writer.createWavFile(path, 44100, &error));
    EXPECT_NE(error.find(path), std::string::npos) << error;
    const int16_t sample = 0;
    EXPECT_FALSE(writer.writeWavSamples(&sample, 1));
    EXPECT_FALSE(writer.finishWavFile());
}

TEST(WavWriter, RefusesDataBeyondWhatTheHeaderCanHold) {
    TempFolder dir;
    WavWriter writer;
    ASSERT_TRUE(writer.createWavFile(dir.file("big.wav"), 48000));
    // Only one sample exists in memory, so a writer that began copying before checking the count
    // would read past it.
    const int16_t sample = 0;
    // A count whose byte size alone overflows the 32-bit field is refused before writing.
    EXPECT_FALSE(writer.writeWavSamples(&sample, size_t(WavWriter::kMaxDataSize) / 2 + 1));
    EXPECT_EQ(writer.dataSize(), 0u);
    EXPECT_TRUE(writer.finishWavFile());
    EXPECT_EQ(readFile(dir.file("big.wav")).size(), 44u);
}
