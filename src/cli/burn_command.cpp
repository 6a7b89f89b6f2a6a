// SPDX-License-Identifier: GPL-3.0-or-later
// tavrel-cli burn: a finished DVD-Video folder onto a disc in a DVD writer, or into an ISO image
// (UDF 1.02 with an ISO 9660 bridge) that any burning program or virtual drive takes.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>
#include <vector>

#include "burn/burn_job.h"
#include "burn/libburn_kit.h"
#include "burn/recorder_list.h"
#include "cli/commands.h"
#include "cli/option_parser.h"
#include "cli/terminal_host.h"
#include "verify/structure_check.h"

namespace tavrel::cli {

namespace {

// Turns the command line into a burn request and runs it against a DVD writer or an ISO image. The
// arguments go through parse() into a BurnOptions, which runBurnCommand() copies field by field
// into a BurnJob before StartBurnJob() does the writing. A device is first matched against the
// scanned writers, and the kit used for that scan then serves the burn; an image needs no kit. One
// TerminalHost carries the messages and the Ctrl-C state through all of this, so it is made before
// the scan and asked again once the job has ended.
constexpr const char* kBurnHelp =
    "usage: tavrel-cli burn FOLDER (--device DEV | --image FILE.iso) [OPTIONS]\n"
    "\n"
    "Writes a DVD-Video folder (VIDEO_TS, or the folder holding it) to a blank or rewritable DVD,\n"
    "or into an ISO image file. A folder whose information files are damaged or differ from\n"
    "their backups (.BUP) is refused, and so is one with a link or anything else that is no\n"
    "regular file among its disc files.\n"
    "\n"
    "Destination (one of):\n"
    "  --device DEV   the DVD writer, e.g. /dev/sr0 (\"stdio:FILE\" writes into FILE what the\n"
    "                 drive would get)\n"
    "  --image FILE   an .iso image instead of a disc\n"
    "\n"
    "Options:\n"
    "  --blank        blank a used rewritable disc first (what it holds is lost); without it\n"
    "                 such a disc is refused\n"
    "  --speed N      write at N times DVD speed (1x = 1385 kB/s); default: the fastest\n"
    "  --label L      the disc's volume label; default: the folder's name\n"
    "  -y, --yes      replace an existing image file, or the file of a stdio: drive (only a\n"
    "                 regular file is ever replaced)\n"
    "  -q, --quiet    print only errors\n"
    "  -h, --help     this text\n"
    "\n"
    "SOURCE_DATE_EPOCH, when set, is the date the image records (seconds since 1970).\n"
    "Ctrl-C cancels (a disc being written is left unfinished; no image file is left behind).\n"
    "Exit status: 0 written, 1 failed or cancelled, 2 usage error.\n";

// Turns the --speed factor into kB/s: 16 becomes 16 * 1385 = 22160, and the highest factor
// accepted, 48, becomes 66480.
constexpr int kDvdSpeedKilobytes = 1385;

// After parse() succeeds, exactly one of device and image is set. A speed of 0 means that --speed
// was not given, since the parser accepts nothing below 1.
struct BurnOptions {
    std::string folder;
    std::optional<std::string> device, image, label;
    int speed = 0;
    bool blank = false;
    bool yes = false;
};

// An empty result means that options is filled and the command may go on; a value is the exit
// status to end with at once. The table's setters write straight into options, so it can be partly
// filled when a status comes back.
std::optional<int> parse(const Arguments& arguments, BurnOptions& options) {
    const std::vector<Option> table = {
        {"device", 0, "a drive", storeNonEmpty(options.device)},
        {"image", 0, "a file", storeNonEmpty(options.image)},
        {"label", 0, "a text", storeText(options.label)},
        {"speed", 0, "a number",
         [&options](const std::string& value) -> Problem {
             const std::optional<int> speed = wholeNumber(value, 1, 48);
             if (!speed) return "--speed takes a whole number from 1 to 48";
             options.speed = *speed;
             return std::nullopt;
         }},
        {"blank", 0, nullptr, setFlag(options.blank)},
        {"yes", 'y', nullptr, setFlag(options.yes)},
    };
    CommandLine line;
    if (std::optional<int> status = parseCommandLine("burn", kBurnHelp, arguments, table, line))
        return status;
    if (line.operands.size() > 1) return reportUsageError("burn", "give one folder");
    if (line.operands.empty())
        return reportUsageError("burn", "no folder: give the DVD-Video folder to burn");
    options.folder = line.operands.front();
    // Equal has_value() results cover both mistakes in one test: neither destination given, or
    // both.
    if (options.device.has_value() == options.image.has_value())
        return reportUsageError("burn", "give either --device or --image");
    return std::nullopt;
}

// A real drive must be one of the DVD writers the scan finds; a stdio: pseudo-drive is a file.
bool isDvdWriter(burn::DriveKit& kit, const std::string& device, base::Host& host) {
    // With a start position of 0, rfind matches at the beginning of the text only, so
    // "stdio:/tmp/x" passes without a scan while "/tmp/stdio:x" is looked up like a drive.
    if (device.rfind("stdio:", 0) == 0) return true;
    const burn::RecorderList list = burn::RefreshRecorders(kit, 0);
    for (const burn::DriveInfo& drive : list.recorders)
        if (drive.address == device) return true;
    std::string found;
    for (const burn::DriveInfo& drive : list.recorders)
        found += "\n  " + drive.address + "  " + burn::recorderText(drive);
    host.showMessage(list.recorders.empty()
                         ? std::string("No DVD writer available!")
                         : device + " is no DVD writer. DVD writers found:" + found,
                     "Error", base::MessageIcon::Error);
    return false;
}

}  // namespace

int runBurnCommand(const Arguments& arguments) {
    BurnOptions options;
    if (std::optional<int> status = parse(arguments, options)) return *status;

    TerminalHost host(options.yes, ::isatty(STDERR_FILENO) == 1);
    burn::BurnJob job;
    // The folder goes in as typed; the structure check handed over below works inside the job,
    // after the drive has been accepted.
    job.request.folder = options.folder;
    job.request.label = options.label;
    // Without --speed the product is 0, the value that leaves the choice of speed to the job.
    job.request.writeSpeed = options.speed * kDvdSpeedKilobytes;
    // SOURCE_DATE_EPOCH, the reproducible-builds convention, makes images of one folder equal.
    const char* epoch = std::getenv("SOURCE_DATE_EPOCH");
    // An empty variable counts as unset and gives the current time. A value of 86400 records 2
    // January 1970, UTC.
    job.request.created = epoch && *epoch ? std::strtoll(epoch, nullptr, 10) : std::time(nullptr);
    // The text is stored only when --blank is absent; with --blank the field keeps its default and
    // the job gets no reason to refuse.
    if (!options.blank)
        job.request.refuseBlanking =
            "The disc in the writer holds data. Add --blank to blank it first (what it holds is "
            "lost).";
    job.request.canWaitForDisc = false;
    job.request.checkFolder = verify::structureProblem;
    // Stays null for an image, and StartBurnJob() then receives a null kit. For a device this
    // pointer owns the kit, so it must outlive the job, which borrows it.
    std::unique_ptr<burn::DriveKit> kit;
    if (options.image) {
        job.imagePath = *options.image;
    } else {
        kit = burn::makeLibburnKit();
        // A refusal has already been explained by isDvdWriter(), so nothing is printed here.
        if (!isDvdWriter(*kit, *options.device, host)) return 1;
        job.request.recorder = *options.device;
    }
    host.catchInterrupts();
    const int result = burn::StartBurnJob(job, kit.get(), host);
    // Both conditions matter: a job that finished despite a late Ctrl-C is no cancellation, and a
    // plain failure must not be called one.
    if (result != 0 && host.progressCancelled())
        host.showMessage("Cancelled.", {}, base::MessageIcon::None);
    // Every nonzero job result is folded into 1, because 2 is promised to mean a usage error.
    return result == 0 ? 0 : 1;
}

}  // namespace tavrel::cli
