// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Collects the log's messages while it lives (from any thread), so tests can look for the lines
// a run gave. Captures nest like the sinks they install.
#include <mutex>
#include <string>
#include <vector>

#include "base/log.h"

namespace tavrel::testing {

class LogCapture {
public:
    LogCapture() : m_sink([this](const std::string& text) { append(text); }) {}
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    // Everything captured so far, as one text and message by message.
    std::string log() const {
        const std::lock_guard<std::mutex> lock(m_mutex);
        std::string text;
        for (const std::string& message : m_messages) text += message;
        return text;
    }
    std::vector<std::string> messages() const {
        const std::lock_guard<std::mutex> lock(m_mutex);
        return m_messages;
    }
    // How often needle occurs, not overlapping.
    int count(const std::string& needle) const {
        const std::string text = log();
        int found = 0;
        for (std::size_t at = text.find(needle); at != std::string::npos;
             at = text.find(needle, at + needle.size()))
            ++found;
        return found;
    }
    void clear() {
        const std::lock_guard<std::mutex> lock(m_mutex);
        m_messages.clear();
    }

private:
    void append(const std::string& text) {
        const std::lock_guard<std::mutex> lock(m_mutex);
        m_messages.push_back(text);
    }

    mutable std::mutex m_mutex;
    std::vector<std::string> m_messages;
    base::ScopedLogSink m_sink;  // last, so it goes first
};

}  // namespace tavrel::testing
