#pragma once
// Collects the mux module's log lines while a LogCapture lives, so tests can look for the
// messages a run gave.
#include <string>

#include "base/log.h"

namespace tavrel::mux::testing {

inline std::string& capturedLog() {
    static std::string text;
    return text;
}

struct LogCapture {
    LogCapture() {
        capturedLog().clear();
        base::setLogSink([](const std::string& text) { capturedLog() += text; });
    }
    ~LogCapture() { base::setLogSink(nullptr); }
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;
};

}  // namespace tavrel::mux::testing
