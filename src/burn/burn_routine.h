// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// `BurnFolder`: a VIDEO_TS folder onto the disc in a recorder, step by step as the kit allows
// (check the disc, ask for another, blank a used rewritable one, write the image track-at-once
// with progress, close, eject), talking to the user through the host. A stdio: pseudo-drive's
// file is written as a ReplacementFile: it takes the name only when the disc is complete, and
// only a regular file there is ever replaced. Returns the burn status: 0 when the disc was
// written, closed and ejected; otherwise the system error code of a failed step, or
// kBurnNotDone. Nothing throws but std::bad_alloc.
#include <ctime>
#include <functional>
#include <optional>
#include <string>

#include "base/host.h"
#include "burn/drive.h"
#include "burn/file_list.h"

namespace tavrel::burn {

inline constexpr int kBurnNotDone = 31;

// Looks at the listed folder (ending with "/") before anything is written: nullopt when it may
// be burned, else why not, which the user is shown.
using FolderCheck = std::function<std::optional<std::string>(const std::string& folder)>;

struct BurnRequest {
    std::string folder;                // ends with "/": VIDEO_TS or its parent
    std::optional<std::string> label;  // the user's label; else one from the folder
    std::string recorder;              // the drive's address
    int writeSpeed = 0;                // kB/s; 0 the fastest
    // Empty: a used rewritable disc is blanked. Otherwise it is refused with this message.
    std::string refuseBlanking;
    // False for a front end that answers questions without a person at the drive (the command
    // line): "insert another disc" is then said once and the job ends, instead of asking again
    // and again.
    bool canWaitForDisc = true;
    std::time_t created = 0;  // the image's date
    FolderCheck checkFolder;  // empty: the folder is burned as it lists
};

// What both destinations do before writing. targetFile is the file the disc goes into (an image
// or a stdio: drive's file; empty for a recorder): it must hold nothing or a regular file, and
// none of the disc's. Then the folder is listed and checked, and an existing target file is
// replaced only when the user says so. Nullopt, with the reason shown, when the job ends here.
struct PreparedBurn {
    BurnFileList list;
    std::string folder;      // the folder listed
    bool replacing = false;  // the target file exists and the user said to replace it
};
std::optional<PreparedBurn> prepareBurn(const BurnRequest& request, const std::string& targetFile,
                                        base::Host& host);

int BurnFolder(const BurnRequest& request, DriveKit& kit, base::Host& host);

// Asks "PATH already exists, replace it?"; true when the user says OK.
bool confirmReplacing(const std::string& path, base::Host& host);

// The progress window's Cancel, confirmed with base::kCancelQuestion (a No takes it back).
class CancelCheck {
public:
    explicit CancelCheck(base::Host& host) : m_host(host) {}
    // Lets pending events through; true once the user has confirmed a cancel.
    bool operator()();

private:
    base::Host& m_host;
    bool m_confirmed = false;
};

// Shows the write's percentage as the progress window's text and bar, once per change ("Writing
// data,finished %d%% "; the bar stays put at 0 %), and lets pending events through.
class WriteProgressReport {
public:
    explicit WriteProgressReport(base::Host& host) : m_host(host) {}
    void operator()(std::uint64_t written, std::uint64_t total);

private:
    base::Host& m_host;
    long long m_last = 0;
};

}  // namespace tavrel::burn
