// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The log shared by the multiplexer and the authoring engine. Messages carry their own prefixes
// ("ERR:  ", "WARN: ", "INFO: ", "STAT: "); the level only decides whether a message is written.
// Output goes to stderr, or to the sink a ScopedLogSink installs; the level comes from
// TAVREL_VERBOSITY (default: warnings and errors). Safe to call from several threads: one
// message at a time reaches the output, whole.
#include <cstdarg>
#include <functional>
#include <string>

namespace tavrel::base {

enum class LogLevel { Error = 0, Warning = 1, Info = 2, Debug = 3 };

// printf-style; the formatted text is cut at 1023 characters.
void logMessage(LogLevel level, const char* format, ...) __attribute__((format(printf, 2, 3)));
void logMessageV(LogLevel level, const char* format, va_list args);

// Logs an "ERR:  ..." message at error level and throws FatalError with the same text.
[[noreturn]] void fatal(const char* format, ...) __attribute__((format(printf, 1, 2)));

// The current threshold; messages above it are dropped.
LogLevel logThreshold();

// Receives each message's text, one call at a time; it must not log itself.
using LogSink = std::function<void(const std::string& text)>;

// Sends the log to sink while it lives; then the sink before it (or stderr) is back. Scopes nest
// on one thread, innermost last to go.
class ScopedLogSink {
public:
    explicit ScopedLogSink(LogSink sink);
    ~ScopedLogSink();
    ScopedLogSink(const ScopedLogSink&) = delete;
    ScopedLogSink& operator=(const ScopedLogSink&) = delete;

private:
    LogSink m_previous;
};

}  // namespace tavrel::base
