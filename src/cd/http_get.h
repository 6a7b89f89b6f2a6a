// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// HTTP and HTTPS GET over libcurl for the CD name servers (CDDB, MusicBrainz). Every wait is
// bounded (connect, silence, the whole exchange), the answer's size is limited, the cancel
// check is polled about every 100 ms through libcurl's progress callback, and proxies come from
// the usual environment variables (http_proxy, https_proxy, no_proxy). Redirects are not
// followed. Failures come back as results; nothing throws.
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

namespace tavrel::cd {

struct HttpLimits {
    int connectTimeoutMs = 5000;
    int idleTimeoutMs = 5000;    // longest silence, rounded up to whole seconds
    int totalTimeoutMs = 20000;  // the whole exchange, so a slow drip ends too
    size_t maxReplyBytes = 1024 * 1024;
};

struct HttpRequest {
    std::string url;  // http:// or https://
    std::string userAgent;
    bool http10 = false;  // HTTP/1.0, as CDDB servers are asked
};

struct HttpReply {
    bool ok = false;    // the body was read as far as needed, whatever the status
    int status = 0;     // the HTTP status code, 0 when none was read
    std::string body;   // as received
    std::string error;  // why not ok, for a message
};

// True to stop waiting (the user cancelled).
using CancelCheck = std::function<bool()>;
// Told the body so far; true when nothing more is needed (the server may keep sending).
using BodyComplete = std::function<bool(std::string_view body)>;

HttpReply httpGet(const HttpRequest& request, const HttpLimits& limits,
                  const CancelCheck& cancelled, const BodyComplete& complete = {});

}  // namespace tavrel::cd
