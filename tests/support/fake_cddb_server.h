// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// An HTTP server on 127.0.0.1 (port 0) for the tests of the CD name servers (CDDB, MusicBrainz):
// a thread that answers one connection after
// another with what a handler says for its request line, then closes it. It ends when the object
// goes, or by itself after a minute, so a test that forgets it cannot hang.
#include <atomic>
#include <cstddef>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace tavrel::testing {

struct FakeReply {
    std::string bytes;       // sent first
    std::string repeat;      // then this, again and again,
    size_t repeatBytes = 0;  // up to this many bytes (SIZE_MAX: until the client goes)
    int dripMs = 0;          // a pause before every byte of bytes (a slow drip)
    bool silent = false;     // sends nothing and keeps the connection open
};

// "HTTP/1.0 200 OK" with a header, then the body lines each ended by CRLF.
FakeReply httpOk(const std::vector<std::string>& lines);
// "HTTP/1.1 <status>" with a JSON content type and length, then body as it is.
FakeReply httpJson(int status, const std::string& body);

class FakeCddbServer {
public:
    using Handler = std::function<FakeReply(const std::string& requestLine)>;

    explicit FakeCddbServer(Handler handler);
    ~FakeCddbServer();
    FakeCddbServer(const FakeCddbServer&) = delete;
    FakeCddbServer& operator=(const FakeCddbServer&) = delete;

    int port() const { return m_port; }
    // The request lines received so far ("GET /~cddb/... HTTP/1.0").
    std::vector<std::string> requests() const;
    // The whole requests so far: the request line and the header lines, CRLF kept.
    std::vector<std::string> requestHeads() const;

private:
    void serve();
    void answer(int client);

    Handler m_handler;
    int m_listener = -1;
    int m_port = 0;
    std::atomic<bool> m_stop{false};
    mutable std::mutex m_mutex;
    std::vector<std::string> m_requests;
    std::vector<std::string> m_heads;
    std::thread m_thread;
};

}  // namespace tavrel::testing
