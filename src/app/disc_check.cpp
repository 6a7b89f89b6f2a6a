// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/disc_check.h"

#include "base/text.h"

namespace tavrel::app {
namespace {

// A message box taller than the screen hides its OK button.
constexpr size_t kProblemsListed = 15;

}  // namespace

// Turns a walk's report into one of three texts: the disc could not be opened, nothing was found,
// or a list of problems. The opened flag is tested first, because a disc that was never read may
// have an empty problem list and would otherwise be reported as having none.
std::string discCheckText(const std::string& disc, const verify::WalkReport& report) {
    if (!report.opened)
        return base::formatText("%s could not be read as a DVD-Video disc: %s", disc.c_str(),
                                report.error.c_str());
    const std::string tried = base::formatText(
        "%d pages, %d buttons pressed, %d chapter ends played, %d chapter keys pressed%s",
        report.pages, report.buttons, report.chapters, report.chapterKeys,
        report.truncated ? ", stopped at the page limit" : "");
    if (report.problems.empty()) return "No problems found (" + tried + ").";
    std::string text = base::formatText("%zu problem%s found (%s):", report.problems.size(),
                                        report.problems.size() == 1 ? "" : "s", tried.c_str());
    // With 20 problems this lists the first 15, and the line after the loop says "... and 5 more".
    for (size_t i = 0; i < report.problems.size() && i < kProblemsListed; ++i)
        text += "\n" + report.problems[i].where + ": " + report.problems[i].what;
    if (report.problems.size() > kProblemsListed)
        text += base::formatText("\n... and %zu more; tavrel-cli verify %s lists them all.",
                                 report.problems.size() - kProblemsListed, disc.c_str());
    return text;
}

void offerDiscCheck(const std::string& disc, base::Host& host) {
    if (host.ask(kCheckDiscQuestion) != base::Answer::Yes) return;
    host.setWaitCursor(true);
    // The walk runs on the calling thread, so the wait cursor stays until it returns.
    const verify::WalkReport report = verify::walkDisc(disc);
    host.setWaitCursor(false);
    // A disc that could not be opened gets the warning icon even with no problems listed.
    const bool fine = report.opened && report.problems.empty();
    host.showMessage(discCheckText(disc, report), {},
                     fine ? base::MessageIcon::Information : base::MessageIcon::Warning);
}

}  // namespace tavrel::app
