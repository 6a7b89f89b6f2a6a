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
#include "cli/list_input.h"
#include "cli/option_parser.h"
#include "cli/terminal_host.h"
#include "media/audio_formats.h"
#include "media/probe.h"
#include "menu/image.h"
#include "menu/menu_settings.h"
#include "pipeline/build_driver.h"
#include "pipeline/build_request.h"
#include "pipeline/real_engines.h"
#include "pipeline/song_probe.h"
#include "project/audio_import.h"
#include "project/audio_list.h"
#include "project/build_settings.h"
#include "project/project_file.h"

namespace tavrel::cli {

namespace {

// Turns the command line into one DVD build and its exit status. parse() fills a BuildOptions
// through the table of optionTable(), and runBuildCommand() lays the given options over the
// settings from option.ini. It then fills an audio list from a project or from files, adds the
// CD's album if one is asked for, and hands the list to the BuildDriver. A TerminalHost carries
// the messages, questions and interrupts of all these steps. Input that cannot be used ends the
// command before the driver starts.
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
    "an \"=\", as in --output=DIR, or a short option at once, as in -j4):\n"
    "  --output DIR         where VIDEO_TS is written\n"
    "  --image FILE.iso     write the disc as an ISO image instead (VIDEO_TS is built in the\n"
    "                       temporary folder, and removed there when option.ini says\n"
    "                       \"Delete temporary files\")\n"
    "  --label L            the image's volume label (the program's \"DVD Label\")\n"
    "  --temp DIR           folder for the intermediate files\n"
    "  --tv ntsc|pal        television standard\n"
    "  --audio lpcm|ac3|mp2 audio format of the disc\n"
    "  --lpcm standard|source  LPCM quality: 48 kHz 16-bit (every player), or as the songs\n"
    "                       have it up to 96 kHz 24-bit (the lowest that all songs allow)\n"
    "  --aspect 4:3|16:9    shape of the pages: 16:9 for wide sets (4:3 sets show it\n"
    "                       letterboxed)\n"
    "  --background FILE    picture the menu pages are drawn on (BMP, JPEG, GIF, ICO, TGA,\n"
    "                       PCX or WMF)\n"
    "  --backgrounds chosen|covers  what each album's pages are drawn on: the --background\n"
    "                       picture, or the album's cover (embedded in its first song, else a\n"
    "                       cover.jpg, folder.jpg or front.jpg, JPEG or PNG, beside it; cropped\n"
    "                       to fill the page), else the --background picture. The album menu\n"
    "                       pages keep the --background picture\n"
    "  --font FACE          font of the menu texts\n"
    "  --font-size N        character height of the menu texts in pixels\n"
    "  --color #RRGGBB      colour of the menu texts (--colour works too)\n"
    "  --names tags|files   songs and albums named by their title and album tags (a file\n"
    "                       without one: by its file and folder name), or only by file and\n"
    "                       folder names\n"
    "  -j, --jobs N         songs converted at once, 1 to 256 (0: one per core); 1 converts\n"
    "                       them one after another. The disc is the same either way\n"
    "  -y, --yes            answer OK/Yes to every question (deleting an old VIDEO_TS, going on\n"
    "                       with little free space, a disc larger than a single-layer DVD,\n"
    "                       menu pages on a background that cannot be read or with text that\n"
    "                       hardly stands out from it); without it such a question stops the\n"
    "                       build\n"
    "  -v, --verbose        show the engines' INFO and STAT lines too (-vv: also debug\n"
    "                       lines); TAVREL_VERBOSITY=2 or 3 does the same\n"
    "  -q, --quiet          print only errors\n"
    "  -h, --help           this text\n"
    "\n"
    "The build writes only into a private folder of its own inside the temporary folder and a\n"
    "staging folder beside VIDEO_TS, both removed at the end; the disc moves into place when it\n"
    "is complete. Song files are never written or deleted.\n"
    "\n"
    "Ctrl-C during the audio conversion cancels the build (the songs in progress stop); a\n"
    "second Ctrl-C, SIGTERM or SIGHUP ends at once, removing the build's files (an old disc\n"
    "stays). Exit status: 0 done, 1 failed or cancelled, 2 usage error.\n";

// The optionals keep "not given" apart from a given value: --jobs 0 sets jobs to 0, while leaving
// it out keeps the number from option.ini. The actions of optionTable() write into these fields by
// reference, so the object must stay in place while the arguments are parsed.
struct BuildOptions {
    std::optional<std::string> project;
    std::vector<std::string> inputs;
    std::optional<std::string> output, temp, background, font, cd, image, label;
    std::optional<project::TvMode> tv;
    std::optional<project::AudioFormat> audio;
    std::optional<project::NamesFrom> names;
    std::optional<base::LpcmQuality> lpcm;
    std::optional<base::PageShape> aspect;
    std::optional<menu::AlbumBackgrounds> backgrounds;
    std::optional<int> fontSize;
    std::optional<int> jobs;
    std::optional<uint32_t> colour;
    bool yes = false;
    // The operands, the help flag and the verbosity count; parse() copies the operands into
    // inputs.
    CommandLine line;
};

// Takes "#" and exactly six hex digits in either case; other text gives nullopt. The red and blue
// bytes change places on return: "#FF8000" is read as 0xFF8000 and returned as 0x000080FF.
std::optional<uint32_t> parseColour(const std::string& text) {
    if (text.size() != 7 || text[0] != '#') return std::nullopt;
    uint32_t rgb = 0;
    for (size_t i = 1; i < 7; ++i) {
        // The isxdigit() test has to come first, because std::stoi() throws on a character that is
        // no digit, and nothing here would catch it.
        const int digit = std::isxdigit(static_cast<unsigned char>(text[i]))
                              ? std::stoi(std::string(1, text[i]), nullptr, 16)
                              : -1;
        if (digit < 0) return std::nullopt;
        // Each digit moves the earlier ones up by four bits: "1", "2", "3" give 0x1, 0x12, 0x123.
        // Six digits fill 24 bits, so nothing is shifted out.
        rgb = rgb << 4 | static_cast<uint32_t>(digit);
    }
    // The settings keep 0x00BBGGRR.
    return (rgb >> 16 & 0xFF) | (rgb & 0xFF00) | (rgb & 0xFF) << 16;
}

// Each row gives the long name, the short letter (0 for none), the words for the expected value
// (null for a flag) and the action that stores it. An action returns nullopt when it accepts the
// value, or else the text of the usage error. The actions refer to o, so the table must not
// outlive it.
std::vector<Option> optionTable(BuildOptions& o) {
    // Shared by --color and --colour, so both spellings fill the same field under the same rules.
    const OptionAction colour = [&o](const std::string& value) -> Problem {
        o.colour = parseColour(value);
        if (!o.colour) return "--color takes #RRGGBB, not '" + value + "'";
        return std::nullopt;
    };
    return {
        {"project", 0, "a file", storeText(o.project)},
        {"cd", 0, "a device or a .cue image", storeText(o.cd)},
        {"output", 0, "a folder", storeText(o.output)},
        {"image", 0, "a file", storeNonEmpty(o.image)},
        {"label", 0, "a text", storeText(o.label)},
        {"temp", 0, "a folder", storeText(o.temp)},
        {"background", 0, "a file", storeText(o.background)},
        {"font", 0, "a face name", storeNonEmpty(o.font)},
        {"tv", 0, "ntsc or pal",
         [&o](const std::string& value) -> Problem {
             o.tv = base::tvModeFromName(value);
             if (!o.tv) return "--tv takes ntsc or pal, not '" + value + "'";
             return std::nullopt;
         }},
        {"audio", 0, "lpcm, ac3 or mp2",
         [&o](const std::string& value) -> Problem {
             o.audio = base::audioFormatFromName(value);
             if (!o.audio) return "--audio takes lpcm, ac3 or mp2, not '" + value + "'";
             return std::nullopt;
         }},
        {"lpcm", 0, "standard or source",
         [&o](const std::string& value) -> Problem {
             o.lpcm = base::lpcmQualityFromName(value);
             if (!o.lpcm) return "--lpcm takes standard or source, not '" + value + "'";
             return std::nullopt;
         }},
        {"font-size", 0, "a number",
         [&o](const std::string& value) -> Problem {
             // The limits 4 and 200 stand in the message too; change both together.
             o.fontSize = wholeNumber(value, 4, 200);
             if (!o.fontSize) return "--font-size takes a number of pixels from 4 to 200";
             return std::nullopt;
         }},
        {"jobs", 'j', "a number",
         [&o](const std::string& value) -> Problem {
             // 0 is a valid value here and stands for one job per core. The message and the help
             // text write the upper limit out as 256, so they must follow when kMaxJobs changes.
             o.jobs = wholeNumber(value, 0, project::kMaxJobs);
             if (!o.jobs)
                 return "--jobs takes a number of songs from 1 to 256, or 0 for one per core";
             return std::nullopt;
         }},
        {"aspect", 0, "4:3 or 16:9",
         [&o](const std::string& value) -> Problem {
             // The comparison is exact; "16/9" or "wide" is a usage error, and the field then
             // stays unset.
             if (value == "4:3")
                 o.aspect = base::PageShape::Standard;
             else if (value == "16:9")
                 o.aspect = base::PageShape::Wide;
             else
                 return "--aspect takes 4:3 or 16:9, not '" + value + "'";
             return std::nullopt;
         }},
        namesOption(o.names),
        {"backgrounds", 0, "chosen or covers",
         [&o](const std::string& value) -> Problem {
             // Upper and lower case matter here: "Covers" is refused.
             if (value == "chosen")
                 o.backgrounds = menu::AlbumBackgrounds::Chosen;
             else if (value == "covers")
                 o.backgrounds = menu::AlbumBackgrounds::Covers;
             else
                 return "--backgrounds takes chosen or covers, not '" + value + "'";
             return std::nullopt;
         }},
        {"color", 0, "#RRGGBB", colour},
        {"colour", 0, "#RRGGBB", colour},
        {"yes", 'y', nullptr, setFlag(o.yes)},
        {"verbose", 'v', nullptr, countFlag(o.line.verbose)},
    };
}

// Returns an exit status when parsing ends the command.
std::optional<int> parse(const Arguments& arguments, BuildOptions& options) {
    // A bad option ends the command here, before option.ini is read or any input is opened.
    if (Problem problem = parseOptions(arguments, optionTable(options), options.line))
        return reportUsageError("build", *problem);
    options.inputs = options.line.operands;
    // Has to come before the checks of the input, or --help alone would be refused for having
    // none.
    if (options.line.help) return std::nullopt;
    // A project brings a whole list of its own, so neither files nor a CD may join it. Files and
    // --cd can go together, and either is enough alone.
    if (options.project && (!options.inputs.empty() || options.cd))
        return reportUsageError("build", "give either --project or audio files, not both");
    if (!options.project && options.inputs.empty() && !options.cd)
        return reportUsageError("build",
                                "no input: give --project FILE.prj or audio files and folders");
    return std::nullopt;
}

// Loads the picture just to see whether it can be read and then drops it; the result is the reason
// why not, or nullopt. An empty path means no picture and is no problem.
std::optional<std::string> backgroundProblem(const std::string& path) {
    if (path.empty()) return std::nullopt;
    // Asked before loading, so the image reader is not handed a folder or a device.
    if (std::optional<std::string> reason = base::notRegularFileReason(path)) return reason;
    menu::Image picture;
    if (!picture.loadImageByExtension(path)) return picture.lastError();
    return std::nullopt;
}

// Shows the values in force at the time of the call, so overrides made before it appear as
// defaults: with --tv pal --help the line reads "--tv pal".
void printHelp(const project::BuildSettings& settings, const menu::MenuSettings& menuSettings) {
    // Written with fputs() and not as a format, so a percent sign in the help text would need no
    // doubling.
    std::fputs(kBuildHelp, stdout);
    const uint32_t c = menuSettings.textColour;  // 0x00BBGGRR
    // The arguments must keep the order of the lines in the format. The colour is printed from its
    // lowest byte up, so 0x000080FF appears as #FF8000, and a font height of -24 appears as 24.
    std::printf(
        "\nDefaults now (from %s):\n"
        "  --output %s\n  --label %s\n  --temp %s\n  --tv %s\n  --audio %s\n  --lpcm %s\n"
        "  --aspect %s\n  --background %s\n  --backgrounds %s\n  --font %s\n  --font-size %d\n"
        "  --color #%02X%02X%02X\n  --jobs %d\n  --names %s\n",
        project::optionIniPath().c_str(), settings.outputFolder.c_str(), settings.dvdLabel.c_str(),
        settings.temporaryFolder.c_str(), settings.tvMode == project::TvMode::Pal ? "pal" : "ntsc",
        base::asciiLowerCase(base::audioFormatName(settings.audioFormat)).c_str(),
        settings.lpcmQuality == base::LpcmQuality::Source ? "source" : "standard",
        base::pageShapeName(menuSettings.pageShape),
        menuSettings.backgroundPath.empty() ? "(none)" : menuSettings.backgroundPath.c_str(),
        menuSettings.albumBackgrounds == menu::AlbumBackgrounds::Covers ? "covers" : "chosen",
        menuSettings.font.faceName.c_str(),
        menuSettings.font.height < 0 ? -menuSettings.font.height : menuSettings.font.height,
        c & 0xFF, c >> 8 & 0xFF, c >> 16 & 0xFF, settings.jobs,
        settings.namesFrom == project::NamesFrom::Files ? "files" : "tags");
}

}  // namespace

// The order of the steps counts: overrides before the help text, list settings before the songs,
// all songs before the driver. Each early return leaves the cleanup to the destructors of the
// local objects.
int runBuildCommand(const Arguments& arguments) {
    BuildOptions options;
    if (std::optional<int> status = parse(arguments, options)) return *status;

    // The overrides below go into these local copies; this function does not write them back to
    // option.ini.
    project::BuildSettings settings = project::LoadBuildSettings();
    menu::MenuSettings menuSettings =
        menu::loadMenuSettings(base::IniFile(project::optionIniPath()));
    if (options.output) settings.outputFolder = *options.output;
    if (options.temp) settings.temporaryFolder = *options.temp;
    if (options.tv) settings.tvMode = *options.tv;
    if (options.audio) settings.audioFormat = *options.audio;
    if (options.lpcm) settings.lpcmQuality = *options.lpcm;
    if (options.aspect) menuSettings.pageShape = *options.aspect;
    if (options.background) menuSettings.backgroundPath = *options.background;
    if (options.backgrounds) menuSettings.albumBackgrounds = *options.backgrounds;
    if (options.font) menuSettings.font.faceName = menu::cutFaceName(*options.font);
    // The settings keep a character height as a negative number: --font-size 24 is stored as -24,
    // and printHelp() drops the sign again.
    if (options.fontSize) menuSettings.font.height = -*options.fontSize;
    if (options.colour) menuSettings.textColour = *options.colour;
    // The test is for presence, not for the value, so a given 0 replaces the number from
    // option.ini.
    if (options.jobs) settings.jobs = *options.jobs;
    if (options.names) settings.namesFrom = *options.names;

    // Comes after the overrides above, so the help can show them, and before the host, the
    // background or any song is touched.
    if (options.line.help) {
        printHelp(settings, menuSettings);
        return 0;
    }
    const int verbosity = applyVerbosity(options.line);

    // The second argument tells the host whether standard error is a terminal or has been
    // redirected.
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
    // Both are set while the list is still empty, so every song goes in under the same audio
    // format and naming rule.
    list.setAudioFormat(settings.audioFormat);
    list.setNamesFrom(settings.namesFrom);
    if (options.project) {
        project::OpenReport report = project::OpenProject(list, *options.project, host);
        // Only an unreadable project ends the command. Songs it had to skip cost a warning each,
        // and the build goes on with the others.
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
        // Unlike a project with skipped songs, one bad file or folder on the command line stops
        // everything. With --cd alone there are no inputs and fillList() is not called.
        host.showMessage(
            "Nothing was built: every input must be an audio file or a folder of "
            "them; leave out or mend the ones named above.",
            {}, base::MessageIcon::Error);
        return 1;
    }
    std::unique_ptr<RipFolder> ripFolder;  // the CD's tracks, kept until the build is over
    if (options.cd) {
        // Interrupts are caught before the folder for the tracks is made, so a Ctrl-C during the
        // rip reaches the host and does not simply end the program.
        host.catchInterrupts();
        ripFolder = RipFolder::create(settings.temporaryFolder, host);
        // The disc is not touched unless the folder could be made. Returning here also destroys
        // ripFolder when it exists.
        if (!ripFolder || !addCdAlbum(list, *options.cd, ripFolder->path(), host)) return 1;
    }
    // Comes after the last song was added, so the CD's tracks count in the used space as well.
    list.UpdateUsedSpace();

    // These three build on the full list and on each other, in this order. As later locals they
    // are destroyed before the rip folder, the list and the host.
    pipeline::ProjectAudioList access(list);
    pipeline::RealEngines engines(list, menuSettings);
    pipeline::BuildDriver driver(host, access, engines);
    // The command line always builds from its list, into a folder or, with --image, into an
    // image in the recorder's place (authored into the temporary folder, then written).
    settings.sourceType = project::SourceType::AudioList;
    // Replaces the destination saved in option.ini in either case: without --image the result is a
    // folder, even if the program last wrote an image.
    settings.destinationType =
        options.image ? project::DestinationType::ImageFile : project::DestinationType::DvdFolder;
    if (options.image) settings.imageFile = *options.image;
    // Tested for presence, so a label that was given but is empty also replaces the saved one.
    if (options.label) settings.dvdLabel = *options.label;
    // Made after the last override, so the request carries the source, destination and label set
    // just above.
    const pipeline::BuildRequest request = pipeline::buildRequestFrom(settings, false);
    // Needed here too, since the earlier call is reached only with --cd.
    host.catchInterrupts();
    // A Ctrl-C from here on cancels, even before the first song starts.
    host.enableProgressCancel(true);
    host.takeOverLog();
    // The driver works through the whole build inside this call. Only Completed gives status 0; a
    // cancelled build says so, and the other outcomes return 1 with no further message from here.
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
