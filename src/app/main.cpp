// SPDX-License-Identifier: GPL-3.0-or-later
// tavrel: the desktop program. "tavrel [FILE.prj]" opens that project at start.
#include <QApplication>
#include <QTimer>

#include "app/audio_list_page.h"
#include "app/main_window.h"
#include "app/page_dialogs.h"
#include "app/qt_host.h"
#include "app/sdl_preview_player.h"
#include "app/skin.h"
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
    tavrel::app::QtPageDialogs dialogs;
    tavrel::app::SdlPreviewPlayer player;
    tavrel::app::SdlPreviewPlayer completionSound;
    host.setSoundPlayer(&completionSound);
    tavrel::app::MainWindow window(host, dialogs, player, tavrel::burn::makeLibburnKit);
    host.setWindow(&window);
    window.show();
    const QStringList arguments = QApplication::arguments();
    if (arguments.size() > 1) window.audioListPage()->openProjectFile(arguments.at(1));
    // The tip of the day opens over the main window once that is up, never alone before it.
    if (tavrel::project::showTipsAtStartup())
        QTimer::singleShot(0, &window, &tavrel::app::MainWindow::showTips);
    return application.exec();
}
