// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/fake_cddb_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>

namespace tavrel::testing {

namespace {

// Serves scripted HTTP replies on a loopback port from one background thread. The constructor
// opens the listener and starts serve, which accepts a client, hands it to answer and closes it
// before taking the next. answer records the request under the mutex, asks the handler for a
// FakeReply and plays it out. Waits are cut into short steps so that m_stop, set by the
// destructor, is noticed soon.
constexpr auto kLifetime = std::chrono::seconds(60);

// send may take only part of the data, so this goes on until all of it is out. MSG_NOSIGNAL turns
// a client that has gone into an error return; otherwise SIGPIPE could end the whole test program.
bool sendBytes(int fd, const char* data, size_t size) {
    while (size > 0) {
        const ssize_t n = ::send(fd, data, size, MSG_NOSIGNAL);
        if (n <= 0) return false;
        data += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

}  // namespace

FakeReply httpOk(const std::vector<std::string>& lines) {
    FakeReply reply;
    // No Content-Length here: the client learns the end of the body from the closing connection.
    reply.bytes = "HTTP/1.0 200 OK\r\nContent-Type: text/plain\r\n\r\n";
    for (const std::string& line : lines) reply.bytes += line + "\r\n";
    return reply;
}

FakeReply httpJson(int status, const std::string& body) {
    FakeReply reply;
    reply.bytes =
        "HTTP/1.1 " + std::to_string(status) + (status == 200 ? " OK" : " Error") +
        "\r\nContent-Type: application/json\r\nContent-Length: " + std::to_string(body.size()) +
        "\r\nConnection: close\r\n\r\n" + body;
    return reply;
}

FakeCddbServer::FakeCddbServer(Handler handler) : m_handler(std::move(handler)) {
    m_listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the system pick a free one, which getsockname reads back below. If a step fails,
    // port() stays 0 and no thread starts.
    address.sin_port = 0;
    socklen_t length = sizeof address;
    if (m_listener < 0 || ::bind(m_listener, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
        ::listen(m_listener, 8) != 0 ||
        ::getsockname(m_listener, reinterpret_cast<sockaddr*>(&address), &length) != 0)
        return;
    m_port = ntohs(address.sin_port);
    // Started last, when the socket already listens and m_port is set, so a client can connect as
    // soon as the constructor returns.
    m_thread = std::thread([this] { serve(); });
}

FakeCddbServer::~FakeCddbServer() {
    m_stop = true;
    // The thread must be gone before the listener is closed, because serve still polls that
    // descriptor.
    if (m_thread.joinable()) m_thread.join();
    if (m_listener >= 0) ::close(m_listener);
}

std::vector<std::string> FakeCddbServer::requests() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_requests;
}

std::vector<std::string> FakeCddbServer::requestHeads() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_heads;
}

void FakeCddbServer::serve() {
    const auto end = std::chrono::steady_clock::now() + kLifetime;
    while (!m_stop && std::chrono::steady_clock::now() < end) {
        pollfd entry{m_listener, POLLIN, 0};
        // Wakes at least every 50 ms to look at m_stop and the lifetime again.
        if (::poll(&entry, 1, 50) <= 0) continue;
        const int client = ::accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC);
        if (client < 0) continue;
        // A client that stops reading cannot hold the thread for long.
        timeval timeout{1, 0};
        ::setsockopt(client, SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof timeout);
        answer(client);
        ::close(client);
    }
}

void FakeCddbServer::answer(int client) {
    // The request: up to the empty line, at most 16 KB, within two seconds.
    std::string request;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    while (request.find("\r\n\r\n") == std::string::npos && request.size() < 16384 &&
           std::chrono::steady_clock::now() < deadline && !m_stop) {
        pollfd entry{client, POLLIN, 0};
        if (::poll(&entry, 1, 50) <= 0) continue;
        char chunk[1024];
        const ssize_t n = ::recv(client, chunk, sizeof chunk, 0);
        if (n <= 0) break;
        request.append(chunk, static_cast<size_t>(n));
    }
    // If the client stopped early there may be no CRLF; find then gives npos and the whole text is
    // taken, possibly an empty one. It is still recorded and answered.
    const std::string line = request.substr(0, request.find("\r\n"));
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_requests.push_back(line);
        m_heads.push_back(request.substr(0, request.find("\r\n\r\n")));
    }
    // Called on the server's thread, after the request is recorded and with the mutex released, so
    // a handler may itself call requests() and finds the current line there.
    const FakeReply reply = m_handler(line);
    // Whatever the reply, the server stops within its lifetime or when told to.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    auto running = [&] { return !m_stop && std::chrono::steady_clock::now() < end; };
    if (reply.silent) {
        while (running()) std::this_thread::sleep_for(std::chrono::milliseconds(20));
        return;
    }
    // With dripMs at 100, the ten seconds above let through about 100 bytes; a longer reply is cut
    // off there.
    if (reply.dripMs > 0) {
        for (char c : reply.bytes) {
            if (!running()) return;
            std::this_thread::sleep_for(std::chrono::milliseconds(reply.dripMs));
            if (!sendBytes(client, &c, 1)) return;
        }
    } else if (!sendBytes(client, reply.bytes.data(), reply.bytes.size())) {
        return;
    }
    // Sends whole copies and checks the count before each: a 4-byte repeat with repeatBytes 10
    // goes out three times, 12 bytes.
    for (size_t sent = 0; !reply.repeat.empty() && sent < reply.repeatBytes && running();
         sent += reply.repeat.size())
        if (!sendBytes(client, reply.repeat.data(), reply.repeat.size())) return;
}

}  // namespace tavrel::testing
