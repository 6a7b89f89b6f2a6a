// SPDX-License-Identifier: GPL-3.0-or-later
#include "menu/page_renderer.h"

#include <gtest/gtest.h>

#include "base/fatal_error.h"
#include "menu/text_drawing.h"
#include "support/log_capture.h"

namespace tavrel::menu {
namespace {

// The core never creates the application object itself: a program that forgot it gets a clear
// error instead of Qt's abort.
TEST(PageRendererWithoutApplication, DrawingIsAClearFatalError) {
    ASSERT_FALSE(guiApplicationExists());
    testing::LogCapture log;
    MenuPageContent content;
    content.entries.push_back({"Song", "song.mp3"});
    EXPECT_THROW(drawMenuPage(content, 0, 0, 0, true, defaultMenuSettings()), base::FatalError);
    EXPECT_EQ(log.log(),
              "ERR:  menu pages need fonts: the program has not created a QGuiApplication\n");
    EXPECT_FALSE(guiApplicationExists());
}

}  // namespace
}  // namespace tavrel::menu
