#pragma once
// The log shared by the multiplexer and the authoring engine. Messages carry their own prefixes
// ("ERR:  ", "WARN: ", "INFO: ", "STAT: "); the level only decides whether a message is written.
// Output goes to stderr; the level comes from TAVREL_VERBOSITY (default: warnings and errors).
#include <cstdarg>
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

// Where messages go; tests replace it to capture lines. Empty restores stderr.
using LogSink = void (*)(const std::string& text);
void setLogSink(LogSink sink);

}  // namespace tavrel::base
