// SPDX-License-Identifier: GPL-3.0-or-later
#include "base/log.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <utility>

#include "base/fatal_error.h"

namespace tavrel::base {
namespace {

// Formats messages into a bounded buffer and hands them to one process-wide output, either stderr
// or an installed sink. logMessage and logMessageV drop a message above the threshold before
// formatting it; fatal skips that check and throws after writing. One mutex covers both the output
// and the swapping of sinks.
constexpr size_t kMaxMessage = 1023;

// Guards the sink and serialises output, so messages from several threads never mix.
std::mutex g_mutex;
LogSink g_sink;

std::string format(const char* fmt, va_list args) {
    char buffer[kMaxMessage + 1];
    // On an encoding error the buffer's content is unspecified, possibly without its NUL.
    if (std::vsnprintf(buffer, sizeof buffer, fmt, args) < 0) return {};
    return buffer;
}

// The lock is held while the sink runs and is not recursive, which is why a sink must not log or
// install another sink.
void write(const std::string& text) {
    const std::lock_guard<std::mutex> lock(g_mutex);
    if (g_sink) {
        g_sink(text);
        return;
    }
    std::fwrite(text.data(), 1, text.size(), stderr);
    std::fflush(stderr);
}

}  // namespace

LogLevel logThreshold() {
    // Read once, at first use; later changes to the variable have no effect. A value of 7 becomes
    // 3 (Debug), and text without a number becomes 0 (Error).
    static const LogLevel threshold = [] {
        const char* value = std::getenv("TAVREL_VERBOSITY");
        if (!value || !*value) return LogLevel::Warning;
        int level = std::atoi(value);
        if (level < 0) level = 0;
        if (level > 3) level = 3;
        return static_cast<LogLevel>(level);
    }();
    return threshold;
}

ScopedLogSink::ScopedLogSink(LogSink sink) {
    const std::lock_guard<std::mutex> lock(g_mutex);
    m_previous = std::exchange(g_sink, std::move(sink));
}

ScopedLogSink::~ScopedLogSink() {
    const std::lock_guard<std::mutex> lock(g_mutex);
    g_sink = std::move(m_previous);
}

void logMessageV(LogLevel level, const char* fmt, va_list args) {
    if (level > logThreshold()) return;
    write(format(fmt, args));
}

void logMessage(LogLevel level, const char* fmt, ...) {
    va_list args;
    va_start(args, fmt);
    logMessageV(level, fmt, args);
    va_end(args);
}

void fatal(const char* fmt, ...) {
    va_list args;
    va_start(args, fmt);
    std::string text = format(fmt, args);
    va_end(args);
    // Written with its line ending; the exception carries the text without it.
    write(text);
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    throw FatalError(text);
}

}  // namespace tavrel::base
