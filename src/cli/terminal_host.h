// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The command line's Host: messages and questions as text on stderr (errors, warnings and notes
// after "tavrel-cli: "), questions answered by --yes (OK/Yes) or refused (No/Cancel, saying which
// flag to add), the progress window as one status line redrawn in place on a terminal or,
// elsewhere, a line per step and at most one per 10 % or per 5 seconds, either with the step's
// time left once it has run a few seconds, and Ctrl-C as the Cancel button. A second Ctrl-C,
// SIGTERM or SIGHUP ends the program at once with status 1, after removing the folders of the build
// in progress.
#include <cstdint>
#include <cstdio>
#include <mutex>
#include <optional>
#include <string>

#include "base/host.h"
#include "base/log.h"
#include "base/time_left.h"

namespace tavrel::cli {

class TerminalHost : public base::Host {
public:
    // interactive: redraw one line in place (stderr is a terminal, and TERM is not "dumb"),
    // else print whole lines. verbosity: 0 shows errors only, 1 also warnings, notes and
    // progress, 2 also the engines' INFO and STAT lines; by default the log's level.
    TerminalHost(bool answerYes, bool interactive,
                 int verbosity = static_cast<int>(base::logThreshold()), FILE* out = stderr);
    ~TerminalHost() override;

    // Routes SIGINT to the cancel flag, and SIGTERM and SIGHUP to the end with clean-up, for as
    // long as this host lives.
    void catchInterrupts();
    // What such an end says was left, instead of the build's line; written from the signal
    // handler, so only with calls safe there. nullptr: the build's line.
    static void setEndNote(void (*writeEndNote)());
    // Routes the engines' log through this host, so their lines never break the status line;
    // their own progress lines (ending in "\r") give way to the status line, and "ERR:" lines
    // give way to the build's own message of the same failure.
    void takeOverLog();

    void showMessage(const std::string& text, const std::string& caption,
                     base::MessageIcon icon) override;
    base::Answer ask(const std::string& text, const std::string& caption,
                     base::QuestionButtons buttons, base::MessageIcon icon) override;

    void showProgress(bool shown) override;
    void setProgressCaption(const std::string& caption) override;
    void setProgressStatus(const std::string& status) override;
    void setProgressValue(int percent) override;
    void enableProgressCancel(bool enabled) override;
    bool progressCancelled() const override;
    void resetProgressCancelled() override;

    void writeLogLine(const std::string& text);
    // Whether the status line is redrawn in place with escape codes.
    bool drawsInPlace() const { return m_interactive; }

private:
    void clearLine();
    void redraw();
    void printLineIfDue();
    // "  about 1 min left", or nothing while there is no estimate.
    std::string timeLeftNote() const;

    bool m_answerYes;
    bool m_interactive;
    int m_verbosity;
    FILE* m_out;
    // The status line and what it shows: log lines also come from a build's worker threads.
    std::mutex m_line;
    bool m_shown = false;
    bool m_lineDrawn = false;
    bool m_catching = false;
    std::optional<base::ScopedLogSink> m_logSink;
    std::string m_caption;
    std::string m_status;
    std::string m_lastStep;  // caption and status without their numbers, as last printed
    int m_lastPrintedTenth = -1;
    int64_t m_lastPrintedMs = 0;
    int m_value = 0;
    base::TimeLeft m_timeLeft;
};

}  // namespace tavrel::cli
