// SPDX-License-Identifier: GPL-3.0-or-later
// tavrel: the desktop program. "tavrel [FILE.prj]" opens that project at start.
#include <QApplication>
#include <QTimer>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string_view>

#include "app/audio_list_page.h"
#include "app/main_window.h"
#include "app/page_dialogs.h"
#include "app/qt_host.h"
#include "app/sdl_preview_player.h"
#include "app/skin.h"
#include "base/licence_notice.h"
#include "burn/libburn_kit.h"
#include "project/tips.h"
#include "ui/screen_fit.h"

namespace {

QByteArray translated(const char* text) {
    return QCoreApplication::translate("main", text).toLocal8Bit();
}

// Qt aborts when it finds no display to open its window on.
bool hasDisplay(int argc, char** argv) {
    for (int i = 1; i < argc; ++i)
        if (std::string_view(argv[i]) == "-platform") return true;
    return std::getenv("QT_QPA_PLATFORM") || std::getenv("DISPLAY") ||
           std::getenv("WAYLAND_DISPLAY");
}

// --help and --version, answered before the application exists, so they work without a
// display; nothing when neither was asked for.
std::optional<int> answerOptions(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument(argv[i]);
        if (argument == "--") break;
        if (argument == "--help" || argument == "-h") {
            std::fputs(translated("usage: tavrel [FILE.prj]\n"
                                  "\n"
                                  "Turns audio files and audio-CD tracks into a DVD-Video disc. "
                                  "FILE.prj is a project\n"
                                  "to open at start.\n"
                                  "\n"
                                  "  -h, --help     this text\n"
                                  "  -V, --version  the version and the licence\n"
                                  "\n"
                                  "Without a display, tavrel-cli builds, burns and checks discs; "
                                  "see 'tavrel-cli --help'.\n")
                           .constData(),
                       stdout);
            return 0;
        }
        if (argument == "--version" || argument == "-V") {
            std::printf("tavrel %s\n%s", TAVREL_VERSION, tavrel::base::kLicenceNotice);
            return 0;
        }
    }
    return std::nullopt;
}

}  // namespace

int main(int argc, char** argv) {
    if (std::optional<int> status = answerOptions(argc, argv)) return *status;
    if (!hasDisplay(argc, argv)) {
        std::fputs(translated("tavrel: no display to open a window on (DISPLAY and "
                              "WAYLAND_DISPLAY are not set).\n"
                              "tavrel-cli builds, burns and checks discs without one; see "
                              "'tavrel-cli --help'.\n")
                       .constData(),
                   stderr);
        return 1;
    }
    // The application comes first: the core's text drawing needs it.
    QApplication application(argc, argv);
    QApplication::setApplicationName("tavrel");
    QApplication::setOrganizationName("tavrel");
    QApplication::setApplicationDisplayName("Tavrel");
    tavrel::app::applySkin(application);
    tavrel::ui::ScreenFit screenFit;
    application.installEventFilter(&screenFit);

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
