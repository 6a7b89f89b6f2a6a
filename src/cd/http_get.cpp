// SPDX-License-Identifier: GPL-3.0-or-later
#include "cd/http_get.h"

#include <curl/curl.h>

#include <cstdlib>
#include <memory>
#include <mutex>

#include "base/text.h"

namespace tavrel::cd {

namespace {

// Fetches one URL with libcurl and returns the body as one string. httpGet sets up an easy handle,
// drives it through a multi handle and then reads the outcome. The callbacks receive and progress
// share a Transfer with it: they can stop the transfer only by returning an error to libcurl, so
// they first set a flag that tells why. After the loop these flags decide whether the stop was a
// success (completed) or which message the user gets.
constexpr int kPollSliceMs = 100;

// Lives on httpGet's stack for one transfer; the limits and checks are references to its
// arguments.
struct Transfer {
    const HttpLimits& limits;
    const CancelCheck& cancelled;
    const BodyComplete& complete;
    std::string body;
    bool tooLarge = false;
    bool completed = false;
    bool wasCancelled = false;
};

size_t receive(char* data, size_t size, size_t count, void* user) {
    auto& transfer = *static_cast<Transfer*>(user);
    const size_t bytes = size * count;
    // Tested before the append, so body never grows past the limit, even for an answer that
    // announced no length.
    if (transfer.body.size() + bytes > transfer.limits.maxReplyBytes) {
        transfer.tooLarge = true;
        return CURL_WRITEFUNC_ERROR;
    }
    transfer.body.append(data, bytes);
    // Asked after every chunk with the whole body so far, which may end in the middle of a line.
    if (transfer.complete && transfer.complete(transfer.body)) {
        transfer.completed = true;
        return CURL_WRITEFUNC_ERROR;  // ends the transfer; the body is whole enough
    }
    return bytes;
}

int progress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    auto& transfer = *static_cast<Transfer*>(user);
    if (transfer.cancelled && transfer.cancelled()) {
        // Set before the non-zero return, which libcurl reports merely as an abort by a callback.
        transfer.wasCancelled = true;
        return 1;
    }
    return 0;
}

std::string errorText(CURLcode code, const char* detail, const Transfer& transfer,
                      const HttpLimits& limits) {
    // The flags come before the code, since a stop by a callback would otherwise read as a write
    // error or an abort.
    if (transfer.wasCancelled) return "cancelled";
    if (transfer.tooLarge)
        return base::formatText("an answer larger than %zu bytes", limits.maxReplyBytes);
    switch (code) {
        case CURLE_OPERATION_TIMEDOUT:
            return "no answer in time";
        case CURLE_WEIRD_SERVER_REPLY:
        case CURLE_UNSUPPORTED_PROTOCOL:  // also an answer without a status line
            return std::string("not an HTTP answer") +
                   (*detail ? std::string(" (") + detail + ")" : "");
        default:
            return *detail ? std::string(detail) : std::string(curl_easy_strerror(code));
    }
}

// The environment's no_proxy, and never a proxy for this machine itself.
std::string noProxyList() {
    const char* list = std::getenv("no_proxy");
    // Used when the lower-case variable is unset or empty.
    if (!list || !*list) list = std::getenv("NO_PROXY");
    std::string hosts = list && *list ? std::string(list) + "," : std::string();
    return hosts + "localhost,127.0.0.1,::1";
}

struct EasyDeleter {
    void operator()(CURL* handle) const { curl_easy_cleanup(handle); }
};
struct MultiDeleter {
    void operator()(CURLM* handle) const { curl_multi_cleanup(handle); }
};

}  // namespace

HttpReply httpGet(const HttpRequest& request, const HttpLimits& limits,
                  const CancelCheck& cancelled, const BodyComplete& complete) {
    static std::once_flag initialised;
    // Runs once per process and before the first handle is made; other threads calling at the same
    // time wait for it.
    std::call_once(initialised, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });

    HttpReply reply;
    std::unique_ptr<CURL, EasyDeleter> easy(curl_easy_init());
    // Declared after easy and so destroyed first; the easy handle has been removed from it by
    // then.
    std::unique_ptr<CURLM, MultiDeleter> multi(curl_multi_init());
    if (!easy || !multi) {
        reply.error = "cannot start an HTTP transfer";
        return reply;
    }
    Transfer transfer{limits, cancelled, complete, {}, false, false, false};
    // Starts empty because libcurl may leave it untouched; errorText then falls back on the
    // general text for the code.
    char detail[CURL_ERROR_SIZE] = "";
    CURL* h = easy.get();
    curl_easy_setopt(h, CURLOPT_URL, request.url.c_str());
    curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http,https");
    const std::string noProxy = noProxyList();
    // This option replaces libcurl's own reading of no_proxy, so the list has to contain the
    // variable's hosts as well.
    curl_easy_setopt(h, CURLOPT_NOPROXY, noProxy.c_str());
    curl_easy_setopt(h, CURLOPT_USERAGENT, request.userAgent.c_str());
    if (request.http10) curl_easy_setopt(h, CURLOPT_HTTP_VERSION, CURL_HTTP_VERSION_1_0);
    // Keeps libcurl from using signals for time-outs, which does not go with several threads.
    curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(limits.connectTimeoutMs));
    curl_easy_setopt(h, CURLOPT_TIMEOUT_MS, static_cast<long>(limits.totalTimeoutMs));
    curl_easy_setopt(h, CURLOPT_LOW_SPEED_LIMIT, 1L);
    // Whole seconds, rounded up: 2500 ms gives 3. Plain division would turn anything under a
    // second into 0, which switches the silence check off.
    curl_easy_setopt(h, CURLOPT_LOW_SPEED_TIME,
                     static_cast<long>((limits.idleTimeoutMs + 999) / 1000));
    // Stops early when the server announces too large a body; receive counts the bytes of the
    // others.
    curl_easy_setopt(h, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(limits.maxReplyBytes));
    curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, receive);
    curl_easy_setopt(h, CURLOPT_WRITEDATA, &transfer);
    // Without this libcurl does not call the progress function, and cancelling would have no
    // effect.
    curl_easy_setopt(h, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(h, CURLOPT_XFERINFOFUNCTION, progress);
    curl_easy_setopt(h, CURLOPT_XFERINFODATA, &transfer);
    curl_easy_setopt(h, CURLOPT_ERRORBUFFER, detail);

    // The multi interface runs the transfer in short slices, so the progress callback (and the
    // cancel check in it) comes at least every slice even while the server is silent.
    curl_multi_add_handle(multi.get(), h);
    CURLcode result = CURLE_OK;
    for (int running = 1; running > 0;) {
        if (curl_multi_perform(multi.get(), &running) != CURLM_OK) {
            result = CURLE_FAILED_INIT;
            break;
        }
        if (running > 0 &&
            curl_multi_poll(multi.get(), nullptr, 0, kPollSliceMs, nullptr) != CURLM_OK) {
            result = CURLE_FAILED_INIT;
            break;
        }
        int queued = 0;
        while (CURLMsg* message = curl_multi_info_read(multi.get(), &queued))
            if (message->msg == CURLMSG_DONE) result = message->data.result;
    }
    long status = 0;
    curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &status);
    curl_multi_remove_handle(multi.get(), h);
    reply.status = static_cast<int>(status);
    // A transfer that receive ended on purpose carries a write error in result, so completed has
    // to count as success too.
    if (result == CURLE_OK || transfer.completed) {
        reply.ok = true;
        reply.body = std::move(transfer.body);
        return reply;
    }
    if (result == CURLE_FILESIZE_EXCEEDED) transfer.tooLarge = true;
    reply.error = errorText(result, detail, transfer, limits);
    return reply;
}

}  // namespace tavrel::cd
