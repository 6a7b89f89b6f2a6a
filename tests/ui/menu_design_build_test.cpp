// SPDX-License-Identifier: GPL-3.0-or-later
// A build started after the menu design page changed background, font and colour draws its
// song pages in that look: the still FFmpeg decodes from the title VOB matches the page
// renderer's own drawing for the page's settings, and not the one for the first-run settings.
#include <gtest/gtest.h>

#include <QPushButton>
#include <QTest>
#include <cstdlib>
#include <string>

#include "base/folders.h"
#include "base/ini_file.h"
#include "menu/page_renderer.h"
#include "project/build_settings.h"
#include "support/media_fixtures.h"
#include "support/process.h"
#include "support/scripted_host.h"
#include "support/temp_folder.h"
#include "ui/colour_button.h"
#include "ui/colour_palette_popup.h"
#include "ui/menu_design_page.h"
#include "ui/thumbnail_list.h"
#include "widget_wait.h"

namespace tavrel::ui {
namespace {

// Mean of |decoded - drawn| over every channel of rows [top, bottom).
double meanDifference(const std::string& rgb, menu::DrawnPage& page, int top, int bottom) {
    const menu::SurfaceView view = page.view();
    double sum = 0;
    for (int y = top; y < bottom; ++y) {
        const std::uint8_t* drawn = view.rowFromTop(y);
        const auto* decoded = reinterpret_cast<const std::uint8_t*>(rgb.data()) + y * 720 * 3;
        for (int x = 0; x < 720; ++x)
            for (int c = 0; c < 3; ++c)
                sum += std::abs(int(decoded[3 * x + c]) - drawn[3 * x + 2 - c]);
    }
    return sum / (double(bottom - top) * 720 * 3);
}

TEST(MenuDesignBuild, SongPagesTakeTheLookChosenOnThePage) {
    testing::TempFolder work;
    setenv("TAVREL_CONFIG_DIR", work.file("config").c_str(), 1);
    testing::ScriptedHost host;
    MenuDesignPage page(host, menu::defaultMenuSettings(),
                        QString::fromStdString(base::dataFolder() + "background"));
    page.resize(800, 430);
    page.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&page));
    ASSERT_TRUE(testing::waitFor([&] { return !page.thumbnails()->loading(); }));

    // Background: the "ocean" thumbnail.
    QListWidgetItem* ocean = nullptr;
    for (int i = 0; i < page.thumbnails()->count(); ++i)
        if (page.thumbnails()->item(i)->text() == "ocean") ocean = page.thumbnails()->item(i);
    ASSERT_TRUE(ocean);
    page.thumbnails()->scrollToItem(ocean);
    QTest::mouseClick(page.thumbnails()->viewport(), Qt::LeftButton, {},
                      page.thumbnails()->visualItemRect(ocean).center());
    ASSERT_EQ(page.settings().backgroundPath, base::dataFolder() + "background/ocean.jpg");
    // Font: a large bold serif.
    page.askFont = [](const menu::FontDescription& current) {
        FontChoice choice{current, 0};
        choice.font.faceName = "Liberation Serif";
        choice.font.height = -40;
        choice.font.weight = 700;
        return std::optional<FontChoice>(choice);
    };
    QTest::mouseClick(page.changeFontButton(), Qt::LeftButton);
    // Colour: yellow from the palette (red 255, green 255, blue 0: column 18, row 6).
    QTest::mouseClick(page.colourButton(), Qt::LeftButton);
    ASSERT_TRUE(testing::waitFor([&] { return page.colourButton()->popup() != nullptr; }));
    ColourPalettePopup* popup = page.colourButton()->popup();
    QTest::mousePress(popup, Qt::LeftButton, {}, QPoint(184, 64));
    QTest::mouseRelease(popup, Qt::LeftButton, {}, QPoint(184, 64));
    ASSERT_TRUE(testing::waitFor([&] { return page.colourButton()->popup() == nullptr; }));
    ASSERT_EQ(page.settings().textColour, menu::colourRef(255, 255, 0));

    // What the main window does when it closes: the settings go to option.ini.
    base::IniFile options(project::optionIniPath());
    menu::saveMenuSettings(page.settings(), options);
    ASSERT_TRUE(options.save());

    testing::ToneOptions tone;
    tone.seconds = 0.6;
    ASSERT_TRUE(testing::makeTone(work.file("tone.wav"), tone));
    const testing::ProcessResult built =
        testing::runProcess({TAVREL_CLI_PATH, "build", "--output", work.file("out/"), "--temp",
                             work.file("tmp/"), "--tv", "ntsc", work.file("tone.wav")});
    ASSERT_EQ(built.exitStatus, 0) << built.errors;
    const testing::ProcessResult still =
        testing::runProcess({"ffmpeg", "-v", "error", "-i", work.file("out/VIDEO_TS/VTS_01_1.VOB"),
                             "-frames:v", "1", "-f", "rawvideo", "-pix_fmt", "rgb24", "-"});
    ASSERT_EQ(still.output.size(), 720u * 480u * 3u) << still.errors;

    const menu::MenuPageContent content{
        menu::PageKind::Title, "Album 1", {{"tone", work.file("tone.wav")}}};
    menu::DrawnPage chosen = menu::drawMenuPage(content, 0, 0, 0, true, page.settings());
    menu::DrawnPage firstRun =
        menu::drawMenuPage(content, 0, 0, 0, true, menu::defaultMenuSettings());
    // MPEG coding and 4:2:0 colour move pixels a little, most of all at the letters' edges.
    EXPECT_LT(meanDifference(still.output, chosen, 0, 480), 4.0);
    EXPECT_LT(meanDifference(still.output, chosen, 50, 100), 8.0);
    EXPECT_GT(meanDifference(still.output, firstRun, 0, 480), 20.0);
    EXPECT_GT(meanDifference(still.output, firstRun, 50, 100),
              3 * meanDifference(still.output, chosen, 50, 100));
}

}  // namespace
}  // namespace tavrel::ui
