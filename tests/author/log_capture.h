/*
 * Log lines go through a static sink into one static string, which the constructor empties and the
 * tests read back or search. The destructor removes the sink. Captures share both, so two must not
 * be alive at once.
 */
#pragma once
// Collects the engine's log lines while a test runs.
#include <string>

#include "base/log.h"

namespace tavrel::testing {

class LogCapture {
public:
    LogCapture() {
        text().clear();
        base::setLogSink(&append);
    }
    ~LogCapture() { base::setLogSink(nullptr); }
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    const std::string& log() const { return text(); }
    int count(const std::string& needle) const {
        int found = 0;
        // The needle must not be empty, or the search would never advance.
        for (std::size_t at = text().find(needle); at != std::string::npos;
             at = text().find(needle, at + needle.size()))
            ++found;
        return found;
    }

private:
    static std::string& text() {
        static std::string collected;
        return collected;
    }
    static void append(const std::string& line) { text() += line; }
};

}  // namespace tavrel::testing
