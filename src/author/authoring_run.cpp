// SPDX-License-Identifier: GPL-3.0-or-later
#include "author/authoring_run.h"

#include <sys/stat.h>

#include <cstdio>
#include <filesystem>

#include "author/cell_numbering.h"
#include "author/ifo_tables.h"
#include "author/manager_ifo.h"
#include "author/titleset_ifo.h"
#include "author/vob_scanner.h"
#include "author/vobu_fixer.h"
#include "base/log.h"

namespace tavrel::author {
namespace {

using base::fatal;
using base::LogLevel;
using base::logMessage;

// Writes a disc folder in two stages. createTitleset is called once per titleset: it links the
// PGCs, picks a free number, scans the VOBs, numbers their cells, writes the titleset's tables and
// then runs fixVobus. createManager comes last, because it reads the finished titlesets back from
// the folder to build the table of contents. Both work on the streams held by the groups passed
// in, which each step fills or changes for the next.
void makeFolder(const std::string& path) {
    std::error_code ignored;
    // An existing folder is no error, and a failure is not reported here.
    std::filesystem::create_directories(path, ignored);
}

// The folder texts of the front ends end with "/"; the disc file names add their own.
std::string withoutTrailingSlash(std::string folder) {
    while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
    // The size test keeps a lone "/" intact, while "/out//" becomes "/out".
    return folder;
}

bool exists(const std::string& path) {
    struct stat info;
    return ::stat(path.c_str(), &info) == 0;
}

}  // namespace

AuthoringRun::AuthoringRun(AuthoringProgress progress,
                           std::function<void(const std::string&)> vobRead)
    : m_progress(std::move(progress)), m_vobRead(std::move(vobRead)) {}

int AuthoringRun::createTitleset(MenuGroup& menus, PgcGroup& titles, const std::string& folder) {
    const std::string outputFolder = withoutTrailingSlash(folder);
    logMessage(LogLevel::Warning, "INFO: Creating VTS\n");
    makeFolder(outputFolder);
    makeFolder(outputFolder + "/VIDEO_TS");
    makeFolder(outputFolder + "/AUDIO_TS");

    for (MenuLanguage& language : menus.languages) checkAndLink(*language.group, menus.streams);
    checkAndLink(titles, titles.streams);
    // fatal throws, so an empty title group ends the run before a number is picked, though the
    // folders have been made by then.
    if (titles.pgcs.empty()) fatal("ERR:  no titles defined\n");

    // Takes the lowest number whose IFO does not exist, so earlier titlesets are kept: with 01 and
    // 03 present the new one becomes 02. Zero means that 1 to 99 are all taken.
    int number = 0;
    for (int n = 1; n <= 99 && number == 0; ++n) {
        char name[64];
        std::snprintf(name, sizeof name, "/VIDEO_TS/VTS_%02d_0.IFO", n);
        if (!exists(outputFolder + name)) number = n;
    }
    if (number == 0)
        fatal("ERR:  No free titleset number left in %s/VIDEO_TS\n", outputFolder.c_str());
    logMessage(LogLevel::Warning, "STAT: Picking VTS %02d\n", number);
    char suffix[32];
    std::snprintf(suffix, sizeof suffix, "/VIDEO_TS/VTS_%02d", number);
    const std::string base = outputFolder + suffix;

    const bool menuVobs = !menus.streams.vobs.empty();
    if (menuVobs) {
        scanDomain(menus.streams, settings(base, DomainKind::TitlesetMenus));
        numberCells(menus.streams);
        completeAttributes(menus.streams, DomainKind::TitlesetMenus);
    }
    scanDomain(titles.streams, settings(base, DomainKind::Titles));
    // Splitting gives first VOBUs cells of their own, so it must come before numberCells; menus
    // have no such step.
    splitFirstVobus(titles.streams);
    numberCells(titles.streams);
    completeAttributes(titles.streams, DomainKind::Titles);
    // With no menu VOBs to scan, the menu domain takes over the titles' video attributes.
    if (!menuVobs) menus.streams.video = titles.streams.video;

    logMessage(LogLevel::Warning, "\n");
    writeTitlesetInformation(base, menus, titles);

    if (menuVobs) fixVobus(menus.streams, base, m_progress);
    fixVobus(titles.streams, base, m_progress);
    // The caller needs the number picked, not a count: one new titleset beside 01 and 02 returns
    // 3, and the manager must then cover 1 to 3.
    return number;
}

void AuthoringRun::createManager(Pgc* firstPlay, MenuGroup& managerMenus, const std::string& folder,
                                 int titlesetCount) {
    const std::string outputFolder = withoutTrailingSlash(folder);
    for (MenuLanguage& language : managerMenus.languages)
        checkAndLink(*language.group, managerMenus.streams);
    logMessage(LogLevel::Warning, "INFO: Creating table of contents\n");
    // titlesetCount is the highest number to look at, so titlesets from earlier runs are included.
    const std::vector<TitlesetSummary> titlesets = readTitlesets(outputFolder, titlesetCount);

    const std::string base = outputFolder + "/VIDEO_TS/VIDEO_TS";
    std::optional<ManagerMenuTables> tables;
    if (!managerMenus.streams.vobs.empty()) {
        logMessage(LogLevel::Warning, "INFO: Creating menu for TOC\n");
        scanDomain(managerMenus.streams, settings(base, DomainKind::ManagerMenus));
        numberCells(managerMenus.streams);
        completeAttributes(managerMenus.streams, DomainKind::ManagerMenus);
        logMessage(LogLevel::Warning, "\n");
        fixVobus(managerMenus.streams, base, m_progress);
    }
    // tables stays empty without menus, and the default first-play commands depend on the same
    // flag.
    const bool hasMenus = managerMenus.hasMenus();
    if (hasMenus) tables = managerMenuTables(managerMenus);

    const std::vector<CommandBytes> commands =
        firstPlay ? firstPlayCommandsOf(*firstPlay) : defaultFirstPlay(hasMenus, titlesets);
    const std::vector<std::uint8_t> ifo = buildManagerIfo(titlesets, commands, tables);
    // Unlike a titleset, which gets a new number, the manager has one fixed name, so its earlier
    // IFO and BUP are replaced.
    writeFileAndBackup(base + ".IFO", base + ".BUP", ifo, ExistingTable::Replace);
    report(2, 100);
}

}  // namespace tavrel::author
