// SPDX-License-Identifier: GPL-3.0-or-later
// The legibility check before a build, on backgrounds FFmpeg paints and on pictures that cannot
// be read.
#include "menu/page_legibility.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "image_test_util.h"
#include "support/temp_folder.h"

namespace tavrel::menu {
namespace {

// Tests the contrast arithmetic by itself and then the list of problems it leads to for a
// background and a text colour. For the second part ffmpeg paints BMPs of one colour, and the
// other cases use no picture, a missing file or a pipe. Each case holds the beginnings of the
// expected messages in order; an empty list means that the text is legible.
TEST(PageLegibility, ContrastRatioAsWcagDefinesIt) {
    // White against black is the largest ratio there is: (1 + 0.05) / (0 + 0.05) = 21.
    EXPECT_NEAR(contrastRatio(relativeLuminance(0xFFFFFF), relativeLuminance(0)), 21.0, 1e-9);
    // Red: luminance 0.2126, (0.2126 + 0.05) / 0.05.
    EXPECT_NEAR(contrastRatio(relativeLuminance(0x0000FF), 0.0), 5.252, 1e-3);
    EXPECT_NEAR(contrastRatio(0.3, 0.3), 1.0, 1e-9);
    // sRGB 128 grey is 0.2159 linear.
    EXPECT_NEAR(relativeLuminance(0x808080), 0.2159, 1e-4);
}

TEST(PageLegibility, BackgroundsAndTextColours) {
    testing::TempFolder folder;
    // The file is named after its colour. White is painted several times, and each run replaces
    // the file with the same picture.
    auto painted = [&](const char* colour) {
        const std::string path = folder.file(std::string(colour) + ".bmp");
        EXPECT_TRUE(testing::runFfmpegTool({"-f", "lavfi", "-i",
                                            std::string("color=c=") + colour + ":s=96x64",
                                            "-frames:v", "1", "-pix_fmt", "bgr24", path}));
        return path;
    };
    const std::string fifo = folder.file("pipe.bmp");
    // A pipe without a writer would block a reader for good, so the check has to recognise the
    // file type before it opens the file.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    struct Case {
        const char* name;
        std::string background;
        // Red is in the low byte here, while the messages print red first: 0x00FFFF appears as
        // #FFFF00.
        std::uint32_t text;
        std::vector<std::string> starts;  // of the problems, in order
    } cases[] = {
        {"red on no picture", "", 0x0000FF, {}},
        {"black on no picture", "", 0x000000, {"The text colour #000000 stands out too little"}},
        {"black on white", painted("white"), 0x000000, {}},
        {"white on white", painted("white"), 0xFFFFFF, {"The text colour #FFFFFF"}},
        {"yellow on white", painted("white"), 0x00FFFF, {"The text colour #FFFF00"}},
        {"white on navy", painted("navy"), 0xFFFFFF, {}},
        {"missing, red text",
         folder.file("none.jpg"),
         0x0000FF,
         {"The background picture " + folder.file("none.jpg") + " cannot be read ("}},
        {"FIFO, black text",
         fifo,
         0x000000,
         {"The background picture " + fifo +
              " cannot be read (is a FIFO): the menu pages will "
              "be black",
          "The text colour #000000"}},
    };
    // A picture that cannot be read counts as a black page. Red text on it gives the picture
    // message alone, while black text gives that message first and the colour message after it.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MenuSettings settings = defaultMenuSettings();
        settings.backgroundPath = c.background;
        settings.textColour = c.text;
        // The problems must be the same for both TV systems, although their pages differ in
        // height.
        for (bool ntsc : {true, false}) {
            const std::vector<std::string> problems = pageLegibilityProblems(settings, ntsc);
            // Fatal, because the loop below uses the index of a problem to read c.starts.
            ASSERT_EQ(problems.size(), c.starts.size());
            // rfind with position 0 can match only at the very beginning, so this tests a prefix
            // and leaves the rest of the message open.
            for (std::size_t i = 0; i < problems.size(); ++i)
                EXPECT_EQ(problems[i].rfind(c.starts[i], 0), 0u) << problems[i];
        }
    }
}

}  // namespace
}  // namespace tavrel::menu
