// tavrel-cli build: an audio list (a project file, or audio files and folders) to a DVD-Video
// folder, with the program's own settings from option.ini as defaults.
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "base/folders.h"
#include "base/ini_file.h"
#include "base/text.h"
#include "cli/commands.h"
#include "cli/terminal_host.h"
#include "media/probe.h"
#include "menu/image.h"
#include "menu/menu_settings.h"
#include "pipeline/build_driver.h"
#include "pipeline/real_engines.h"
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
    "\n"
    "Options (defaults come from the program's option.ini):\n"
    "  --output DIR         where VIDEO_TS is written\n"
    "  --image FILE.iso     write the disc as an ISO image instead (VIDEO_TS is built in the\n"
    "                       temporary folder, and removed there when option.ini says\n"
    "                       \"Delete temporary files\")\n"
    "  --label L            the image's volume label (default \"Audio DVD\")\n"
    "  --temp DIR           folder for the intermediate files\n"
    "  --tv ntsc|pal        television standard\n"
    "  --audio lpcm|ac3|mp2 audio format of the disc\n"
    "  --background FILE    picture the menu pages are drawn on (BMP, JPEG, GIF, ICO, TGA,\n"
    "                       PCX or WMF)\n"
    "  --font FACE          font of the menu texts\n"
    "  --font-size N        character height of the menu texts in pixels\n"
    "  --color #RRGGBB      colour of the menu texts\n"
    "  --yes                answer OK/Yes to every question (deleting an old VIDEO_TS, going on\n"
    "                       with little free space); without it such a question stops the build\n"
    "  --help               this text\n"
    "\n"
    "Ctrl-C during the audio conversion cancels the build (the song in progress stops); a\n"
    "second Ctrl-C ends at once. Exit status: 0 done, 1 failed or cancelled, 2 usage error.\n";

struct BuildOptions {
    std::optional<std::string> project;
    std::vector<std::string> inputs;
    std::optional<std::string> output, temp, background, font, image, label;
    std::optional<project::TvMode> tv;
    std::optional<project::AudioFormat> audio;
    std::optional<int> fontSize;
    std::optional<uint32_t> colour;
    bool yes = false;
    bool help = false;
};

int usageError(const std::string& text) {
    std::fprintf(stderr, "tavrel-cli build: %s\nTry 'tavrel-cli build --help'.\n", text.c_str());
    return 2;
}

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
        const std::string& arg = arguments[i];
        auto value = [&](std::optional<std::string>& into) -> bool {
            if (i + 1 >= arguments.size()) return false;
            into = arguments[++i];
            return true;
        };
        std::optional<std::string> text;
        if (arg == "--help" || arg == "-h") {
            options.help = true;
        } else if (arg == "--yes" || arg == "-y") {
            options.yes = true;
        } else if (arg == "--project") {
            if (!value(options.project)) return usageError("--project needs a file");
        } else if (arg == "--output") {
            if (!value(options.output)) return usageError("--output needs a folder");
        } else if (arg == "--image") {
            if (!value(options.image) || options.image->empty())
                return usageError("--image needs a file");
        } else if (arg == "--label") {
            if (!value(options.label)) return usageError("--label needs a text");
        } else if (arg == "--temp") {
            if (!value(options.temp)) return usageError("--temp needs a folder");
        } else if (arg == "--background") {
            if (!value(options.background)) return usageError("--background needs a file");
        } else if (arg == "--font") {
            if (!value(options.font) || options.font->empty())
                return usageError("--font needs a face name");
        } else if (arg == "--tv") {
            if (!value(text)) return usageError("--tv needs ntsc or pal");
            const std::string tv = lowerCase(*text);
            if (tv == "ntsc")
                options.tv = project::TvMode::Ntsc;
            else if (tv == "pal")
                options.tv = project::TvMode::Pal;
            else
                return usageError("--tv takes ntsc or pal, not '" + *text + "'");
        } else if (arg == "--audio") {
            if (!value(text)) return usageError("--audio needs lpcm, ac3 or mp2");
            const std::string audio = lowerCase(*text);
            if (audio == "lpcm")
                options.audio = project::AudioFormat::Lpcm;
            else if (audio == "ac3")
                options.audio = project::AudioFormat::Ac3;
            else if (audio == "mp2")
                options.audio = project::AudioFormat::Mp2;
            else
                return usageError("--audio takes lpcm, ac3 or mp2, not '" + *text + "'");
        } else if (arg == "--font-size") {
            if (!value(text)) return usageError("--font-size needs a number");
            const int size = base::parseLeadingInt(*text);
            if (size < 4 || size > 200 || std::to_string(size) != *text)
                return usageError("--font-size takes a number of pixels from 4 to 200");
            options.fontSize = size;
        } else if (arg == "--color" || arg == "--colour") {
            if (!value(text)) return usageError("--color needs #RRGGBB");
            options.colour = parseColour(*text);
            if (!options.colour) return usageError("--color takes #RRGGBB, not '" + *text + "'");
        } else if (arg == "--") {
            options.inputs.insert(options.inputs.end(), arguments.begin() + i + 1, arguments.end());
            break;
        } else if (arg.size() > 1 && arg[0] == '-') {
            return usageError("unknown option '" + arg + "'");
        } else {
            options.inputs.push_back(arg);
        }
    }
    if (options.help) {
        std::fputs(kBuildHelp, stdout);
        return 0;
    }
    if (options.project && !options.inputs.empty())
        return usageError("give either --project or audio files, not both");
    if (!options.project && options.inputs.empty())
        return usageError("no input: give --project FILE.prj or audio files and folders");
    return std::nullopt;
}

bool isAudioFileName(const std::string& name) {
    static const char* const kExtensions[] = {".mp3", ".wav", ".wma",  ".ogg",  ".mpg", ".mpeg",
                                              ".avi", ".wmv", ".asf",  ".flac", ".m4a", ".aac",
                                              ".ac3", ".mp2", ".opus", ".aiff", ".aif"};
    const std::string lower = lowerCase(name);
    for (const char* extension : kExtensions)
        if (base::endsWith(lower, extension)) return true;
    return false;
}

// The audio files of a folder in name order; nothing below it.
std::vector<std::string> audioFilesIn(const std::string& folder) {
    std::vector<std::string> files;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
        if (!entry.is_regular_file(ec)) continue;
        if (isAudioFileName(entry.path().filename().string()))
            files.push_back(entry.path().string());
    }
    std::sort(files.begin(), files.end());
    return files;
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
            std::vector<std::string> files = audioFilesIn(input);
            if (files.empty()) {
                host.showMessage("No audio files in folder " + input, "Error",
                                 base::MessageIcon::Error);
                ok = false;
                continue;
            }
            albums.push_back(std::move(files));
        } else if (std::filesystem::is_regular_file(input, ec)) {
            if (plainAlbum < 0) {
                plainAlbum = static_cast<int>(albums.size());
                albums.emplace_back();
            }
            albums[plainAlbum].push_back(input);
        } else {
            host.showMessage("No such file or folder: " + input, "Error", base::MessageIcon::Error);
            ok = false;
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
            host.showMessage(base::formatText("%s (%zu files for the album of %s)",
                                              project::kSongLimitMessage, files.size(),
                                              files.front().c_str()),
                             "Error", base::MessageIcon::Error);
            return false;
        }
    }
    project::ProbeFunction probe = [&](const std::string& path) -> std::optional<double> {
        media::ProbeResult result = media::probe(path);
        if (result.playable()) return result.seconds();
        host.showMessage(base::formatText("Fail to open file %s,\ncould not add it to audio list.",
                                          path.c_str()),
                         "Error", base::MessageIcon::Warning);
        ok = false;
        return std::nullopt;
    };
    for (const std::vector<std::string>& files : albums) {
        if (!list.empty()) list.AddAlbum();
        list.AddSongs(files, probe);
    }
    return ok;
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

    TerminalHost host(options.yes, ::isatty(STDERR_FILENO) == 1);
    if (options.background) {
        // A picture asked for by name is worth a check; the pages would silently be black.
        menu::Image picture;
        if (!picture.loadImageByExtension(*options.background)) {
            host.showMessage(
                "Can not load file " + *options.background + ": " + picture.lastError(), "Error",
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
    } else if (!fillList(list, options.inputs, host)) {
        return 1;
    }
    list.UpdateUsedSpace();

    pipeline::ProjectAudioList access(list);
    pipeline::RealEngines engines(list, menuSettings);
    pipeline::BuildDriver driver(host, access, engines);
    pipeline::BuildRequest request;
    request.mode = project::BuildMode::ListToFolder;
    if (options.image) {
        // The image takes the recorder's place: authored into the temporary folder, then written.
        request.mode = project::BuildMode::ListToRecorder;
        request.recorderAvailable = true;
        request.burn.imagePath = *options.image;
        request.burn.discLabel = options.label.value_or("");
        request.deleteTemporaryFiles = settings.deleteTemporaryFiles;
    }
    request.outputFolder = settings.outputFolder;
    request.temporaryFolder = settings.temporaryFolder;
    request.tvMode = settings.tvMode;
    request.audioFormat = settings.audioFormat;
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
