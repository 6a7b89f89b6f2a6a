// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/terminal_host.h"

#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <optional>

#include "base/log.h"
#include "base/text.h"
#include "base/time_left.h"
#include "cli/terminal_text.h"
#include "pipeline/build_workspace.h"

namespace tavrel::cli {

namespace {

// Shows messages, answers to questions, engine log lines and progress on one stream, taking the
// status line away before other text and drawing it again after. Changes of caption, status and
// value are stored, fed to the time estimate and passed to redraw, which draws a bar in place or,
// on a pipe, leaves it to printLineIfDue. Signals work beside this through the atomics here: the
// first Ctrl-C raises g_interrupts, which progressCancelled() and ask() read, and a second one
// ends the process from the handler.
std::atomic<int> g_interrupts{0};
// Chooses the text that the first Ctrl-C prints; the interrupt is counted either way.
std::atomic<bool> g_cancellable{false};
// The handling of SIGINT before catchInterrupts, which the destructor puts back.
struct sigaction g_previous {};

// Called from signal handlers, where stdio is not allowed: the interrupted code may hold the
// stream's lock.
void writeText(const char* text) {
    ssize_t ignored = ::write(STDERR_FILENO, text, std::strlen(text));
    (void)ignored;
}

struct sigaction g_previousTerminate {};
struct sigaction g_previousHangUp {};

// Shared by the whole process rather than one host, because a signal handler has no object to ask.
std::atomic<void (*)()> g_endNote{nullptr};

// Cleans up before it writes the note, so the note describes what is really left. _exit skips
// destructors, exit handlers and stdio flushing, which could block or fail inside a signal
// handler.
[[noreturn]] void endWithCleanUp(const char* why) {
    writeText(why);
    pipeline::removeOpenWorkspacesFromSignal();
    if (void (*note)() = g_endNote.load())
        note();
    else
        writeText("tavrel-cli: the build's files were removed; nothing was built\n");
    ::_exit(1);
}

void onEndSignal(int signal) {
    endWithCleanUp(signal == SIGHUP ? "\ntavrel-cli: hang-up\n" : "\ntavrel-cli: terminated\n");
}

void onInterrupt(int) {
    // fetch_add returns the count before this signal: 0 on the first Ctrl-C, which asks for a
    // cancel, and 1 on the second, which ends the program.
    if (g_interrupts.fetch_add(1) >= 1) endWithCleanUp("\ntavrel-cli: interrupted\n");
    if (g_cancellable.load())
        writeText("\nCancelling: the songs in progress stop (Ctrl-C again ends at once)\n");
    else
        writeText("\nThis step cannot be cancelled (Ctrl-C again ends at once)\n");
}

constexpr int kBarWidth = 20;

constexpr int64_t kQuietLineMs = 5000;

// Uses the steady clock, so a change of the system time neither holds back nor hurries the next
// line.
int64_t nowMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Lets two states of one step compare equal: "Song 3: 41%" and "Song 4: 7%" both become "Song :
// %".
std::string withoutDigits(std::string text) {
    std::erase_if(text, [](char c) { return c >= '0' && c <= '9'; });
    return text;
}

bool startsWith(const std::string& text, const char* prefix) { return text.rfind(prefix, 0) == 0; }

// A dumb terminal (an editor's shell buffer) would show the redraw's escape codes as text.
bool redrawWorks(bool interactive) {
    // An unset TERM does not rule out redrawing; just the value "dumb" does.
    const char* term = std::getenv("TERM");
    return interactive && !(term && std::strcmp(term, "dumb") == 0);
}

// True for captions that would tell the user nothing beyond the program's name.
bool plainCaption(const std::string& caption) {
    return caption.empty() || caption == base::kApplicationTitle || caption == "Error";
}

// How a message starts on the terminal: errors, warnings and notes carry the program's name,
// as GNU's programs do ("tavrel-cli: warning: ..."); a plain report carries none.
std::string messagePrefix(const std::string& caption, base::MessageIcon icon) {
    // Information captioned "Note" starts with "Note: " and has no program name; with another icon
    // the same caption gives "tavrel-cli: note: ".
    if (icon == base::MessageIcon::Information)
        return caption.empty() || caption == base::kApplicationTitle ? "" : caption + ": ";
    if (plainCaption(caption)) return "tavrel-cli: ";
    return "tavrel-cli: " + base::asciiLowerCase(caption) + ": ";
}

// With --quiet only errors are shown; a message without an icon or caption is one of the
// core's refusals.
bool isError(const std::string& caption, base::MessageIcon icon) {
    return icon == base::MessageIcon::Error ||
           (icon == base::MessageIcon::None && plainCaption(caption));
}

}  // namespace

TerminalHost::TerminalHost(bool answerYes, bool interactive, int verbosity, FILE* out)
    : m_answerYes(answerYes),
      m_interactive(redrawWorks(interactive)),
      m_verbosity(verbosity),
      m_out(out) {}

TerminalHost::~TerminalHost() {
    clearLine();
    // The sink's function uses this host, so it goes before the members do. Left to the
    // destruction of members, m_caption and m_status would be gone before it.
    m_logSink.reset();
    // After a Ctrl-C the program is on its way out: one more, arriving while it ends, must still
    // end it with status 1 rather than kill it.
    if (m_catching && g_interrupts.load() == 0) {
        ::sigaction(SIGINT, &g_previous, nullptr);
        ::sigaction(SIGTERM, &g_previousTerminate, nullptr);
        ::sigaction(SIGHUP, &g_previousHangUp, nullptr);
    }
}

void TerminalHost::catchInterrupts() {
    // A second pass would save this class's own handlers as the previous ones, and the destructor
    // could no longer restore the real ones.
    if (m_catching) return;
    struct sigaction action {};
    action.sa_handler = onInterrupt;
    sigemptyset(&action.sa_mask);
    // Holds back all three signals on the thread that runs a handler, so one handler does not
    // interrupt another there. sa_flags stays 0, without SA_RESTART, so a blocking system call may
    // return early with EINTR.
    for (int signal : {SIGINT, SIGTERM, SIGHUP}) sigaddset(&action.sa_mask, signal);
    ::sigaction(SIGINT, &action, &g_previous);
    action.sa_handler = onEndSignal;
    ::sigaction(SIGTERM, &action, &g_previousTerminate);
    ::sigaction(SIGHUP, &action, &g_previousHangUp);
    m_catching = true;
}

void TerminalHost::setEndNote(void (*writeEndNote)()) { g_endNote = writeEndNote; }

void TerminalHost::takeOverLog() {
    if (!m_logSink) m_logSink.emplace([this](const std::string& text) { writeLogLine(text); });
}

void TerminalHost::writeLogLine(const std::string& text) {
    // m_line is not recursive: code that holds it must not log through this host. clearLine,
    // redraw and printLineIfDue take no lock themselves and rely on their callers for it.
    const std::lock_guard lock(m_line);
    if (!text.empty() && text.back() == '\r') return;
    // Drops leading newlines, so "\nWARN: x" is recognised by its prefix; a text of newlines alone
    // prints nothing. Lines without a known prefix pass at every verbosity.
    const size_t start = text.find_first_not_of('\n');
    if (start == std::string::npos) return;
    const std::string line = text.substr(start);
    if (startsWith(line, "ERR:")) return;
    if ((startsWith(line, "INFO:") || startsWith(line, "STAT:")) && m_verbosity < 2) return;
    if (startsWith(line, "WARN:") && m_verbosity < 1) return;
    clearLine();
    std::fputs(terminalSafe(line).c_str(), m_out);
    if (text.back() != '\n') std::fputc('\n', m_out);
    std::fflush(m_out);
    // Without a terminal there is no line to restore, and redraw could add a progress line after a
    // log line.
    if (m_interactive) redraw();
}

void TerminalHost::clearLine() {
    // m_lineDrawn is set just by the in-place drawing, so a pipe or log file gets no escape codes
    // from here.
    if (!m_lineDrawn) return;
    std::fputs("\r\033[K", m_out);
    std::fflush(m_out);
    m_lineDrawn = false;
}

void TerminalHost::redraw() {
    if (!m_shown || m_verbosity < 1) return;
    if (!m_interactive) {
        printLineIfDue();
        return;
    }
    // Each character stands for 5 percent: 47 gives 9 of '#' and 11 of '-'. setProgressValue keeps
    // the value within 0 to 100; outside it one of the two lengths would be negative and turn into
    // a huge size_t.
    const int filled = m_value * kBarWidth / 100;
    std::string bar(static_cast<size_t>(filled), '#');
    bar.append(static_cast<size_t>(kBarWidth - filled), '-');
    std::fprintf(m_out, "\r\033[K%s  %s [%s]%s", m_caption.c_str(), m_status.c_str(), bar.c_str(),
                 timeLeftNote().c_str());
    std::fflush(m_out);
    m_lineDrawn = true;
}

// Elsewhere (a pipe, a log file) every line stays: one per step, and within a step one per tenth
// of the bar or, when a step is slow, one per few seconds.
void TerminalHost::printLineIfDue() {
    if (m_status.empty()) return;
    const std::string step = withoutDigits(m_caption + ": " + m_status);
    // The status's number is newer than the bar's value, which the driver may set just after.
    const int tenth = base::percentInStatus(m_status).value_or(m_value) / 10;
    const int64_t now = nowMs();
    const bool newStep = step != m_lastStep;
    // Going from 38 to 39 percent stays in tenth 3 and waits until 5 seconds have passed since the
    // last line; 40 gives tenth 4 and prints at once. The first call counts as a new step, as
    // m_lastStep is still empty.
    if (!newStep && tenth == m_lastPrintedTenth && now - m_lastPrintedMs < kQuietLineMs) return;
    m_lastStep = step;
    m_lastPrintedTenth = tenth;
    m_lastPrintedMs = now;
    const std::string line = m_caption.empty() ? m_status : m_caption + ": " + m_status;
    std::fprintf(m_out, "%s%s\n", line.c_str(), timeLeftNote().c_str());
    std::fflush(m_out);
}

std::string TerminalHost::timeLeftNote() const {
    const std::optional<int64_t> seconds = m_timeLeft.secondsLeft();
    return seconds ? "  " + base::timeLeftText(*seconds) : std::string();
}

void TerminalHost::showMessage(const std::string& message, const std::string& caption,
                               base::MessageIcon icon) {
    // Checked before the status line is touched, so a message hidden by --quiet does not disturb
    // it.
    if (m_verbosity < 1 && !isError(caption, icon)) return;
    const std::string text = terminalSafe(message);
    const std::lock_guard lock(m_line);
    clearLine();
    std::fprintf(m_out, "%s%s\n", messagePrefix(caption, icon).c_str(), text.c_str());
    std::fflush(m_out);
    redraw();
}

base::Answer TerminalHost::ask(const std::string& question, const std::string& caption,
                               base::QuestionButtons buttons, base::MessageIcon icon) {
    // Ctrl-C is itself the confirmation of a cancel.
    if (question == base::kCancelQuestion && g_interrupts.load() > 0) return base::Answer::Yes;
    const bool okCancel = buttons == base::QuestionButtons::OkCancel;
    const base::Answer answer = m_answerYes ? (okCancel ? base::Answer::Ok : base::Answer::Yes)
                                            : (okCancel ? base::Answer::Cancel : base::Answer::No);
    // Quiet, a question answered by --yes is no news; one refused says why the work stops.
    if (m_answerYes && m_verbosity < 1) return answer;
    const std::string text = terminalSafe(question);
    const std::lock_guard lock(m_line);
    clearLine();
    const std::string prefix = messagePrefix(caption, icon);
    // Both forms show the answer given, so a saved log tells how the run was decided; a refusal
    // also names the flag that would change it.
    if (m_answerYes) {
        std::fprintf(m_out, "%s%s\n  -> %s (--yes)\n", prefix.c_str(), text.c_str(),
                     okCancel ? "OK" : "Yes");
    } else {
        std::fprintf(m_out, "%s%s\n  -> %s; add --yes to answer %s\n", prefix.c_str(), text.c_str(),
                     okCancel ? "Cancel" : "No", okCancel ? "OK" : "Yes");
    }
    std::fflush(m_out);
    redraw();
    return answer;
}

void TerminalHost::showProgress(bool shown) {
    const std::lock_guard lock(m_line);
    if (!shown) {
        clearLine();
        // Starts the estimate afresh for the next progress, while caption, status and value stay
        // as they were.
        m_timeLeft.reset();
    }
    m_shown = shown;
    if (shown) redraw();
}

void TerminalHost::setProgressCaption(const std::string& caption) {
    const std::lock_guard lock(m_line);
    if (caption == m_caption) return;
    m_caption = caption;
    m_timeLeft.observe(m_caption, m_status, m_value);
    // Elsewhere the next status line carries the new caption.
    if (m_interactive) redraw();
}

void TerminalHost::setProgressStatus(const std::string& status) {
    const std::lock_guard lock(m_line);
    const std::string safe = terminalSafe(status);
    // A repeated status neither redraws the line nor feeds the estimate again.
    if (safe == m_status) return;
    m_status = safe;
    m_timeLeft.observe(m_caption, m_status, m_value);
    redraw();
}

void TerminalHost::setProgressValue(int percent) {
    const std::lock_guard lock(m_line);
    // -5 becomes 0 and 130 becomes 100, the range that the bar in redraw needs.
    percent = percent < 0 ? 0 : percent > 100 ? 100 : percent;
    if (percent == m_value) return;
    m_value = percent;
    m_timeLeft.observe(m_caption, m_status, m_value);
    // On a pipe a new value prints nothing by itself; the next status line takes it into account.
    if (m_interactive) redraw();
}

void TerminalHost::enableProgressCancel(bool enabled) { g_cancellable.store(enabled); }

bool TerminalHost::progressCancelled() const { return g_interrupts.load() > 0; }

// Makes the next Ctrl-C count as a first one again, and lets the destructor restore the earlier
// signal handling.
void TerminalHost::resetProgressCancelled() { g_interrupts.store(0); }

}  // namespace tavrel::cli
