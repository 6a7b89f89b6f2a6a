// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// `BurnFolder`: a VIDEO_TS folder onto the disc in a recorder, step by step as the kit allows
// (check the disc, ask for another, blank a used rewritable one, write the image track-at-once
// with progress, close, eject), talking to the user through the host. Returns the burn status:
// 0 when the disc was written, closed and ejected; otherwise the system error code of a failed
// step, or kBurnNotDone. Nothing throws but std::bad_alloc.
#include <ctime>
#include <optional>
#include <string>

#include "base/host.h"
#include "burn/drive.h"

namespace tavrel::burn {

inline constexpr int kBurnNotDone = 31;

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
};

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
