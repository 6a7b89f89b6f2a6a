#include "cli/terminal_host.h"

#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cstring>

#include "base/log.h"
#include "cli/terminal_text.h"
#include "pipeline/build_driver.h"

namespace tavrel::cli {

namespace {

std::atomic<int> g_interrupts{0};
std::atomic<bool> g_cancellable{false};
struct sigaction g_previous {};

void writeText(const char* text) {
    ssize_t ignored = ::write(STDERR_FILENO, text, std::strlen(text));
    (void)ignored;
}

void onInterrupt(int) {
    if (g_interrupts.fetch_add(1) >= 1) {
        writeText("\ntavrel-cli: interrupted\n");
        ::_exit(1);
    }
    if (g_cancellable.load())
        writeText("\nCancelling: the song in progress stops (Ctrl-C again ends at once)\n");
    else
        writeText("\nThis step cannot be cancelled (Ctrl-C again ends at once)\n");
}

constexpr int kBarWidth = 20;

}  // namespace

TerminalHost::TerminalHost(bool answerYes, bool interactive, FILE* out)
    : m_answerYes(answerYes), m_interactive(interactive), m_out(out) {}

TerminalHost::~TerminalHost() {
    clearLine();
    m_logSink.reset();
    if (m_catching) ::sigaction(SIGINT, &g_previous, nullptr);
}

void TerminalHost::catchInterrupts() {
    if (m_catching) return;
    struct sigaction action {};
    action.sa_handler = onInterrupt;
    sigemptyset(&action.sa_mask);
    ::sigaction(SIGINT, &action, &g_previous);
    m_catching = true;
}

void TerminalHost::takeOverLog() {
    if (!m_logSink) m_logSink.emplace([this](const std::string& text) { writeLogLine(text); });
}

void TerminalHost::writeLogLine(const std::string& text) {
    if (!text.empty() && text.back() == '\r') return;
    const size_t start = text.find_first_not_of('\n');
    if (start == std::string::npos) return;
    clearLine();
    std::fputs(terminalSafe(text.substr(start)).c_str(), m_out);
    if (text.back() != '\n') std::fputc('\n', m_out);
    std::fflush(m_out);
    if (m_interactive) redraw();
}

void TerminalHost::clearLine() {
    if (!m_lineDrawn) return;
    std::fputs("\r\033[K", m_out);
    std::fflush(m_out);
    m_lineDrawn = false;
}

void TerminalHost::redraw() {
    if (!m_shown) return;
    if (!m_interactive) {
        std::string line = m_caption.empty() ? m_status : m_caption + ": " + m_status;
        if (line == m_lastPrinted || m_status.empty()) return;
        m_lastPrinted = line;
        std::fprintf(m_out, "%s\n", line.c_str());
        std::fflush(m_out);
        return;
    }
    const int filled = m_value * kBarWidth / 100;
    std::string bar(static_cast<size_t>(filled), '#');
    bar.append(static_cast<size_t>(kBarWidth - filled), '-');
    std::fprintf(m_out, "\r\033[K%s  %s [%s]", m_caption.c_str(), m_status.c_str(), bar.c_str());
    std::fflush(m_out);
    m_lineDrawn = true;
}

void TerminalHost::showMessage(const std::string& message, const std::string& caption,
                               base::MessageIcon) {
    const std::string text = terminalSafe(message);
    clearLine();
    if (caption.empty() || caption == base::kApplicationTitle)
        std::fprintf(m_out, "%s\n", text.c_str());
    else
        std::fprintf(m_out, "%s: %s\n", caption.c_str(), text.c_str());
    std::fflush(m_out);
    redraw();
}

base::Answer TerminalHost::ask(const std::string& question, const std::string& caption,
                               base::QuestionButtons buttons, base::MessageIcon) {
    // Ctrl-C is itself the confirmation of a cancel.
    if (question == pipeline::kCancelQuestion && g_interrupts.load() > 0) return base::Answer::Yes;
    const std::string text = terminalSafe(question);
    const bool okCancel = buttons == base::QuestionButtons::OkCancel;
    clearLine();
    const std::string prefix =
        caption.empty() || caption == base::kApplicationTitle ? "" : caption + ": ";
    if (m_answerYes) {
        std::fprintf(m_out, "%s%s\n  -> %s (--yes)\n", prefix.c_str(), text.c_str(),
                     okCancel ? "OK" : "Yes");
    } else {
        std::fprintf(m_out, "%s%s\n  -> %s; add --yes to answer %s\n", prefix.c_str(), text.c_str(),
                     okCancel ? "Cancel" : "No", okCancel ? "OK" : "Yes");
    }
    std::fflush(m_out);
    redraw();
    if (m_answerYes) return okCancel ? base::Answer::Ok : base::Answer::Yes;
    return okCancel ? base::Answer::Cancel : base::Answer::No;
}

void TerminalHost::showProgress(bool shown) {
    if (!shown) clearLine();
    m_shown = shown;
    if (shown) redraw();
}

void TerminalHost::setProgressCaption(const std::string& caption) {
    if (caption == m_caption) return;
    m_caption = caption;
    // Elsewhere the next status line carries the new caption.
    if (m_interactive) redraw();
}

void TerminalHost::setProgressStatus(const std::string& status) {
    const std::string safe = terminalSafe(status);
    if (safe == m_status) return;
    m_status = safe;
    redraw();
}

void TerminalHost::setProgressValue(int percent) {
    percent = percent < 0 ? 0 : percent > 100 ? 100 : percent;
    if (percent == m_value) return;
    m_value = percent;
    if (m_interactive) redraw();
}

void TerminalHost::enableProgressCancel(bool enabled) { g_cancellable.store(enabled); }

void TerminalHost::playCompletionSound() {
    if (!m_interactive) return;
    std::fputc('\a', m_out);
    std::fflush(m_out);
}

bool TerminalHost::progressCancelled() const { return g_interrupts.load() > 0; }

void TerminalHost::resetProgressCancelled() { g_interrupts.store(0); }

}  // namespace tavrel::cli
