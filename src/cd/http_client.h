// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A small HTTP/1.0 client over POSIX sockets, enough for a CDDB server: one GET per connection,
// the answer's body as lines. Every wait is bounded (connect, each read, the whole exchange),
// the answer's size and line length are limited, and a cancel check is polled at least every
// 100 ms while waiting. Failures come back as results; nothing throws.
#include <cstddef>
#include <functional>
#include <string>
#include <vector>

namespace tavrel::cd {

struct HttpLimits {
    int connectTimeoutMs = 5000;
    int idleTimeoutMs = 5000;    // longest wait for the next byte
    int totalTimeoutMs = 20000;  // the whole exchange, so a slow drip ends too
    size_t maxReplyBytes = 1024 * 1024;
    size_t maxLineBytes = 4096;
};

struct HttpReply {
    bool ok = false;                 // a 200 answer whose body was read as far as needed
    int status = 0;                  // the HTTP status code, 0 when none was read
    std::vector<std::string> lines;  // the body, line feeds and carriage returns removed
    std::string error;               // why not ok, for a message
};

// True to stop waiting (the user cancelled).
using CancelCheck = std::function<bool()>;
// Told the body lines so far; true when nothing more is needed (the server may keep sending).
using BodyComplete = std::function<bool(const std::vector<std::string>& lines)>;

// GET target ("/path?query") from host:port with a Host header.
HttpReply httpGet(const std::string& host, int port, const std::string& target,
                  const HttpLimits& limits, const CancelCheck& cancelled,
                  const BodyComplete& complete = {});

}  // namespace tavrel::cd
