// SPDX-License-Identifier: GPL-3.0-or-later
#include "mux/elementary_stream.h"

#include <gtest/gtest.h>

#include <cstring>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "base/fatal_error.h"
#include "base/log.h"
#include "growing_source.h"
#include "mux/audio_frames.h"
#include "mux_fixtures.h"
#include "support/log_capture.h"
#include "support/process.h"
#include "support/temp_folder.h"

using namespace tavrel::mux;
using namespace tavrel::mux::testing;
using tavrel::base::FatalError;
using tavrel::testing::LogCapture;

namespace {

// Tests the path from the bytes of an input file to timed access units: reading payload bytes,
// parsing audio frame headers, choosing the kind of stream, and then the units of LPCM, framed
// audio and MPEG video. Most inputs are built by hand in a byte vector, wrapped by memory() and
// opened with openElementaryStream(); allUnits() then drains the stream, and read() fetches bytes
// by their offset in it. Times are in 27 MHz units. The last tests let FFmpeg decode the generated
// repeat pictures and compare a growing source with a finished one.
std::unique_ptr<ByteSource> memory(const std::vector<uint8_t>& bytes, const std::string& name) {
    return memorySource(bytes, name);
}

// The text of the FatalError that opening the source throws, or "" when none.
std::string openError(const std::vector<uint8_t>& bytes, const std::string& name) {
    LogCapture capture;
    try {
        // The stream is dropped at once, so an error that came only with the first access unit
        // would give "" here.
        openElementaryStream(memory(bytes, name));
    } catch (const FatalError& error) {
        return error.what();
    }
    return {};
}

// A canonical 44-byte WAV header.
std::vector<uint8_t> wavHeader(uint32_t rate = 48000, uint16_t channels = 2, uint16_t bits = 16,
                               uint32_t dataBytes = 0) {
    std::vector<uint8_t> h(44);
    // WAV numbers are stored low byte first. The value is masked, so put32 can pass on its halves.
    auto put16 = [&](size_t at, uint32_t v) {
        h[at] = v & 0xFF;
        h[at + 1] = (v >> 8) & 0xFF;
    };
    auto put32 = [&](size_t at, uint32_t v) {
        put16(at, v & 0xFFFF);
        put16(at + 2, v >> 16);
    };
    std::memcpy(h.data(), "RIFF", 4);
    // The RIFF size leaves out its own eight-byte start: 44 - 8 = 36, plus the samples.
    put32(4, 36 + dataBytes);
    std::memcpy(h.data() + 8, "WAVEfmt ", 8);
    // The PCM format chunk is 16 bytes long, and format 1 on the next line is PCM.
    put32(16, 16);
    put16(20, 1);
    put16(22, channels);
    put32(24, rate);
    // Bytes per second, then bytes per sample frame: 48000 * 2 * 16 / 8 = 192000, and 2 * 16 / 8 =
    // 4.
    put32(28, rate * channels * bits / 8);
    put16(32, channels * bits / 8);
    put16(34, bits);
    std::memcpy(h.data() + 36, "data", 4);
    // Tests append samples and leave this at 0; the LPCM test still expects all 700 of its bytes
    // in the units.
    put32(40, dataBytes);
    return h;
}

// The fill value tells frames apart when bytes are compared. It must not be 0xFF, or the payload
// could look like a sync word.
std::vector<uint8_t> mp2Frame(uint8_t fill) {
    // MPEG-1 Layer II, no CRC, 224 kbit/s, 48 kHz: 144 * 224000 / 48000 = 672 bytes.
    std::vector<uint8_t> f(672, fill);
    f[0] = 0xFF;
    f[1] = 0xFD;
    f[2] = 0xB4;
    f[3] = 0x00;
    return f;
}

void append(std::vector<uint8_t>& to, const std::vector<uint8_t>& bytes) {
    to.insert(to.end(), bytes.begin(), bytes.end());
}

// Drains the stream, so it gives the units just once per stream. The end of the last unit is the
// length of the whole stream, including bytes that the file itself does not have.
std::vector<AccessUnit> allUnits(ElementaryStream& stream) {
    std::vector<AccessUnit> units;
    AccessUnit unit;
    while (stream.nextAccessUnit(unit)) units.push_back(unit);
    return units;
}

}  // namespace

TEST(PayloadReader, ExchangesSampleBytesAcrossOddPieces) {
    std::vector<uint8_t> data(20000);
    // Neighbours differ by 7 or 8, so a pair left unswapped shows, and i / 256 keeps the pattern
    // from repeating every 256 bytes.
    for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<uint8_t>(i * 7 + i / 256);
    data.push_back(0xAB);  // an odd last byte has no partner
    auto source = memory(data, "x.wav");
    PayloadReader reader(*source, 0, true);
    // Payload lengths as LPCM packets with and without a PTS take them.
    std::vector<uint8_t> out;
    uint64_t offset = 0;
    // The pieces start at 0, 2013, 4031, 6044, 8057, 10075 and 10076. At an odd start the first
    // byte's partner belongs to the piece before: the single byte read at 10075 has to be source
    // byte 10074.
    for (size_t piece : {2013, 2018, 2013, 2013, 2018, 1, 3}) {
        std::vector<uint8_t> chunk(piece);
        reader.read(offset, chunk.data(), piece);
        append(out, chunk);
        offset += piece;
    }
    // The remaining 9922 bytes start at the odd offset 10079 and include the last byte, which has
    // no partner.
    std::vector<uint8_t> rest(data.size() - offset);
    reader.read(offset, rest.data(), rest.size());
    append(out, rest);
    ASSERT_EQ(out.size(), data.size());
    // Stops before the unpaired byte at 20000, which is checked on its own and must come through
    // unchanged.
    for (size_t i = 0; i + 1 < data.size(); i += 2) {
        ASSERT_EQ(out[i], data[i + 1]) << "sample at " << i;
        ASSERT_EQ(out[i + 1], data[i]) << "sample at " << i;
    }
    EXPECT_EQ(out.back(), 0xAB);
}

TEST(PayloadReader, BytesTheSourceDoesNotHaveAreFatal) {
    // Access units that promise more than the source holds: a file that shrank.
    auto source = memory(std::vector<uint8_t>(1000, 0x5A), "song.ac3");
    // Payload offset 0 is source byte 100, so 900 payload bytes exist.
    PayloadReader reader(*source, 100, false);
    std::vector<uint8_t> out(900);
    reader.read(0, out.data(), 899);  // source bytes 100 to 998
    LogCapture capture;
    try {
        // Offset 899 is source byte 999, the last one. The second byte is missing, and a read that
        // could be met only in part has to fail as well.
        reader.read(899, out.data(), 2);
        ADD_FAILURE() << "no error";
    } catch (const FatalError& error) {
        EXPECT_EQ(std::string(error.what()),
                  "ERR:  song.ac3: file ended early (shrank while multiplexing)");
    }
}

TEST(AudioFrames, MpegAudioHeaders) {
    struct Case {
        const char* what;
        std::vector<uint8_t> header;
        uint32_t length;  // 0: not a header
        int64_t duration;
        int layer;
    };
    const Case cases[] = {
        {"Layer II 224k 48k", {0xFF, 0xFD, 0xB4, 0x00}, 672, 648000, 2},
        {"Layer II 224k 48k with CRC", {0xFF, 0xFC, 0xB4, 0x00}, 672, 648000, 2},
        {"Layer III 128k 44.1k padded", {0xFF, 0xFB, 0x92, 0x00}, 418, 705306, 3},
        {"Layer I 384k 48k", {0xFF, 0xFF, 0xC4, 0x00}, 384, 216000, 1},
        {"bit-rate index 15", {0xFF, 0xFD, 0xF4, 0x00}, 0, 0, 0},
        {"free format", {0xFF, 0xFD, 0x04, 0x00}, 0, 0, 0},
        {"sampling index 3", {0xFF, 0xFD, 0xBC, 0x00}, 0, 0, 0},
        {"reserved layer", {0xFF, 0xF9, 0xB4, 0x00}, 0, 0, 0},
        {"reserved version", {0xFF, 0xEB, 0xB4, 0x00}, 0, 0, 0},
        {"emphasis 2", {0xFF, 0xFD, 0xB4, 0x02}, 0, 0, 0},
        {"no sync", {0xFF, 0x1D, 0xB4, 0x00}, 0, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto h = parseMpegAudioHeader(c.header.data(), c.header.size());
        ASSERT_EQ(h.has_value(), c.length != 0);
        if (!h) continue;
        EXPECT_EQ(h->length, c.length);
        EXPECT_EQ(h->duration, c.duration);
        EXPECT_EQ(h->layer, c.layer);
    }
}

TEST(AudioFrames, Ac3Headers) {
    struct Case {
        const char* what;
        // Byte 4 holds the sampling code in its top two bits and the size code in the other six:
        // 0x55 is code 1 (44.1 kHz) and size code 21, whose odd value adds one 16-bit word, 834 +
        // 2 = 836. Byte 5 has bsid in its top five bits: 0x40 is 8, 0x80 is 16.
        std::vector<uint8_t> header;
        uint32_t length;
        uint32_t rate;
    };
    // A/52 5.4.1: sync word, CRC, fscod and frmsizecod, bsid.
    const Case cases[] = {
        {"192k 48k", {0x0B, 0x77, 0, 0, 0x14, 0x40}, 768, 48000},
        {"640k 48k", {0x0B, 0x77, 0, 0, 0x25, 0x40}, 2560, 48000},
        {"32k 48k", {0x0B, 0x77, 0, 0, 0x00, 0x40}, 128, 48000},
        {"192k 44.1k, odd code", {0x0B, 0x77, 0, 0, 0x55, 0x40}, 836, 44100},
        {"192k 32k", {0x0B, 0x77, 0, 0, 0x94, 0x40}, 1152, 32000},
        {"fscod 3", {0x0B, 0x77, 0, 0, 0xD4, 0x40}, 0, 0},
        {"frmsizecod 38", {0x0B, 0x77, 0, 0, 0x26, 0x40}, 0, 0},
        {"E-AC-3 bsid 16", {0x0B, 0x77, 0, 0, 0x14, 0x80}, 0, 0},
        {"short", {0x0B, 0x77, 0, 0, 0x14}, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto h = parseAc3Header(c.header.data(), c.header.size());
        ASSERT_EQ(h.has_value(), c.length != 0);
        if (!h) continue;
        EXPECT_EQ(h->length, c.length);
        EXPECT_EQ(h->sampleRate, c.rate);
        // An AC-3 frame has 1536 samples at every rate: 864000 units at 48 kHz.
        EXPECT_EQ(h->duration, 1536LL * 27000000 / c.rate);
    }
}

TEST(InputRecognition, ExtensionRuleFirstThenContent) {
    std::vector<uint8_t> ac3;
    for (int i = 0; i < 3; ++i) {
        std::vector<uint8_t> frame(768, 0x11);
        // Only the sync word and the bytes that give size, rate and bsid are set. The CRC keeps
        // the fill value, so recognition cannot depend on it.
        frame[0] = 0x0B, frame[1] = 0x77, frame[4] = 0x14, frame[5] = 0x40;
        append(ac3, frame);
    }
    std::vector<uint8_t> mp2 = mp2Frame(0x22);
    append(mp2, mp2Frame(0x33));
    std::vector<uint8_t> wav = wavHeader();
    wav.resize(44 + 640);
    struct Case {
        const char* name;
        const std::vector<uint8_t>* bytes;
        StreamKind kind;
    };
    const Case cases[] = {
        {"song.wav", &wav, StreamKind::Lpcm},
        {"song.wav", &ac3, StreamKind::Lpcm},  // the name decides, whatever the content
        {"song.WAV", &ac3, StreamKind::Ac3},   // capitals are no ".wav"
        {"song.ac3", &ac3, StreamKind::Ac3},
        {"song.mp2", &mp2, StreamKind::MpegAudio},
        {"song", &mp2, StreamKind::MpegAudio},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        LogCapture capture;
        auto stream = openElementaryStream(memory(*c.bytes, c.name));
        EXPECT_EQ(stream->kind(), c.kind);
    }
    // A WAV named in capitals goes to content detection, which knows no RIFF.
    EXPECT_EQ(openError(wav, "song.WAV"),
              "ERR:  song.WAV: not an MPEG audio, AC-3 or MPEG video stream");
}

TEST(InputRecognition, BadInputsGiveAMessageNamingTheFile) {
    std::vector<uint8_t> garbage(5000);
    // Each byte is 131 more than the one before, so 0xFF is followed by 0x82, 0x0B by 0x8E and 0
    // by 0x83. No sync word or start code can arise by chance.
    for (size_t i = 0; i < garbage.size(); ++i) garbage[i] = static_cast<uint8_t>(i * 131 + 17);
    std::vector<uint8_t> mp3 = {0xFF, 0xFB, 0x92, 0x00};
    mp3.resize(418 * 2);
    // The second header sits where the first frame of 418 bytes ends, so the file is sound Layer
    // III and is refused for its format alone.
    mp3[418] = 0xFF, mp3[419] = 0xFB, mp3[420] = 0x92;
    // 0x54 is sampling code 1 with size code 20, a frame of 834 bytes. Only 100 are there, yet the
    // message has to name the rate.
    std::vector<uint8_t> ac3At44 = {0x0B, 0x77, 0, 0, 0x54, 0x40};
    ac3At44.resize(100);
    auto wav44k = wavHeader(44100);
    wav44k.resize(1000);
    // A bare header is just long enough, so the message is about the channels and not the length.
    auto wavMono = wavHeader(48000, 1);
    // The last byte has the frame rate code in its low four bits: 0x14 is code 4, and 0x1F below
    // is the unknown code 15. The second stream has a picture start code, so that only its rate is
    // wrong.
    std::vector<uint8_t> videoWithoutPicture = {0, 0, 1, 0xB3, 0x2D, 0x01, 0xE0, 0x14};
    std::vector<uint8_t> videoBadRate = {0, 0, 1, 0xB3, 0x2D, 0x01, 0xE0, 0x1F, 0, 0, 1, 0};
    struct Case {
        std::string name;
        std::vector<uint8_t> bytes;
        std::string error;
    };
    const Case cases[] = {
        {"empty.ac3", {}, "ERR:  empty.ac3: not an MPEG audio, AC-3 or MPEG video stream"},
        {"noise.mp2", garbage, "ERR:  noise.mp2: not an MPEG audio, AC-3 or MPEG video stream"},
        {"empty.wav", {}, "ERR:  empty.wav: too short for a WAV header (0 bytes)"},
        {"short.wav", std::vector<uint8_t>(43, 'R'),
         "ERR:  short.wav: too short for a WAV header (43 bytes)"},
        {"cd.wav", wav44k,
         "ERR:  cd.wav: WAV format 1 with 2 channels, 44100 Hz, 16 bits; DVD LPCM here needs PCM "
         "(1), 2 channels, 48000 or 96000 Hz, 16 or 24 bits"},
        {"mono.wav", wavMono,
         "ERR:  mono.wav: WAV format 1 with 1 channels, 48000 Hz, 16 bits; DVD LPCM here needs "
         "PCM (1), 2 channels, 48000 or 96000 Hz, 16 or 24 bits"},
        {"song.mp3", mp3,
         "ERR:  song.mp3: MPEG-1 Layer 3 audio at 44100 Hz; DVD MPEG audio is MPEG-1 Layer II at "
         "48000 Hz"},
        {"cd.ac3", ac3At44, "ERR:  cd.ac3: AC-3 audio at 44100 Hz; DVD AC-3 is 48000 Hz"},
        {"cut.m2v", videoWithoutPicture, "ERR:  cut.m2v: no picture in the video stream"},
        {"rate.m2v", videoBadRate,
         "ERR:  rate.m2v: unknown frame rate code 15 in the sequence header"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(openError(c.bytes, c.name), c.error);
    }
}

TEST(LpcmInput, ByteOrderFollowsTheHeadersFirstByte) {
    struct Case {
        const char* what;
        char first;
        bool riff;
        // Swapped means that the file has the low byte first and the stream gives the high byte
        // first.
        bool swapped;
        bool warns;
    };
    const Case cases[] = {
        {"RIFF WAVE", 'R', true, true, false},
        {"header starting with F", 'F', false, true, true},
        {"header starting with I", 'I', false, true, true},
        {"header of zeros", 0, false, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Without RIFF the header is all zeros but for its first byte, so nothing else can decide
        // the byte order.
        std::vector<uint8_t> file = c.riff ? wavHeader() : std::vector<uint8_t>(44, 0);
        file[0] = static_cast<uint8_t>(c.first);
        for (int i = 0; i < 700; ++i) file.push_back(static_cast<uint8_t>(i));
        LogCapture capture;
        auto stream = openElementaryStream(memory(file, "song.wav"));
        EXPECT_EQ(!capture.log().empty(), c.warns) << capture.log();
        std::vector<uint8_t> out(700);
        // Offset 0 is the first sample byte after the 44-byte header. The samples begin 0, 1, so
        // the first two bytes tell the order.
        stream->read(0, out.data(), out.size());
        EXPECT_EQ(out[0], c.swapped ? 1 : 0);
        EXPECT_EQ(out[1], c.swapped ? 0 : 1);
        // Frames of 1/600 s: 80 stereo samples of 16 bits; the last one is short.
        auto units = allUnits(*stream);
        // 80 * 4 = 320 bytes a frame, so 700 bytes make 320 + 320 + 60. A frame lasts 27000000 /
        // 600 = 45000 units.
        ASSERT_EQ(units.size(), 3u);
        EXPECT_EQ(units[1].start, 320u);
        EXPECT_EQ(units[1].pts, 45000);
        EXPECT_EQ(units[2].end, 700u);
    }
}

TEST(FramedAudio, BytesBetweenFramesStayWithTheFrameBefore) {
    std::vector<uint8_t> file = mp2Frame(0x01);
    append(file, mp2Frame(0x02));
    append(file, std::vector<uint8_t>(37, 0x00));  // damage: no frame here
    append(file, mp2Frame(0x03));
    append(file, {0xFF, 0xFD, 0xB4, 0x00, 0x04});  // a frame cut short at the end
    LogCapture capture;
    auto stream = openElementaryStream(memory(file, "song.mp2"));
    auto units = allUnits(*stream);
    ASSERT_EQ(units.size(), 4u);
    EXPECT_EQ(units[1].start, 672u);
    // The 37 damaged bytes extend the second unit to 1381, so the units cover the file without a
    // gap.
    EXPECT_EQ(units[1].end, 2 * 672u + 37);
    EXPECT_EQ(units[2].start, 2 * 672u + 37);
    // Time counts frames and not bytes: the damage moves the third frame's start but not its time.
    EXPECT_EQ(units[2].pts, 2 * 648000);
    EXPECT_EQ(units[3].start, 3 * 672u + 37);
    // The frame cut short still gets a unit, which ends with the file after five bytes.
    EXPECT_EQ(units[3].end, file.size());
    EXPECT_NE(capture.log().find("WARN: song.mp2: no audio frame at byte 1344"), std::string::npos)
        << capture.log();
}

namespace {

// Hand-made MPEG-2 video syntax: only the fields the multiplexer reads are meaningful.
void startCode(std::vector<uint8_t>& v, uint8_t code, std::initializer_list<uint8_t> body) {
    append(v, {0, 0, 1, code});
    v.insert(v.end(), body.begin(), body.end());
}
// The first three bytes say 720 x 480, and the rate code goes into the low half of the fourth.
// With its start code the header is 12 bytes long, which the anchor check below counts on.
void sequenceHeader(std::vector<uint8_t>& v, uint8_t rateCode) {
    startCode(v, 0xB3,
              {0x2D, 0x01, 0xE0, static_cast<uint8_t>(0x20 | rateCode), 0xFF, 0xFF, 0xE0, 0x18});
}
// The temporal reference has ten bits, eight in the first byte and two at the top of the second,
// followed by three bits of type: 1 is I, 2 is P, 3 is B. Reference 3 with type 2 gives 0x00,
// 0xD0.
void picture(std::vector<uint8_t>& v, int temporalReference, int type, bool repeatField = false) {
    startCode(v, 0x00,
              {static_cast<uint8_t>(temporalReference >> 2),
               static_cast<uint8_t>((temporalReference & 3) << 6 | type << 3), 0xFF, 0xF8});
    // Picture coding extension: frame picture, top field first, repeat_first_field as given.
    startCode(v, 0xB5,
              {0x8F, 0xFF, 0xF3, static_cast<uint8_t>(0x80 | (repeatField ? 2 : 0)), 0x80});
    // No zeros here, so no start code can appear inside a picture.
    append(v, std::vector<uint8_t>(50, 0x42));  // slice data stand-in
}

}  // namespace

TEST(MpegVideoInput, TimesPicturesFromTheirOrderAndFields) {
    // GOP 1: I0 P3 B1 B2 (decode order); GOP 2: I0 with a repeated field, then P1.
    std::vector<uint8_t> v;
    sequenceHeader(v, 4);
    startCode(v, 0xB8, {0x00, 0x08, 0x00, 0x00});
    picture(v, 0, 1);
    picture(v, 3, 2);
    picture(v, 1, 3);
    picture(v, 2, 3);
    const size_t secondGop = v.size();
    // No sequence header is repeated, so the fifth unit has to start at this GOP header.
    startCode(v, 0xB8, {0x00, 0x08, 0x00, 0x00});
    picture(v, 0, 1, true);
    picture(v, 1, 2);
    LogCapture capture;
    auto stream = openElementaryStream(memory(v, "clip.m2v"));
    ASSERT_EQ(stream->kind(), StreamKind::MpegVideo);
    auto units = allUnits(*stream);
    // The file's six pictures and the two repeats of the last one (temporal references 2, 3).
    ASSERT_EQ(units.size(), 8u);
    const int64_t frame = 900900;  // 30000/1001 Hz in 27 MHz units
    // Decoding one frame apart (the repeated field adds half a frame to what follows); display
    // in temporal-reference order one frame later, so the B pictures show when decoded.
    const int64_t dts[] = {0,         1 * frame, 2 * frame, 3 * frame, 4 * frame, 5 * frame + frame / 2,
                           6 * frame + frame / 2, 7 * frame + frame / 2};
    // The P picture with temporal reference 3 is decoded second but shown fourth, at 4 frames. The
    // second GOP starts at 5 frames; its first picture lasts one and a half, so the next shows at
    // 6.5 and the repeats at 7.5 and 8.5.
    const int64_t pts[] = {1 * frame, 4 * frame, 2 * frame, 3 * frame,
                           5 * frame, 6 * frame + frame / 2, 7 * frame + frame / 2, 8 * frame + frame / 2};
    for (size_t i = 0; i < units.size(); ++i) {
        SCOPED_TRACE(i);
        // Times are rounded to whole 90 kHz ticks of 300 units. A frame is exactly 3003 ticks, but
        // half a frame is 1501.5, so 5.5 frames or 4954950 units become 4955100.
        EXPECT_EQ(units[i].dts, (dts[i] + 150) / 300 * 300);
        EXPECT_EQ(units[i].pts, (pts[i] + 150) / 300 * 300);
        EXPECT_EQ(units[i].startsGop, i == 0 || i == 4);
    }
    EXPECT_EQ(units[0].start, 0u);
    // The unit starts with its headers, while the anchor is the picture start code itself. Without
    // headers in front, both are the same, as for the second unit.
    EXPECT_EQ(units[0].anchor, 12u + 8);  // after the sequence and GOP headers
    EXPECT_EQ(units[4].start, secondGop);
    EXPECT_EQ(units[1].start, units[1].anchor);
    // After the file: the repeats (first a P picture with temporal reference 2: bits
    // 00000000 10 010 111...), then the sequence end code the file lacks.
    EXPECT_EQ(units[6].start, v.size());
    EXPECT_EQ(units[6].anchor, v.size());
    EXPECT_FALSE(units[6].startsGop);
    std::vector<uint8_t> tail(10);
    // Starts four bytes before the end of the file, so that one read crosses from the file's bytes
    // into the generated ones.
    stream->read(v.size() - 4, tail.data(), tail.size());
    EXPECT_EQ(tail, (std::vector<uint8_t>{0x42, 0x42, 0x42, 0x42, 0, 0, 1, 0, 0x00, 0x97}));
    std::vector<uint8_t> end(4);
    // The end code belongs to the last unit, so its four bytes are the last of the stream.
    stream->read(units.back().end - 4, end.data(), end.size());
    EXPECT_EQ(end, (std::vector<uint8_t>{0, 0, 1, 0xB7}));
}

TEST(MpegVideoInput, TheFilesEndCodeEndsTheStreamAfterTheRepeats) {
    std::vector<uint8_t> v;
    sequenceHeader(v, 3);
    picture(v, 0, 1);
    startCode(v, 0xB7, {});
    LogCapture capture;
    auto stream = openElementaryStream(memory(v, "still.m2v"));
    auto units = allUnits(*stream);
    // One picture of the file and its two repeats.
    ASSERT_EQ(units.size(), 3u);
    // Nothing is shown out of decoding order here, so the first picture does not wait a frame as
    // it does in the test before.
    EXPECT_EQ(units[0].pts, 0);
    // The file's own end code is left out of the picture's unit, as the repeats have to come
    // before it.
    EXPECT_EQ(units[0].end, v.size() - 4);
    std::vector<uint8_t> all(units.back().end);
    stream->read(0, all.data(), all.size());
    int endCodes = 0;
    for (size_t i = 0; i + 4 <= all.size(); ++i)
        endCodes += all[i] == 0 && all[i + 1] == 0 && all[i + 2] == 1 && all[i + 3] == 0xB7;
    // Two codes would mean that the file's own one stayed in front of the repeats or that another
    // was added after it.
    EXPECT_EQ(endCodes, 1);
    EXPECT_EQ(all[all.size() - 1], 0xB7);
}

TEST(MpegVideoInput, FfmpegDecodesTheRepeatsAsThePictureAgain) {
    // The repeats are coded here, not by an encoder: FFmpeg's decoder is the judge of their
    // syntax, for both page heights and for MPEG-1.
    tavrel::testing::TempFolder folder;
    struct Case {
        const char* name;
        Tv tv;
        const char* codec;
        std::vector<std::string> extra;
    } cases[] = {{"ntsc", Tv::Ntsc, "mpeg2video", {}},
                 {"pal", Tv::Pal, "mpeg2video", {}},
                 {"interlaced", Tv::Pal, "mpeg2video", {"-flags", "+ildct+ilme"}},
                 {"mpeg1", Tv::Ntsc, "mpeg1video", {}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string still = folder.file(std::string(c.name) + ".m2v");
        ASSERT_TRUE(makeStill(still, c.tv, "testsrc2", c.codec, c.extra));
        LogCapture capture;
        auto stream = openElementaryStream(openFileSource(still));
        // Sized by the end of the last unit, so the written file includes the repeats and the end
        // code.
        std::string all(allUnits(*stream).back().end, '\0');
        stream->read(0, reinterpret_cast<uint8_t*>(all.data()), all.size());
        const std::string out = folder.file(std::string(c.name) + "_out.m2v");
        tavrel::testing::writeFile(out, all);
        auto md5 = tavrel::testing::runProcess(
            {"ffmpeg", "-v", "error", "-i", out, "-f", "framemd5", "-"});
        ASSERT_EQ(md5.exitStatus, 0);
        // With "-v error" ffmpeg prints errors only, so empty output means that the decoder had no
        // complaint.
        EXPECT_EQ(md5.errors, "");
        std::vector<std::string> frames;
        std::istringstream lines(md5.output);
        // framemd5 prints a line per decoded frame with the hash after the last comma, and its
        // header lines start with '#'. Equal hashes mean equal pixels.
        for (std::string line; std::getline(lines, line);)
            if (!line.empty() && line[0] != '#') frames.push_back(line.substr(line.rfind(',') + 1));
        ASSERT_EQ(frames.size(), 3u) << md5.output;
        EXPECT_EQ(frames[1], frames[0]);
        EXPECT_EQ(frames[2], frames[0]);
    }
}

// Bytes that arrive a few at a time give the access units and bytes of the finished file.
TEST(GrowingAudio, UnitsAndBytesAreThoseOfTheFinishedFile) {
    std::vector<uint8_t> wav = wavHeader();
    for (int i = 0; i < 702; ++i)
        wav.push_back(static_cast<uint8_t>(i * 5));  // 175.5 sample frames
    std::vector<uint8_t> mp2 = mp2Frame(0x01);
    append(mp2, mp2Frame(0x02));
    append(mp2, std::vector<uint8_t>(37, 0x00));  // no frame here
    append(mp2, mp2Frame(0x03));
    append(mp2, {0xFF, 0xFD, 0xB4, 0x00, 0x04});  // a frame cut short
    std::vector<uint8_t> ac3;
    for (int i = 0; i < 3; ++i) {
        std::vector<uint8_t> frame(768, static_cast<uint8_t>(0x11 * i));
        frame[0] = 0x0B, frame[1] = 0x77, frame[4] = 0x14, frame[5] = 0x40;
        append(ac3, frame);
    }
    // Leaves 468 of the last frame's 768 bytes, so this file too ends inside a frame.
    ac3.resize(ac3.size() - 300);
    const struct {
        const char* name;
        const std::vector<uint8_t>* bytes;
    } cases[] = {{"song.wav", &wav}, {"song.mp2", &mp2}, {"song.ac3", &ac3}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        LogCapture capture;
        auto finished = openElementaryStream(memory(*c.bytes, c.name));
        GrowingSource::Record record;
        auto growing =
            openElementaryStream(std::make_unique<GrowingSource>(*c.bytes, c.name, record, 7));
        const std::vector<AccessUnit> units = allUnits(*finished);
        // The last unit is used below to size the buffers, so there has to be one.
        ASSERT_FALSE(units.empty());
        const std::vector<AccessUnit> grown = allUnits(*growing);
        ASSERT_EQ(grown.size(), units.size());
        // Puts all six fields into a tuple, so that one comparison covers the whole unit.
        auto fields = [](const AccessUnit& u) {
            return std::tuple(u.start, u.end, u.anchor, u.pts, u.dts, u.startsGop);
        };
        for (size_t i = 0; i < units.size(); ++i)
            EXPECT_EQ(fields(grown[i]), fields(units[i])) << i;
        // Both buffers take their size from the finished stream, so the growing one has to supply
        // just as many bytes.
        std::vector<uint8_t> expected(units.back().end), got(units.back().end);
        finished->read(0, expected.data(), expected.size());
        growing->read(0, got.data(), got.size());
        EXPECT_EQ(got, expected);
    }
}
