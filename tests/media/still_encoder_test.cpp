// SPDX-License-Identifier: GPL-3.0-or-later
#include "media/still_encoder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>

#include "ffmpeg_reader.h"
#include "support/media_fixtures.h"
#include "support/temp_folder.h"

using namespace tavrel::media;
using namespace tavrel::testing;

namespace {

// MSB-first reader over the bytes after a start code (ISO/IEC 13818-2, 6.2).
class Bits {
public:
    // Takes a byte offset, such as the payload of a StartCode, and counts in bits from there. The
    // string is held by reference and must outlive the reader.
    Bits(const std::string& bytes, size_t at) : m_bytes(bytes), m_bit(at * 8) {}
    // Returns the next n bits, at most 32, as a number and moves past them. The bytes 0x2D 0x04
    // read with n = 12 give 0x2D0, which is 720.
    uint32_t get(int n) {
        uint32_t v = 0;
        for (int i = 0; i < n; ++i, ++m_bit) {
            const size_t byte = m_bit / 8;
            // Bits past the end read as 0, so a stream that is too short fails a comparison
            // instead of reading outside the string.
            const int bit =
                byte < m_bytes.size() ? (uint8_t(m_bytes[byte]) >> (7 - m_bit % 8)) & 1 : 0;
            v = v << 1 | uint32_t(bit);
        }
        return v;
    }

private:
    const std::string& m_bytes;
    size_t m_bit;
};

struct StartCode {
    uint8_t code;
    size_t payload;  // offset of the first byte after the 4-byte start code
};

// Finds each 00 00 01 prefix and records the byte after it. For a stream starting 00 00 01 B3 the
// first entry is code 0xB3 with payload 4. A code in the last four bytes gets a payload equal to
// the string's size, so that offset need not point at a byte.
std::vector<StartCode> startCodes(const std::string& s) {
    std::vector<StartCode> codes;
    for (size_t i = 0; i + 3 < s.size(); ++i)
        if (s[i] == 0 && s[i + 1] == 0 && s[i + 2] == 1) {
            codes.push_back({uint8_t(s[i + 3]), i + 4});
            // Together with the loop's own step this resumes at the payload, so the code byte is
            // not taken as part of another prefix.
            i += 3;
        }
    return codes;
}

// A 24- or 32-bit BMP written by hand from the format, pixels given as (x, y) -> 0xRRGGBB.
void writeBmp(const std::string& path, int width, int height,
              const std::function<uint32_t(int, int)>& pixel, bool topDown = false, int bits = 24) {
    // BMP rows are padded to a multiple of 4 bytes: three 24-bit pixels take 9 bytes and get 12,
    // while 720 pixels fill 2160 exactly.
    const int stride = (width * bits + 31) / 32 * 4;
    // 14 bytes of file header and 40 of picture header come before the pixels. The fields not set
    // below stay zero, among them the compression field, which then means uncompressed.
    std::string b(54 + size_t(stride) * height, '\0');
    // Stores the low n bytes of v, lowest first, as BMP numbers are laid out.
    auto put = [&](size_t at, uint32_t v, int n) {
        for (int i = 0; i < n; ++i) b[at + i] = char(v >> (8 * i));
    };
    b[0] = 'B';
    b[1] = 'M';
    put(2, uint32_t(b.size()), 4);
    put(10, 54, 4);
    put(14, 40, 4);
    put(18, uint32_t(width), 4);
    // A negative height marks rows stored from the top down.
    put(22, uint32_t(topDown ? -height : height), 4);
    put(26, 1, 2);
    put(28, uint32_t(bits), 2);
    for (int y = 0; y < height; ++y) {
        // In the usual bottom-up order the top line goes last: with 480 rows, y = 0 lands in row
        // 479.
        const int row = topDown ? y : height - 1 - y;
        for (int x = 0; x < width; ++x) {
            const uint32_t c = pixel(x, y);
            const size_t at = 54 + size_t(row) * stride + size_t(x) * (bits / 8);
            // Stored as blue, green, red. At 32 bits the fourth byte of each pixel stays zero.
            b[at] = char(c);
            b[at + 1] = char(c >> 8);
            b[at + 2] = char(c >> 16);
        }
    }
    writeFile(path, b);
}

// Text-like strokes: black lines of 1 to 3 pixels on white, both directions.
uint32_t strokes(int x, int y) {
    // Line width cycles with the position: column 0 is black, then 24 and 25, then 48 to 50, and
    // at 72 it is one pixel again. Rows do the same every 20 lines.
    const bool line = (x % 24 < 1 + (x / 24) % 3) || (y % 20 < 1 + (y / 20) % 3);
    return line ? 0x000000 : 0xFFFFFF;
}

// Luma of both pictures through ffmpeg, as peak signal to noise in dB.
double lumaPsnr(const std::string& a, const std::string& b) {
    // Both pictures are brought to 720x480 gray, so a 576-line page can be compared with the same
    // loop.
    auto gray = [](const std::string& path) {
        return runProcess({"ffmpeg", "-nostdin", "-v", "error", "-i", path, "-frames:v", "1", "-s",
                           "720x480", "-pix_fmt", "gray", "-f", "rawvideo", "-"})
            .output;
    };
    const std::string x = gray(a), y = gray(b);
    // If either picture fails to decode to a full frame the score is 0, which fails the callers'
    // threshold.
    if (x.size() != 720u * 480 || x.size() != y.size()) return 0;
    double sum = 0;
    for (size_t i = 0; i < x.size(); ++i) {
        const double d = double(uint8_t(x[i])) - uint8_t(y[i]);
        sum += d * d;
    }
    // Identical pictures would divide by zero, so they score 99. A mean squared error of 10 gives
    // about 38.1 dB, just above the 38 the tests ask for.
    return sum == 0 ? 99 : 10 * std::log10(255.0 * 255.0 / (sum / double(x.size())));
}

}  // namespace

TEST(StillEncoder, WritesTheSyntaxElementsADvdStillNeeds) {
    TempFolder dir;
    // Expected header values for each pairing of TV standard and page shape, written as the codes
    // that stand in the stream.
    struct Case {
        TvMode mode;
        int height;
        uint32_t frameRateCode;
        uint32_t videoFormat;  // component 0, PAL 1, NTSC 2
        uint32_t primaries;    // 5 BT.470 B/G, 6 SMPTE 170M
        PageShape shape;
        uint32_t aspectCode;  // 2 4:3, 3 16:9
        const char* displayAspect;
    } cases[] = {{TvMode::Ntsc, 480, 4, 2, 6, PageShape::Standard, 2, "4:3"},
                 {TvMode::Pal, 576, 3, 1, 5, PageShape::Standard, 2, "4:3"},
                 {TvMode::Ntsc, 480, 4, 2, 6, PageShape::Wide, 3, "16:9"},
                 {TvMode::Pal, 576, 3, 1, 5, PageShape::Wide, 3, "16:9"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.height) + " " + c.displayAspect);
        const std::string bmp = dir.file("page.bmp"), m2v = dir.file("page.m2v");
        // The cases share one output name, so the previous stream is removed to keep a failed
        // encode from being judged by it.
        std::filesystem::remove(m2v);
        writeBmp(bmp, 720, c.height, strokes);
        const StillResult result = encodeStill(bmp, m2v, c.mode, c.shape);
        ASSERT_TRUE(result.ok) << result.error;
        const std::string s = readFile(m2v);
        EXPECT_EQ(result.bytes, s.size());
        const std::vector<StartCode> codes = startCodes(s);
        // The walk below indexes up to entry 6 when a display extension is present, so the list
        // must be long enough before it starts.
        ASSERT_GE(codes.size(), 8u);

        // Order: sequence header, sequence extension, display extension, GOP, picture, picture
        // coding extension, slices, sequence end as the very last bytes.
        EXPECT_EQ(codes[0].code, 0xB3);
        EXPECT_EQ(codes[0].payload, 4u);
        // Each read starts where the last one ended, so the calls must follow the field order of
        // the standard; fields that are not checked still have to be read.
        Bits seq(s, codes[0].payload);
        EXPECT_EQ(seq.get(12), 720u);
        EXPECT_EQ(seq.get(12), uint32_t(c.height));
        EXPECT_EQ(seq.get(4), c.aspectCode);
        EXPECT_EQ(seq.get(4), c.frameRateCode);
        // The bit rate is stored in units of 400 bit/s, so 9.8 Mbit/s appears as 24,500.
        EXPECT_EQ(seq.get(18), 9'800'000u / 400);
        // A marker bit, which the standard fixes at 1.
        EXPECT_EQ(seq.get(1), 1u);
        EXPECT_EQ(seq.get(10), 112u);  // 224 KiB in units of 16 kbit
        EXPECT_EQ(seq.get(1), 0u);

        ASSERT_EQ(codes[1].code, 0xB5);
        Bits ext(s, codes[1].payload);
        EXPECT_EQ(ext.get(4), 1u);     // sequence extension
        EXPECT_EQ(ext.get(8), 0x48u);  // Main Profile at Main Level
        ext.get(1);                    // progressive_sequence: either is accepted
        EXPECT_EQ(ext.get(2), 1u);     // 4:2:0
        EXPECT_EQ(ext.get(4), 0u);     // no size extensions
        EXPECT_EQ(ext.get(12), 0u);    // bit_rate_extension
        EXPECT_EQ(ext.get(1), 1u);
        EXPECT_EQ(ext.get(8), 0u);  // vbv_buffer_size_extension
        ext.get(1);
        EXPECT_EQ(ext.get(7), 0u);  // frame_rate_extension n and d

        size_t next = 2;
        // The display extension is optional and shares code 0xB5 with the other extensions; the
        // top four bits of its first byte tell them apart, and 2 means display. When it is absent
        // the walk goes straight on to the GOP.
        if (codes[next].code == 0xB5 && (uint8_t(s[codes[next].payload]) >> 4) == 2) {
            Bits display(s, codes[next].payload);
            display.get(4);
            EXPECT_EQ(display.get(3), c.videoFormat);
            ASSERT_EQ(display.get(1), 1u);
            EXPECT_EQ(display.get(8), c.primaries);
            // The transfer characteristics are passed over to reach the matrix code.
            display.get(8);
            EXPECT_EQ(display.get(8), c.primaries);  // matrix: BT.601 either way
            EXPECT_EQ(display.get(14), 720u);
            EXPECT_EQ(display.get(1), 1u);
            EXPECT_EQ(display.get(14), uint32_t(c.height));
            ++next;
        }
        ASSERT_EQ(codes[next].code, 0xB8);
        Bits gop(s, codes[next].payload);
        // Skips the 25-bit time code in front of the two flags.
        gop.get(25);
        EXPECT_EQ(gop.get(1), 1u);  // closed_gop
        EXPECT_EQ(gop.get(1), 0u);  // broken_link
        ++next;
        ASSERT_EQ(codes[next].code, 0x00);
        Bits picture(s, codes[next].payload);
        EXPECT_EQ(picture.get(10), 0u);  // temporal_reference
        EXPECT_EQ(picture.get(3), 1u);   // I picture
        ++next;
        ASSERT_EQ(codes[next].code, 0xB5);
        Bits coding(s, codes[next].payload);
        EXPECT_EQ(coding.get(4), 8u);        // picture coding extension
        EXPECT_EQ(coding.get(16), 0xFFFFu);  // no motion vectors: all f_codes 15
        coding.get(2);                       // intra_dc_precision
        EXPECT_EQ(coding.get(2), 3u);        // frame picture
        ++next;
        // The code of a slice is its macroblock row counted from 1, so a whole range of values is
        // valid here.
        ASSERT_TRUE(codes[next].code >= 0x01 && codes[next].code <= 0xAF);
        Bits slice(s, codes[next].payload);
        const uint32_t quantiserCode = slice.get(5);
        // A slice opens with its five-bit quantiser code, which ties the value reported by the
        // encoder to what it really wrote.
        EXPECT_EQ(int(quantiserCode), result.quantiser);

        int sequences = 0, gops = 0, pictures = 0;
        for (const StartCode& code : codes) {
            // Each comparison adds 1 or 0, so one pass counts all three; a still must hold exactly
            // one of each.
            sequences += code.code == 0xB3;
            gops += code.code == 0xB8;
            pictures += code.code == 0x00;
        }
        EXPECT_EQ(sequences, 1);
        EXPECT_EQ(gops, 1);
        EXPECT_EQ(pictures, 1);
        EXPECT_EQ(codes.back().code, 0xB7);
        // A payload offset equal to the file size means that nothing follows the end code.
        EXPECT_EQ(codes.back().payload, s.size());

        // What FFmpeg sees when it decodes the stream.
        auto seen = probeEntries(m2v, "v:0",
                                 "profile,display_aspect_ratio,pix_fmt,color_range,r_frame_rate");
        EXPECT_EQ(seen["profile"], "Main");
        EXPECT_EQ(seen["display_aspect_ratio"], c.displayAspect);
        EXPECT_EQ(seen["pix_fmt"], "yuv420p");
        EXPECT_EQ(seen["color_range"], "tv");
        EXPECT_EQ(seen["r_frame_rate"], c.mode == TvMode::Ntsc ? "30000/1001" : "25/1");
        // Text strokes come through clean at the chosen quantiser.
        EXPECT_EQ(result.quantiser, 2);
        EXPECT_GT(lumaPsnr(bmp, m2v), 38.0);
    }
}

TEST(StillEncoder, ShowsTheTestPatternAndScalesOtherSizes) {
    TempFolder dir;
    ASSERT_TRUE(makePicture(dir.file("pattern.bmp"), 720, 480));
    StillResult result =
        encodeStill(dir.file("pattern.bmp"), dir.file("pattern.m2v"), TvMode::Ntsc);
    ASSERT_TRUE(result.ok) << result.error;
    EXPECT_GT(lumaPsnr(dir.file("pattern.bmp"), dir.file("pattern.m2v")), 38.0);

    // 320x240 fits neither TV standard, so a 720x576 stream shows that the page was scaled.
    ASSERT_TRUE(makePicture(dir.file("small.bmp"), 320, 240));
    result = encodeStill(dir.file("small.bmp"), dir.file("small.m2v"), TvMode::Pal);
    ASSERT_TRUE(result.ok) << result.error;
    auto seen = probeEntries(dir.file("small.m2v"), "v:0", "width,height");
    EXPECT_EQ(seen["width"], "720");
    EXPECT_EQ(seen["height"], "576");
}

TEST(StillEncoder, ReadsBottomUpTopDownAnd32BitPagesAlike) {
    TempFolder dir;
    // Red follows the column, green the row, and blue is constant, so a flipped, mirrored or
    // colour-swapped read would change the encoded picture.
    auto pattern = [](int x, int y) {
        return uint32_t((x * 7) & 0xFF) << 16 | uint32_t(y & 0xFF) << 8 | 0x40;
    };
    writeBmp(dir.file("up.bmp"), 720, 480, pattern, false, 24);
    writeBmp(dir.file("down.bmp"), 720, 480, pattern, true, 24);
    // "wide" here means 32 bits per pixel; the page shape is the same as in the other two.
    writeBmp(dir.file("wide.bmp"), 720, 480, pattern, false, 32);
    ASSERT_TRUE(encodeStill(dir.file("up.bmp"), dir.file("up.m2v"), TvMode::Ntsc).ok);
    ASSERT_TRUE(encodeStill(dir.file("down.bmp"), dir.file("down.m2v"), TvMode::Ntsc).ok);
    ASSERT_TRUE(encodeStill(dir.file("wide.bmp"), dir.file("wide.m2v"), TvMode::Ntsc).ok);
    // The streams are compared byte for byte, which needs the same pixels to reach the encoder and
    // the encoder to give the same output each time.
    EXPECT_EQ(readFile(dir.file("up.m2v")), readFile(dir.file("down.m2v")));
    EXPECT_EQ(readFile(dir.file("up.m2v")), readFile(dir.file("wide.m2v")));
    // Equal streams could all share one mistake, so the picture is also compared with ffmpeg's own
    // reading of the BMP.
    EXPECT_GT(lumaPsnr(dir.file("up.bmp"), dir.file("up.m2v")), 38.0);
    // The same page handed over in memory, rows top-down.
    BgrPicture picture{720, 480, {}};
    // Shifts of 0, 8 and 16 take blue, green and red out of 0xRRGGBB in that order, matching the
    // byte order in the BMP.
    for (int y = 0; y < 480; ++y)
        for (int x = 0; x < 720; ++x)
            for (int shift : {0, 8, 16}) picture.pixels.push_back(uint8_t(pattern(x, y) >> shift));
    ASSERT_TRUE(encodeStill(picture, dir.file("memory.m2v"), TvMode::Ntsc).ok);
    EXPECT_EQ(readFile(dir.file("up.m2v")), readFile(dir.file("memory.m2v")));
}

TEST(StillEncoder, NoisePictureStillFitsTheVbvBuffer) {
    TempFolder dir;
    // Seeded so that the noise is the same on each run with a given C library.
    std::srand(11);
    writeBmp(dir.file("noise.bmp"), 720, 576,
             [](int, int) { return uint32_t(std::rand()) & 0xFFFFFF; });
    const StillResult result =
        encodeStill(dir.file("noise.bmp"), dir.file("noise.m2v"), TvMode::Pal);
    ASSERT_TRUE(result.ok) << result.error;
    // Random pixels hardly compress, so the encoder has to go coarser than the 2 it uses for text.
    EXPECT_GT(result.quantiser, 2);
    // 224 KiB is 229,376 bytes, the same buffer size that the sequence header states as 112 units.
    EXPECT_LE(result.bytes, 224u * 1024);
    EXPECT_EQ(probeEntry(dir.file("noise.m2v"), "v:0", "codec_name"), "mpeg2video");
}

TEST(StillEncoder, RefusesBrokenPagesNamingTheFile) {
    TempFolder dir;
    // A sound 64x48 page to damage: rows of 192 bytes and 9,270 bytes in all.
    writeBmp(dir.file("good.bmp"), 64, 48, strokes);
    const std::string good = readFile(dir.file("good.bmp"));
    // Returns a copy of the good page with bytes replaced from offset at onward, so each case
    // breaks a single spot. The values are ints because a list of chars would reject constants
    // such as 0xFF.
    auto patched = [&](size_t at, std::initializer_list<int> values) {
        std::string b = good;
        for (int v : values) b[at++] = char(v);
        return b;
    };
    // The reason is a piece of the expected message. huge.bmp claims 65536 x 65536 pixels, a
    // product that becomes 0 in 32 bits, so the size check must use wider numbers. long.bmp claims
    // 4096 rows, which need 786,432 bytes where only 9,216 follow the header.
    struct Case {
        const char* name;
        std::string bytes;
        const char* reason;
    } cases[] = {
        {"cut.bmp", good.substr(0, good.size() - 100), "cut short"},
        {"header.bmp", good.substr(0, 30), "too short"},
        {"magic.bmp", patched(0, {'P', 'K'}), "not a BMP"},
        {"huge.bmp", patched(18, {0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x01, 0x00}),
         "64 megapixels"},
        {"long.bmp", patched(22, {0x00, 0x10, 0x00, 0x00}), "cut short"},
        {"zero.bmp", patched(18, {0, 0, 0, 0}), "bad picture size"},
        {"palette.bmp", patched(28, {8, 0}), "24- and 32-bit"},
        {"rle.bmp", patched(30, {1, 0, 0, 0}), "compressed"},
        {"offset.bmp", patched(10, {0xFF, 0xFF, 0xFF, 0x7F}), "cut short"},
        // 14 + this size wraps around to 3 in 32 bits.
        {"info.bmp", patched(14, {0xF5, 0xFF, 0xFF, 0xFF}), "overlaps the header"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string bmp = dir.file(c.name), m2v = dir.file(std::string(c.name) + ".m2v");
        writeFile(bmp, c.bytes);
        const StillResult result = encodeStill(bmp, m2v, TvMode::Ntsc);
        EXPECT_FALSE(result.ok);
        // The full path must appear in the message, so that someone with many pages can tell which
        // one is broken.
        EXPECT_NE(result.error.find(bmp), std::string::npos) << result.error;
        EXPECT_NE(result.error.find(c.reason), std::string::npos) << result.error;
        // A refused page must not leave an output file behind, not even an empty one.
        EXPECT_FALSE(std::filesystem::exists(m2v));
    }
    // A page that does not exist is reported the same way, through the result and with its name.
    const StillResult missing =
        encodeStill(dir.file("none.bmp"), dir.file("none.m2v"), TvMode::Pal);
    EXPECT_FALSE(missing.ok);
    EXPECT_NE(missing.error.find("none.bmp"), std::string::npos);
}
