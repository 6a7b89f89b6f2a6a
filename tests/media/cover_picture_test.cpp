// SPDX-License-Identifier: GPL-3.0-or-later
// Cover pictures decoded by FFmpeg, cropped to fill a page, and refused when they are not
// pictures or declare more pixels than allowed.
#include "media/cover_picture.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "support/process.h"
#include "support/temp_folder.h"

namespace {

// Builds small pictures with ffmpeg and hands their bytes to the cover decoder, which crops them
// to a 4:3 page stored as 720 by 480 pixels of blue, green and red. One test reads the result at
// both edges and the middle to see that the crop kept the centre and left no bars. The other feeds
// in text, an oversized PNG header and an audio file without a cover, and expects an error message
// back each time. The helper here loads a whole file into memory because the decoder takes bytes
// rather than a path; a file that cannot be opened gives an empty vector.
std::vector<uint8_t> readAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

TEST(CoverPicture, FillsThePageWithTheMiddleOfTheCover) {
    tavrel::testing::TempFolder dir;
    // PNG keeps the colours exactly and JPEG does not, so the same checks run over both formats.
    for (const char* name : {"wide.png", "wide.jpg"}) {
        SCOPED_TRACE(name);
        // Red, green and blue thirds side by side: a 4:3 page keeps only the green middle.
        const auto made = tavrel::testing::runProcess({"ffmpeg",
                                                       "-nostdin",
                                                       "-v",
                                                       "error",
                                                       "-y",
                                                       "-f",
                                                       "lavfi",
                                                       "-i",
                                                       "color=red:s=100x50",
                                                       "-f",
                                                       "lavfi",
                                                       "-i",
                                                       "color=0x00FF00:s=100x50",
                                                       "-f",
                                                       "lavfi",
                                                       "-i",
                                                       "color=blue:s=100x50",
                                                       "-filter_complex",
                                                       "hstack=3",
                                                       "-frames:v",
                                                       "1",
                                                       dir.file(name)});
        ASSERT_EQ(made.exitStatus, 0) << made.errors;
        std::string error;
        // The source is 300x50, and a 4:3 cut of its full height is about 67 pixels wide, roughly
        // columns 117 to 183, well inside the green third at 100 to 199. Its 15,000 pixels stay
        // far below the limit of 1 << 20.
        const auto picture = tavrel::media::decodeCoverToFill(readAll(dir.file(name)), 720, 480,
                                                              4.0 / 3.0, 1 << 20, error);
        ASSERT_TRUE(picture) << error;
        ASSERT_EQ(picture->pixels.size(), 720u * 480u * 3u);
        // Columns 2 and 717 of the middle row sit just inside the edges, so side bars or leftover
        // red and blue would show there. The loose colour bounds leave room for JPEG loss and
        // scaling.
        for (int x : {2, 360, 717}) {
            const uint8_t* p = picture->pixels.data() + (240 * 720 + x) * 3;  // blue, green, red
            EXPECT_LT(p[0], 40) << x;
            EXPECT_GT(p[1], 200) << x;
            EXPECT_LT(p[2], 40) << x;
        }
    }
}

TEST(CoverPicture, RefusesWhatIsNoUsablePicture) {
    std::string error;
    const std::string text = "GIF89a, or any text";
    // The text starts with a GIF signature, so looking like some picture format is not enough to
    // be accepted.
    EXPECT_FALSE(tavrel::media::decodeCoverToFill(
        {reinterpret_cast<const uint8_t*>(text.data()), text.size()}, 720, 480, 4.0 / 3.0, 1 << 20,
        error));
    EXPECT_EQ(error, "not a JPEG or PNG picture");

    // A PNG whose header declares 30000 x 30000 pixels (and holds none).
    std::vector<uint8_t> huge = {0x89, 'P',  'N', 'G', '\r', '\n', 0x1A, '\n', 0,    0, 0,
                                 13,   'I',  'H', 'D', 'R',  0,    0,    0x75, 0x30, 0, 0,
                                 0x75, 0x30, 8,   2,   0,    0,    0,    0,    0,    0, 0};
    // Emptied so that the check below sees a message from this call and not the one left by the
    // text above.
    error.clear();
    // 0x7530 is 30000, so the header declares 900,000,000 pixels against a limit of 67,108,864.
    EXPECT_FALSE(tavrel::media::decodeCoverToFill(huge, 720, 480, 4.0 / 3.0, 64LL << 20, error));
    EXPECT_FALSE(error.empty());

    tavrel::testing::TempFolder dir;
    // The name promises an MP3 but the content is eight letters and a space; here the error comes
    // back inside the result instead of through an output argument.
    tavrel::testing::writeFile(dir.file("x.mp3"), "no audio");
    EXPECT_FALSE(tavrel::media::embeddedCover(dir.file("x.mp3")).error.empty());
}

}  // namespace
