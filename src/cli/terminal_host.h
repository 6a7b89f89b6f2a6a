#pragma once
// The command line's Host: messages and questions as text on stderr, questions answered by
// --yes (OK/Yes) or refused (No/Cancel, saying which flag to add), the progress window as one
// status line redrawn in place on a terminal or one line per change elsewhere, and Ctrl-C as
// the Cancel button (a second Ctrl-C ends the program at once).
#include <cstdio>
#include <optional>
#include <string>

#include "base/host.h"
#include "base/log.h"

namespace tavrel::cli {

class TerminalHost : public base::Host {
public:
    // interactive: redraw one line in place (stderr is a terminal), else print whole lines.
    TerminalHost(bool answerYes, bool interactive, FILE* out = stderr);
    ~TerminalHost() override;

    // Routes SIGINT to the cancel flag for as long as this host lives.
    void catchInterrupts();
    // Routes the engines' log through this host, so their lines never break the status line;
    // their own progress lines (ending in "\r") give way to the status line.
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
    // The terminal's bell stands in for the completion sound.
    void playCompletionSound() override;
    bool progressCancelled() const override;
    void resetProgressCancelled() override;

    void writeLogLine(const std::string& text);

private:
    void clearLine();
    void redraw();

    bool m_answerYes;
    bool m_interactive;
    FILE* m_out;
    bool m_shown = false;
    bool m_lineDrawn = false;
    bool m_catching = false;
    std::optional<base::ScopedLogSink> m_logSink;
    std::string m_caption;
    std::string m_status;
    std::string m_lastPrinted;
    int m_value = 0;
};

}  // namespace tavrel::cli
