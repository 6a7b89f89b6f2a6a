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
#include "base/licence_notice.h"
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
    std::fprintf(out,
                 "usage: tavrel-cli [-q] COMMAND [OPTIONS]\n"
                 "       tavrel-cli help [COMMAND]\n"
                 "       tavrel-cli -V | --version\n"
                 "\nCommands:\n");
    for (const auto& command : tavrel::cli::commands())
        std::fprintf(out, "  %-8s %s\n", command.name, command.summary);
    std::fprintf(out,
                 "\n'tavrel-cli help COMMAND' (or 'tavrel-cli COMMAND --help') explains a "
                 "command's options.\n"
                 "  -q, --quiet    print only errors (before or after COMMAND)\n"
                 "  -h, --help     this text\n"
                 "  -V, --version  the version and the licence\n");
}

const tavrel::cli::Command* findCommand(const std::string& name) {
    for (const auto& command : tavrel::cli::commands())
        if (name == command.name) return &command;
    return nullptr;
}

int unknownCommand(const std::string& name) {
    std::fprintf(stderr, "tavrel-cli: unknown command '%s'\n\n", name.c_str());
    printUsage(stderr);
    return 2;
}

// Menu pages are drawn with Qt's fonts, which need the application object. Without a display
// it runs on the offscreen platform; no window is ever shown.
bool hasDisplay() {
    return std::getenv("QT_QPA_PLATFORM") || std::getenv("DISPLAY") ||
           std::getenv("WAYLAND_DISPLAY");
}

int run(const tavrel::cli::Command& command, const tavrel::cli::Arguments& arguments) {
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

}  // namespace

int main(int argc, char** argv) {
    g_qtHandler = qInstallMessageHandler(dropSessionNotes);
    tavrel::cli::Arguments arguments(argv + 1, argv + argc);
    // Options before the command: --quiet goes on to it, --help and --version end here.
    bool quiet = false;
    while (!arguments.empty() && (arguments.front() == "-q" || arguments.front() == "--quiet")) {
        quiet = true;
        arguments.erase(arguments.begin());
    }
    if (arguments.empty()) {
        printUsage(stderr);
        return 2;
    }
    const std::string name = arguments.front();
    arguments.erase(arguments.begin());
    if (name == "--version" || name == "-V") {
        std::printf("tavrel-cli %s\n%s", TAVREL_VERSION, tavrel::base::kLicenceNotice);
        return 0;
    }
    if (name == "--help" || name == "-h" || (name == "help" && arguments.empty())) {
        printUsage(stdout);
        return 0;
    }
    if (name == "help") {
        const tavrel::cli::Command* command = findCommand(arguments.front());
        if (!command || arguments.size() > 1) return unknownCommand(arguments.front());
        return run(*command, {"--help"});
    }
    const tavrel::cli::Command* command = findCommand(name);
    if (!command) return unknownCommand(name);
    if (quiet) arguments.insert(arguments.begin(), "--quiet");
    return run(*command, arguments);
}
