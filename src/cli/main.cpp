// SPDX-License-Identifier: GPL-3.0-or-later
// tavrel-cli: the command-line front end of Tavrel.
#include <QGuiApplication>
#include <QString>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>

#include "base/fatal_error.h"
#include "cli/commands.h"

namespace {

QtMessageHandler g_qtHandler = nullptr;

// Qt drawing the menu texts off screen remarks that no desktop session is running; that is no
// news to a command-line user.
void dropSessionNotes(QtMsgType type, const QMessageLogContext& context, const QString& text) {
    if (text.startsWith(QStringLiteral("QStandardPaths: XDG_RUNTIME_DIR not set"))) return;
    if (g_qtHandler) g_qtHandler(type, context, text);
}

void printUsage(FILE* out) {
    std::fprintf(out, "usage: tavrel-cli COMMAND [OPTIONS]\n\nCommands:\n");
    for (const auto& command : tavrel::cli::commands())
        std::fprintf(out, "  %-8s %s\n", command.name, command.summary);
    std::fprintf(out,
                 "\n'tavrel-cli COMMAND --help' explains a command's options; "
                 "'tavrel-cli --version' prints the version.\n");
}

// Menu pages are drawn with Qt's fonts, which need the application object. Without a display
// it runs on the offscreen platform; no window is ever shown.
bool hasDisplay() {
    return std::getenv("QT_QPA_PLATFORM") || std::getenv("DISPLAY") ||
           std::getenv("WAYLAND_DISPLAY");
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        printUsage(stderr);
        return 2;
    }
    g_qtHandler = qInstallMessageHandler(dropSessionNotes);
    std::string name = argv[1];
    if (name == "--help" || name == "-h" || name == "help") {
        printUsage(stdout);
        return 0;
    }
    if (name == "--version" || name == "-V") {
        std::printf("tavrel-cli %s\n", TAVREL_VERSION);
        return 0;
    }
    for (const auto& command : tavrel::cli::commands()) {
        if (name != command.name) continue;
        tavrel::cli::Arguments arguments(argv + 2, argv + argc);
        char qtName[] = "tavrel";
        char platformFlag[] = "-platform";
        char platform[] = "offscreen";
        char* qtArguments[] = {qtName, platformFlag, platform, nullptr};
        int qtArgumentCount = hasDisplay() ? 1 : 3;
        std::optional<QGuiApplication> application;
        if (command.drawsText) application.emplace(qtArgumentCount, qtArguments);
        try {
            return command.run(arguments);
        } catch (const tavrel::base::FatalError& error) {
            // The engine has already logged the "ERR:  " line.
            return 1;
        }
    }
    std::fprintf(stderr, "tavrel-cli: unknown command '%s'\n\n", name.c_str());
    printUsage(stderr);
    return 2;
}
