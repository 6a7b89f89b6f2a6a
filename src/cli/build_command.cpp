// SPDX-License-Identifier: GPL-3.0-or-later
// tavrel-cli build: an audio list (a project file, or audio files and folders) to a DVD-Video
// folder, with the program's own settings from option.ini as defaults.
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "base/file_kind.h"
#include "base/folders.h"
#include "base/ini_file.h"
#include "base/text.h"
#include "cli/cd_source.h"
#include "cli/commands.h"
#include "cli/terminal_host.h"
#include "media/audio_formats.h"
#include "media/probe.h"
#include "menu/image.h"
#include "menu/menu_settings.h"
#include "pipeline/build_driver.h"
#include "pipeline/build_request.h"
#include "pipeline/real_engines.h"
#include "project/audio_import.h"
#include "project/audio_list.h"
#include "project/build_settings.h"
#include "project/project_file.h"

namespace tavrel::cli {

namespace {

constexpr const char* kBuildHelp =
    "usage: tavrel-cli build [OPTIONS] (--project FILE.prj | AUDIO_FILE_OR_FOLDER...)\n"
    "\n"
    "Turns an audio list into a DVD-Video folder (VIDEO_TS and AUDIO_TS).\n"
    "\n"
    "Input (one of):\n"
    "  --project FILE.prj   an audio list saved by the program\n"
    "  FILES and FOLDERS    each folder becomes one album named after it (its audio files in\n"
    "                       name order); plain files together form one album\n"
    "  --cd DEVICE|IMAGE.cue  the audio tracks of a CD, ripped into the temporary folder, as\n"
    "                       one more album (alone or after the files)\n"
    "\n"
    "Options (defaults come from the program's option.ini, shown below; a value may also follow\n"
    "an \"=\", as in --output=DIR):\n"
    "  --output DIR         where VIDEO_TS is written\n"
    "  --image FILE.iso     write the disc as an ISO image instead (VIDEO_TS is built in the\n"
    "                       temporary folder, and removed there when option.ini says\n"
    "                       \"Delete temporary files\")\n"
    "  --label L            the image's volume label (the program's \"DVD Label\")\n"
    "  --temp DIR           folder for the intermediate files\n"
    "  --tv ntsc|pal        television standard\n"
    "  --audio lpcm|ac3|mp2 audio format of the disc\n"
    "  --background FILE    picture the menu pages are drawn on (BMP, JPEG, GIF, ICO, TGA,\n"
    "                       PCX or WMF)\n"
    "  --font FACE          font of the menu texts\n"
    "  --font-size N        character height of the menu texts in pixels\n"
    "  --color #RRGGBB      colour of the menu texts\n"
    "  -j, --jobs N         songs converted at once, 1 to 256 (0: one per core); 1 converts\n"
    "                       them one after another. The disc is the same either way\n"
    "  --yes                answer OK/Yes to every question (deleting an old VIDEO_TS, going on\n"
    "                       with little free space, a disc larger than a single-layer DVD,\n"
    "                       menu pages on a background that cannot be read or with text that\n"
    "                       hardly stands out from it); without it such a question stops the\n"
    "                       build\n"
    "  -v, --verbose        show the engines' INFO and STAT lines too (-v -v: also debug\n"
    "                       lines); TAVREL_VERBOSITY=2 or 3 does the same\n"
    "  --help               this text\n"
    "\n"
    "The build writes only into a private folder of its own inside the temporary folder and a\n"
    "staging folder beside VIDEO_TS, both removed at the end; the disc moves into place when it\n"
    "is complete. Song files are never written or deleted.\n"
    "\n"
    "Ctrl-C during the audio conversion cancels the build (the songs in progress stop); a\n"
    "second Ctrl-C, SIGTERM or SIGHUP ends at once, removing the build's files (an old disc\n"
    "stays). Exit status: 0 done, 1 failed or cancelled, 2 usage error.\n";

struct BuildOptions {
    std::optional<std::string> project;
    std::vector<std::string> inputs;
    std::optional<std::string> output, temp, background, font, cd, image, label;
    std::optional<project::TvMode> tv;
    std::optional<project::AudioFormat> audio;
    std::optional<int> fontSize;
    std::optional<int> jobs;
    std::optional<uint32_t> colour;
    bool yes = false;
    bool help = false;
    int verbose = 0;  // each -v shows one more level of the engines' log
};

std::string lowerCase(std::string text) {
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

std::optional<uint32_t> parseColour(const std::string& text) {
    if (text.size() != 7 || text[0] != '#') return std::nullopt;
    uint32_t rgb = 0;
    for (size_t i = 1; i < 7; ++i) {
        const int digit = std::isxdigit(static_cast<unsigned char>(text[i]))
                              ? std::stoi(std::string(1, text[i]), nullptr, 16)
                              : -1;
        if (digit < 0) return std::nullopt;
        rgb = rgb << 4 | static_cast<uint32_t>(digit);
    }
    // The settings keep 0x00BBGGRR.
    return (rgb >> 16 & 0xFF) | (rgb & 0xFF00) | (rgb & 0xFF) << 16;
}

// Returns an exit status when parsing ends the command.
std::optional<int> parse(const Arguments& arguments, BuildOptions& options) {
    for (size_t i = 0; i < arguments.size(); ++i) {
        // GNU long options take their value after "=" as well as in the next argument.
        std::string arg = arguments[i];
        std::optional<std::string> attached;
        const size_t equals = arg.find('=');
        if (arg.rfind("--", 0) == 0 && equals != std::string::npos) {
            attached = arg.substr(equals + 1);
            arg.resize(equals);
        }
        auto value = [&](std::optional<std::string>& into) -> bool {
            if (attached) {
                into = std::move(attached);
                attached.reset();
                return true;
            }
            if (i + 1 >= arguments.size()) return false;
            into = arguments[++i];
            return true;
        };
        std::optional<std::string> text;
        if (attached && (arg == "--help" || arg == "--yes" || arg == "--verbose"))
            return reportUsageError("build", arg + " takes no value");
        if (arg == "--help" || arg == "-h") {
            options.help = true;
        } else if (arg == "--yes" || arg == "-y") {
            options.yes = true;
        } else if (arg == "--verbose" || arg == "-v") {
            ++options.verbose;
        } else if (arg == "--project") {
            if (!value(options.project)) return reportUsageError("build", "--project needs a file");
        } else if (arg == "--cd") {
            if (!value(options.cd))
                return reportUsageError("build", "--cd needs a device or a .cue image");
        } else if (arg == "--output") {
            if (!value(options.output)) return reportUsageError("build", "--output needs a folder");
        } else if (arg == "--image") {
            if (!value(options.image) || options.image->empty())
                return reportUsageError("build", "--image needs a file");
        } else if (arg == "--label") {
            if (!value(options.label)) return reportUsageError("build", "--label needs a text");
        } else if (arg == "--temp") {
            if (!value(options.temp)) return reportUsageError("build", "--temp needs a folder");
        } else if (arg == "--background") {
            if (!value(options.background))
                return reportUsageError("build", "--background needs a file");
        } else if (arg == "--font") {
            if (!value(options.font) || options.font->empty())
                return reportUsageError("build", "--font needs a face name");
        } else if (arg == "--tv") {
            if (!value(text)) return reportUsageError("build", "--tv needs ntsc or pal");
            const std::string tv = lowerCase(*text);
            if (tv == "ntsc")
                options.tv = project::TvMode::Ntsc;
            else if (tv == "pal")
                options.tv = project::TvMode::Pal;
            else
                return reportUsageError("build", "--tv takes ntsc or pal, not '" + *text + "'");
        } else if (arg == "--audio") {
            if (!value(text)) return reportUsageError("build", "--audio needs lpcm, ac3 or mp2");
            const std::string audio = lowerCase(*text);
            if (audio == "lpcm")
                options.audio = project::AudioFormat::Lpcm;
            else if (audio == "ac3")
                options.audio = project::AudioFormat::Ac3;
            else if (audio == "mp2")
                options.audio = project::AudioFormat::Mp2;
            else
                return reportUsageError("build",
                                        "--audio takes lpcm, ac3 or mp2, not '" + *text + "'");
        } else if (arg == "--font-size") {
            if (!value(text)) return reportUsageError("build", "--font-size needs a number");
            const int size = base::parseLeadingInt(*text);
            if (size < 4 || size > 200 || std::to_string(size) != *text)
                return reportUsageError("build",
                                        "--font-size takes a number of pixels from 4 to 200");
            options.fontSize = size;
        } else if (arg == "--jobs" || arg == "-j") {
            if (!value(text)) return reportUsageError("build", "--jobs needs a number");
            const int jobs = base::parseLeadingInt(*text);
            if (jobs < 0 || jobs > project::kMaxJobs || std::to_string(jobs) != *text)
                return reportUsageError("build",
                                        "--jobs takes a number of songs from 1 to 256, or 0 "
                                        "for one per core");
            options.jobs = jobs;
        } else if (arg == "--color" || arg == "--colour") {
            if (!value(text)) return reportUsageError("build", "--color needs #RRGGBB");
            options.colour = parseColour(*text);
            if (!options.colour)
                return reportUsageError("build", "--color takes #RRGGBB, not '" + *text + "'");
        } else if (arg == "--") {
            options.inputs.insert(options.inputs.end(), arguments.begin() + i + 1, arguments.end());
            break;
        } else if (arg.size() > 1 && arg[0] == '-') {
            return reportUsageError("build", "unknown option '" + arg + "'");
        } else {
            options.inputs.push_back(arg);
        }
    }
    if (options.help) return std::nullopt;
    if (options.project && (!options.inputs.empty() || options.cd))
        return reportUsageError("build", "give either --project or audio files, not both");
    if (!options.project && options.inputs.empty() && !options.cd)
        return reportUsageError("build",
                                "no input: give --project FILE.prj or audio files and folders");
    return std::nullopt;
}

// Fills the list from files and folders: one album per folder, one for all plain files (at the
// place of the first). False when an input is missing or a file holds no audio.
bool fillList(project::AudioList& list, const std::vector<std::string>& inputs, base::Host& host) {
    std::vector<std::vector<std::string>> albums;
    int plainAlbum = -1;
    bool ok = true;
    for (const std::string& input : inputs) {
        std::error_code ec;
        if (std::filesystem::is_directory(input, ec)) {
            std::vector<std::string> files = media::audioFilesIn(input);
            if (files.empty()) {
                host.showMessage("No audio files in folder " + input, "Error",
                                 base::MessageIcon::Error);
                ok = false;
                continue;
            }
            albums.push_back(std::move(files));
        } else if (std::optional<std::string> reason = base::notRegularFileReason(input)) {
            host.showMessage(*reason == "does not exist"
                                 ? "No such file or folder: " + input
                                 : input + " " + *reason + ", not an audio file or folder",
                             "Error", base::MessageIcon::Error);
            ok = false;
        } else {
            if (plainAlbum < 0) {
                plainAlbum = static_cast<int>(albums.size());
                albums.emplace_back();
            }
            albums[plainAlbum].push_back(input);
        }
    }
    if (!ok) return false;
    // Interactively the list stops at a limit and the user decides; here the build would go on
    // with part of what was asked for (an album past the limit even joins the one before it).
    if (albums.size() > static_cast<size_t>(project::kMaxAlbums)) {
        host.showMessage(project::kAlbumLimitMessage, "Error", base::MessageIcon::Error);
        return false;
    }
    for (const std::vector<std::string>& files : albums) {
        if (files.size() > static_cast<size_t>(project::kMaxSongsPerAlbum)) {
            host.showMessage(
                base::formatText("%s (%zu files for the album of %s)", project::kSongLimitMessage,
                                 files.size(), files.front().c_str()),
                "Error", base::MessageIcon::Error);
            return false;
        }
    }
    for (const std::vector<std::string>& files : albums) {
        if (!list.empty()) list.AddAlbum();
        if (project::AddAudioFiles(list, files, media::playLength, media::isAudioFileName, host) >
            0)
            ok = false;
    }
    return ok;
}

std::optional<std::string> backgroundProblem(const std::string& path) {
    if (path.empty()) return std::nullopt;
    if (std::optional<std::string> reason = base::notRegularFileReason(path)) return reason;
    menu::Image picture;
    if (!picture.loadImageByExtension(path)) return picture.lastError();
    return std::nullopt;
}

// -v counts on top of the default (warnings); TAVREL_VERBOSITY may ask for more still. The
// engines' own log reads the variable, so -v passes it on.
int verbosityOf(const BuildOptions& options) {
    const char* fromEnvironment = std::getenv("TAVREL_VERBOSITY");
    const int environment = fromEnvironment ? base::parseLeadingInt(fromEnvironment) : 1;
    const int asked =
        options.verbose > 0 ? std::max(environment, 1 + options.verbose) : environment;
    const int level = std::clamp(asked, 0, 3);
    setenv("TAVREL_VERBOSITY", std::to_string(level).c_str(), 1);
    return level;
}

void printHelp(const project::BuildSettings& settings, const menu::MenuSettings& menuSettings) {
    std::fputs(kBuildHelp, stdout);
    const uint32_t c = menuSettings.textColour;  // 0x00BBGGRR
    std::printf(
        "\nDefaults now (from %s):\n"
        "  --output %s\n  --label %s\n  --temp %s\n  --tv %s\n  --audio %s\n  --background %s\n"
        "  --font %s\n  --font-size %d\n  --color #%02X%02X%02X\n  --jobs %d\n",
        project::optionIniPath().c_str(), settings.outputFolder.c_str(), settings.dvdLabel.c_str(),
        settings.temporaryFolder.c_str(), settings.tvMode == project::TvMode::Pal ? "pal" : "ntsc",
        lowerCase(base::audioFormatName(settings.audioFormat)).c_str(),
        menuSettings.backgroundPath.empty() ? "(none)" : menuSettings.backgroundPath.c_str(),
        menuSettings.font.faceName.c_str(),
        menuSettings.font.height < 0 ? -menuSettings.font.height : menuSettings.font.height,
        c & 0xFF, c >> 8 & 0xFF, c >> 16 & 0xFF, settings.jobs);
}

}  // namespace

int runBuildCommand(const Arguments& arguments) {
    BuildOptions options;
    if (std::optional<int> status = parse(arguments, options)) return *status;

    project::BuildSettings settings = project::LoadBuildSettings();
    menu::MenuSettings menuSettings =
        menu::loadMenuSettings(base::IniFile(project::optionIniPath()));
    if (options.output) settings.outputFolder = *options.output;
    if (options.temp) settings.temporaryFolder = *options.temp;
    if (options.tv) settings.tvMode = *options.tv;
    if (options.audio) settings.audioFormat = *options.audio;
    if (options.background) menuSettings.backgroundPath = *options.background;
    if (options.font) menuSettings.font.faceName = menu::cutFaceName(*options.font);
    if (options.fontSize) menuSettings.font.height = -*options.fontSize;
    if (options.colour) menuSettings.textColour = *options.colour;
    if (options.jobs) settings.jobs = *options.jobs;

    if (options.help) {
        printHelp(settings, menuSettings);
        return 0;
    }
    const int verbosity = verbosityOf(options);

    TerminalHost host(options.yes, ::isatty(STDERR_FILENO) == 1, verbosity);
    // A picture asked for by name that cannot be loaded stops the build; one from option.ini is
    // asked about with the other checks before step 1 (black pages, "build anyway?").
    if (options.background) {
        if (std::optional<std::string> problem = backgroundProblem(*options.background)) {
            host.showMessage("Can not load file " + *options.background + ": " + *problem, "Error",
                             base::MessageIcon::Error);
            return 1;
        }
    }
    project::AudioList list(host);
    list.setAudioFormat(settings.audioFormat);
    if (options.project) {
        project::OpenReport report = project::OpenProject(list, *options.project, host);
        if (!report.readable) {
            host.showMessage("Could not read the project file " + *options.project +
                                 ": it is missing, not a file, or too large",
                             "Error", base::MessageIcon::Error);
            return 1;
        }
        for (const project::SkippedSong& song : report.skipped)
            host.showMessage(
                base::formatText("Left out song %s \"%s\" (%s): %s", song.key.c_str(),
                                 song.title.c_str(), song.path.c_str(), song.reason.c_str()),
                "Warning", base::MessageIcon::Warning);
    } else if (!options.inputs.empty() && !fillList(list, options.inputs, host)) {
        host.showMessage(
            "Nothing was built: every input must be an audio file or a folder of "
            "them; leave out or mend the ones named above.",
            {}, base::MessageIcon::Error);
        return 1;
    }
    std::unique_ptr<RipFolder> ripFolder;  // the CD's tracks, kept until the build is over
    if (options.cd) {
        host.catchInterrupts();
        ripFolder = RipFolder::create(settings.temporaryFolder, host);
        if (!ripFolder || !addCdAlbum(list, *options.cd, ripFolder->path(), host)) return 1;
    }
    list.UpdateUsedSpace();

    pipeline::ProjectAudioList access(list);
    pipeline::RealEngines engines(list, menuSettings);
    pipeline::BuildDriver driver(host, access, engines);
    // The command line always builds from its list, into a folder or, with --image, into an
    // image in the recorder's place (authored into the temporary folder, then written).
    settings.sourceType = project::SourceType::AudioList;
    settings.destinationType =
        options.image ? project::DestinationType::ImageFile : project::DestinationType::DvdFolder;
    if (options.image) settings.imageFile = *options.image;
    if (options.label) settings.dvdLabel = *options.label;
    const pipeline::BuildRequest request = pipeline::buildRequestFrom(settings, false);
    host.catchInterrupts();
    host.takeOverLog();
    switch (driver.start(request)) {
        case pipeline::BuildOutcome::Completed:
            return 0;
        case pipeline::BuildOutcome::Cancelled:
            host.showMessage("Cancelled.", {}, base::MessageIcon::None);
            return 1;
        default:
            return 1;
    }
}

}  // namespace tavrel::cli
