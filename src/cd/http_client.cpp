// SPDX-License-Identifier: GPL-3.0-or-later
#include "cd/http_client.h"

#include <fcntl.h>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <memory>

#include "base/text.h"

namespace tavrel::cd {

namespace {

using Clock = std::chrono::steady_clock;
// Runs one HTTP/1.0 GET over a non-blocking socket: look up the host, connect, send, then read the
// status line, the header and the body line by line. httpGet makes an Exchange for a single run,
// and the clock of the total limit starts when it is made. The helpers report failure by their
// result and leave the reason in m_error, which run turns into a failed reply. All waits on the
// socket go through waitFor, which checks the cancel function and both time limits between short
// polls; the name lookup has no socket and keeps a similar loop of its own.
constexpr int kPollSliceMs = 100;
// Header lines are dropped as they are read, so this count ends a header that goes on in many
// short lines.
constexpr size_t kMaxHeaderLines = 100;
// An xmcd entry of 99 tracks has some 250 lines.
constexpr size_t kMaxBodyLines = 10000;

// Owns one descriptor, -1 for none. reset closes the one held before, so connectTo can go from
// address to address without leaking. It must not be copied: both copies would close the same
// descriptor.
class Socket {
public:
    ~Socket() {
        if (m_fd >= 0) ::close(m_fd);
    }
    int fd() const { return m_fd; }
    void reset(int fd) {
        if (m_fd >= 0) ::close(m_fd);
        m_fd = fd;
    }

private:
    int m_fd = -1;
};

// All that a pending getaddrinfo_a request points to, in one heap block that can outlive resolve.
// request points into host, service and hints, so the object must stay where it is once those
// pointers are set.
struct Lookup {
    std::string host, service;
    addrinfo hints{};
    gaicb request{};
};

// Why a wait ended.
enum class Wait { Ready, TimedOut, Cancelled, Failed };

// The limits and the cancel check are held by reference and must outlive the object. Nothing
// resets the counters, the status or m_ended, so an object serves one run only.
class Exchange {
public:
    Exchange(const HttpLimits& limits, const CancelCheck& cancelled)
        : m_limits(limits), m_cancelled(cancelled), m_start(Clock::now()) {}

    HttpReply run(const std::string& host, int port, const std::string& target,
                  const BodyComplete& complete);

private:
    int msLeft() const {
        const auto spent =
            std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - m_start);
        return m_limits.totalTimeoutMs - static_cast<int>(spent.count());
    }
    Wait waitFor(short events, int timeoutMs);
    // The server's addresses (freeaddrinfo them), looked up in a way that can be given up on.
    addrinfo* resolve(const std::string& host, const std::string& service);
    bool connectTo(const std::string& host, int port);
    bool sendAll(const std::string& text);
    // The next line of the answer into line; false at the end of the answer or on failure.
    bool readLine(std::string& line);
    // Keeps the status read so far, so a refusal such as 404 still shows its code; body lines
    // already read are not passed on.
    HttpReply fail(const std::string& text) {
        HttpReply reply;
        reply.status = m_status;
        reply.error = text;
        return reply;
    }

    const HttpLimits& m_limits;
    const CancelCheck& m_cancelled;
    Clock::time_point m_start;
    Socket m_socket;
    std::string m_buffer;
    // Counts status line, header and body together and never goes down, unlike m_buffer, which
    // shrinks with each line taken.
    size_t m_received = 0;
    // The server has closed its side; m_buffer may still hold lines to hand out.
    bool m_ended = false;
    std::string m_error;
    int m_status = 0;
};

// Polls in slices so that the cancel check runs between them: a time-out of 250 ms becomes waits
// of about 100, 100 and 50 ms. Cancelling is tested first and so wins over a time-out.
Wait Exchange::waitFor(short events, int timeoutMs) {
    const auto until = Clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        if (m_cancelled && m_cancelled()) return Wait::Cancelled;
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now()).count();
        if (left <= 0 || msLeft() <= 0) return Wait::TimedOut;
        pollfd entry{m_socket.fd(), events, 0};
        const int slice = static_cast<int>(std::min<long long>(left, kPollSliceMs));
        const int result = ::poll(&entry, 1, slice);
        // A signal only interrupts the slice; the loop then works out the remaining time again.
        if (result < 0 && errno != EINTR) return Wait::Failed;
        // An error or a hang-up also makes poll return the socket; the caller's next socket call
        // then brings out the error.
        if (result > 0) return Wait::Ready;
    }
}

addrinfo* Exchange::resolve(const std::string& host, const std::string& service) {
    auto lookup = std::make_unique<Lookup>();
    lookup->host = host;
    lookup->service = service;
    lookup->hints.ai_family = AF_UNSPEC;
    lookup->hints.ai_socktype = SOCK_STREAM;
    lookup->request.ar_name = lookup->host.c_str();
    lookup->request.ar_service = lookup->service.c_str();
    lookup->request.ar_request = &lookup->hints;
    gaicb* requests[] = {&lookup->request};
    if (::getaddrinfo_a(GAI_NOWAIT, requests, 1, nullptr) != 0) {
        m_error = "cannot look up the server " + host;
        return nullptr;
    }
    // The lookup has the connect time-out to itself, and connectTo grants it again for each
    // address; only the total limit spans them all.
    const auto until = Clock::now() + std::chrono::milliseconds(m_limits.connectTimeoutMs);
    for (;;) {
        const int code = ::gai_error(&lookup->request);
        if (code == 0) return lookup->request.ar_result;
        if (code != EAI_INPROGRESS) {
            m_error = "cannot find the server " + host + ": " + ::gai_strerror(code);
            return nullptr;
        }
        const bool cancelled = m_cancelled && m_cancelled();
        if (cancelled || Clock::now() >= until || msLeft() <= 0) {
            const int outcome = ::gai_cancel(&lookup->request);
            // The lookup may finish between the check above and the cancelling. Its address list
            // then belongs to this function and has to be freed here.
            if (outcome == EAI_ALLDONE && ::gai_error(&lookup->request) == 0)
                ::freeaddrinfo(lookup->request.ar_result);
            // glibc's resolver thread still holds the request; it must outlive that thread.
            if (outcome == EAI_NOTCANCELED) lookup.release();
            m_error = cancelled ? "cancelled" : "cannot find the server " + host + " (time-out)";
            return nullptr;
        }
        // gai_suspend returns early when the lookup is done, so the slice only sets how often the
        // cancel check runs.
        const timespec slice{0, kPollSliceMs * 1000000L};
        const gaicb* waiting[] = {&lookup->request};
        ::gai_suspend(waiting, 1, &slice);
    }
}

bool Exchange::connectTo(const std::string& host, int port) {
    const std::string service = std::to_string(port);
    addrinfo* addresses = resolve(host, service);
    if (!addresses) return false;
    // Each address that fails adds its reason to this text, so the final message covers all that
    // were tried.
    m_error = "cannot connect to " + host + ":" + service;
    for (addrinfo* a = addresses; a; a = a->ai_next) {
        m_socket.reset(
            ::socket(a->ai_family, a->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, a->ai_protocol));
        if (m_socket.fd() < 0) {
            m_error += std::string(": ") + std::strerror(errno);
            continue;
        }
        // A non-blocking connect usually ends with EINPROGRESS. The outcome is known once the
        // socket is writable, and SO_ERROR then tells success (0) from failure.
        if (::connect(m_socket.fd(), a->ai_addr, a->ai_addrlen) != 0 && errno != EINPROGRESS) {
            m_error += std::string(": ") + std::strerror(errno);
            continue;
        }
        const Wait wait = waitFor(POLLOUT, m_limits.connectTimeoutMs);
        if (wait == Wait::Cancelled) {
            m_error = "cancelled";
            break;
        }
        int code = 0;
        socklen_t length = sizeof code;
        if (wait == Wait::Ready &&
            ::getsockopt(m_socket.fd(), SOL_SOCKET, SO_ERROR, &code, &length) == 0 && code == 0) {
            ::freeaddrinfo(addresses);
            // Has to be emptied after failed attempts at earlier addresses, because run takes an
            // empty m_error after readLine as a plain end of the answer.
            m_error.clear();
            return true;
        }
        m_error += wait == Wait::TimedOut ? std::string(" (time-out)")
                                          : std::string(": ") + std::strerror(code);
    }
    ::freeaddrinfo(addresses);
    m_socket.reset(-1);
    return false;
}

bool Exchange::sendAll(const std::string& text) {
    size_t sent = 0;
    while (sent < text.size()) {
        // The idle limit starts anew for each piece sent; the total limit does not.
        const Wait wait = waitFor(POLLOUT, m_limits.idleTimeoutMs);
        if (wait != Wait::Ready) {
            m_error =
                wait == Wait::Cancelled ? "cancelled" : "the server does not take the request";
            return false;
        }
        // MSG_NOSIGNAL turns writing to a closed connection into an error; without it SIGPIPE
        // would end the process by default.
        const ssize_t n =
            ::send(m_socket.fd(), text.data() + sent, text.size() - sent, MSG_NOSIGNAL);
        if (n < 0 && (errno == EAGAIN || errno == EINTR)) continue;
        if (n <= 0) {
            m_error = std::string("sending failed: ") + std::strerror(errno);
            return false;
        }
        sent += static_cast<size_t>(n);
    }
    return true;
}

// False has two meanings, told apart by m_error: empty when the answer simply ended, set when
// something failed. Lines already in the buffer are handed out before the socket is read again.
bool Exchange::readLine(std::string& line) {
    for (;;) {
        const size_t end = m_buffer.find('\n');
        if (end != std::string::npos) {
            line = m_buffer.substr(0, end);
            m_buffer.erase(0, end + 1);
            std::erase(line, '\r');
            return true;
        }
        // Reached only when the buffer holds no line feed, so a line without end cannot fill the
        // memory up to the reply limit.
        if (m_buffer.size() > m_limits.maxLineBytes) {
            m_error = base::formatText("a line longer than %zu bytes", m_limits.maxLineBytes);
            return false;
        }
        if (m_ended) {
            // The last line may lack its line feed.
            if (m_buffer.empty()) return false;
            line.swap(m_buffer);
            m_buffer.clear();
            std::erase(line, '\r');
            return true;
        }
        const Wait wait = waitFor(POLLIN, m_limits.idleTimeoutMs);
        if (wait != Wait::Ready) {
            m_error = wait == Wait::Cancelled  ? "cancelled"
                      : wait == Wait::TimedOut ? "no answer in time"
                                               : "waiting for the answer failed";
            return false;
        }
        char chunk[4096];
        const ssize_t n = ::recv(m_socket.fd(), chunk, sizeof chunk, 0);
        if (n < 0 && (errno == EAGAIN || errno == EINTR)) continue;
        if (n < 0) {
            m_error = std::string("reading failed: ") + std::strerror(errno);
            return false;
        }
        if (n == 0) {
            // Goes round once more, so that lines and an unfinished last line still in the buffer
            // are delivered.
            m_ended = true;
            continue;
        }
        m_received += static_cast<size_t>(n);
        if (m_received > m_limits.maxReplyBytes) {
            m_error = base::formatText("an answer larger than %zu bytes", m_limits.maxReplyBytes);
            return false;
        }
        m_buffer.append(chunk, static_cast<size_t>(n));
    }
}

HttpReply Exchange::run(const std::string& host, int port, const std::string& target,
                        const BodyComplete& complete) {
    if (!connectTo(host, port)) return fail(m_error);
    const std::string hostField = port == 80 ? host : host + ":" + std::to_string(port);
    const std::string request = "GET " + target + " HTTP/1.0\r\nHost: " + hostField +
                                "\r\nUser-Agent: Tavrel/1.0\r\nAccept: text/plain\r\n\r\n";
    if (!sendAll(request)) return fail(m_error);
    std::string line;
    if (!readLine(line)) return fail(m_error.empty() ? "no answer" : m_error);
    if (line.compare(0, 5, "HTTP/") != 0) return fail("not an HTTP answer");
    const size_t space = line.find(' ');
    // In "HTTP/1.0 200 OK" the number after the first space is 200. Without a space the status
    // stays 0 and is refused below.
    if (space != std::string::npos) m_status = base::parseLeadingInt(line.substr(space + 1));
    if (m_status != 200) return fail(base::formatText("the server answered HTTP %d", m_status));
    for (size_t headers = 0;; ++headers) {
        // Lets through 100 header lines and the empty line that ends them.
        if (headers > kMaxHeaderLines) return fail("too many header lines");
        if (!readLine(line))
            return fail(m_error.empty() ? "the answer ends in its header" : m_error);
        if (line.empty()) break;
    }
    HttpReply reply;
    reply.status = m_status;
    // The check is asked before each read, the first time with no lines at all, so a server that
    // keeps the connection open after the last needed line causes no wait. Without a check the
    // body runs until the server closes.
    while (!(complete && complete(reply.lines))) {
        if (reply.lines.size() >= kMaxBodyLines) return fail("too many lines in the answer");
        if (!readLine(line)) {
            if (!m_error.empty()) return fail(m_error);
            break;  // the server closed the connection: the body is complete
        }
        reply.lines.push_back(std::move(line));
    }
    reply.ok = true;
    return reply;
}

}  // namespace

HttpReply httpGet(const std::string& host, int port, const std::string& target,
                  const HttpLimits& limits, const CancelCheck& cancelled,
                  const BodyComplete& complete) {
    return Exchange(limits, cancelled).run(host, port, target, complete);
}

}  // namespace tavrel::cd
