// SPDX-License-Identifier: GPL-3.0-or-later
// Pictures of the menu design page for people to look at (run under xvfb-run, never by CTest):
// the page with its thumbnails loaded and a two-album list, then the screen with the colour
// palette popup open and the pointer on a colour.
//   menu_design_screenshot PAGE.png POPUP.png
#include <QApplication>
#include <QCursor>
#include <QPixmap>
#include <QScreen>
#include <QTest>
#include <cstdio>

#include "base/folders.h"
#include "project/audio_list.h"
#include "support/scripted_host.h"
#include "ui/colour_button.h"
#include "ui/colour_palette_popup.h"
#include "ui/menu_design_page.h"
#include "ui/thumbnail_list.h"
#include "widget_wait.h"

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s PAGE.png POPUP.png\n", argv[0]);
        return 2;
    }
    QApplication application(argc, argv);
    using namespace tavrel;
    testing::ScriptedHost host;
    project::AudioList list(host);
    list.AddAlbum();
    list.AddAlbum();

    menu::MenuSettings settings = menu::defaultMenuSettings();
    settings.font.height = -28;
    settings.textColour = menu::colourRef(255, 255, 0);
    ui::MenuDesignPage page(host, settings,
                            QString::fromStdString(base::dataFolder() + "background"));
    page.setAudioList(&list);
    page.move(40, 40);
    page.show();
    if (!QTest::qWaitForWindowExposed(&page) ||
        !testing::waitFor([&] { return !page.thumbnails()->loading(); })) {
        std::fprintf(stderr, "the page did not come up\n");
        return 1;
    }
    QTest::qWait(200);
    if (!page.grab().save(QString::fromLocal8Bit(argv[1]))) return 1;

    QTest::mouseClick(page.colourButton(), Qt::LeftButton);
    ui::ColourPalettePopup* popup = page.colourButton()->popup();
    if (!popup || !QTest::qWaitForWindowExposed(popup)) return 1;
    QTest::mouseMove(popup, QPoint(74, 34));
    QTest::qWait(200);
    QScreen* screen = page.screen();
    if (!screen->grabWindow(0).save(QString::fromLocal8Bit(argv[2]))) return 1;
    return 0;
}
