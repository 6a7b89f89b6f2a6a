// SPDX-License-Identifier: GPL-3.0-or-later
// tavrel: the desktop program. "tavrel [FILE.prj]" opens that project at start.
#include <QApplication>

#include "app/audio_list_page.h"
#include "app/main_window.h"
#include "app/page_dialogs.h"
#include "app/qt_host.h"
#include "app/sdl_preview_player.h"
#include "app/skin.h"
#include "app/tips_dialog.h"
#include "burn/libburn_kit.h"
#include "project/tips.h"

int main(int argc, char** argv) {
    // The application comes first: the core's text drawing needs it.
    QApplication application(argc, argv);
    QApplication::setApplicationName("tavrel");
    QApplication::setOrganizationName("tavrel");
    QApplication::setApplicationDisplayName("Tavrel");
    tavrel::app::applySkin(application);

    tavrel::app::QtHost host;
    if (tavrel::project::showTipsAtStartup()) {
        tavrel::app::TipsDialog tips(host);
        tips.exec();
    }
    tavrel::app::QtPageDialogs dialogs;
    tavrel::app::SdlPreviewPlayer player;
    tavrel::app::SdlPreviewPlayer completionSound;
    host.setSoundPlayer(&completionSound);
    tavrel::app::MainWindow window(host, dialogs, player, tavrel::burn::makeLibburnKit);
    host.setWindow(&window);
    window.show();
    const QStringList arguments = QApplication::arguments();
    if (arguments.size() > 1) window.audioListPage()->openProjectFile(arguments.at(1));
    return application.exec();
}
