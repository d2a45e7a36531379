// Internet services on POSIX: one libcurl transfer per request, driven through the thread's
// multi handle from the send and read calls, so that the body is handed out as it arrives and
// never held whole. curl's failures become WinINet's error numbers.
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "platform/posix/internet_objects.h"
#include "platform/internet.h"

namespace nsvc::platform {
namespace {

using Clock = std::chrono::steady_clock;

// Bytes curl receives at a time: large enough for few wake-ups, small enough to stay in cache.
constexpr long kTransferBufferSize = 64 * 1024;
// Body bytes kept aside for the next reads at most; beyond, the transfer waits (is paused). A
// small read-ahead stays in cache and lets the sender wait on the connection instead.
constexpr size_t kMaxPending = 128 * 1024;
constexpr long kMaxRedirects = 10;
// Longest single wait, so that the time-outs are checked at least this often.
constexpr int kMaxPollMs = 1000;

struct CurlError {
    CURLcode code;
    DWORD error;
};

constexpr CurlError kCurlErrors[] = {
    {CURLE_UNSUPPORTED_PROTOCOL, inet::kErrorUnrecognizedScheme},
    {CURLE_URL_MALFORMAT, inet::kErrorInvalidUrl},
    {CURLE_COULDNT_RESOLVE_PROXY, inet::kErrorNameNotResolved},
    {CURLE_COULDNT_RESOLVE_HOST, inet::kErrorNameNotResolved},
    {CURLE_COULDNT_CONNECT, inet::kErrorCannotConnect},
    {CURLE_OPERATION_TIMEDOUT, inet::kErrorTimeout},
    {CURLE_GOT_NOTHING, inet::kErrorInvalidServerResponse},
    {CURLE_WEIRD_SERVER_REPLY, inet::kErrorInvalidServerResponse},
    {CURLE_RECV_ERROR, inet::kErrorConnectionReset},
    {CURLE_SEND_ERROR, inet::kErrorConnectionAborted},
    {CURLE_PARTIAL_FILE, inet::kErrorConnectionAborted},
    {CURLE_TOO_MANY_REDIRECTS, inet::kErrorRedirectFailed},
    {CURLE_OUT_OF_MEMORY, ERROR_NOT_ENOUGH_MEMORY},
    {CURLE_ABORTED_BY_CALLBACK, inet::kErrorOperationCancelled},
    {CURLE_SSL_CONNECT_ERROR, inet::kErrorSecureChannel},
    {CURLE_PEER_FAILED_VERIFICATION, inet::kErrorSecureChannel},
    {CURLE_SSL_CACERT_BADFILE, inet::kErrorSecureChannel},
};

DWORD ErrorOf(CURLcode code) {
    for (const CurlError& e : kCurlErrors)
        if (e.code == code) return e.error;
    return inet::kErrorInternalError;
}

bool IsHeaderTooLarge(CURLcode code) {
#if LIBCURL_VERSION_NUM >= 0x080600
    if (code == CURLE_TOO_LARGE) return true;
#endif
    return code == CURLE_OUT_OF_MEMORY;
}

// Why an ended transfer failed: a bound of ours that ended it, else curl's own reason.
DWORD FailureOf(const NetRequest& r) {
    if (r.boundError != 0) return r.boundError;
    // Bytes without a status line (curl takes them for HTTP/0.9, which it refuses) are an answer
    // that cannot be understood, not a scheme left unsupported.
    if (r.connected && r.result == CURLE_UNSUPPORTED_PROTOCOL)
        return inet::kErrorInvalidServerResponse;
    // A header line longer than curl keeps whole is refused by curl as if memory ran out: the
    // answer is at fault, not the memory.
    if (r.connected && !r.headersDone && IsHeaderTooLarge(r.result))
        return inet::kErrorInvalidServerResponse;
    return r.result != CURLE_OK ? ErrorOf(r.result) : inet::kErrorInvalidServerResponse;
}

bool IsRedirect(DWORD status) {
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

bool Follows(const NetRequest& r) {
    return (r.flags & inet::kFlagNoAutoRedirect) == 0;
}

// A header block of an answer arrives line by line; a status line starts a new answer. The
// block is judged (and bounded) line by line, before it is kept.
size_t OnHeaderLine(char* data, size_t, size_t n, void* user) {
    NetRequest& r = *static_cast<NetRequest*>(user);
    r.lastProgress = Clock::now();
    DWORD error =
        TakeHeaderLine(r.head, std::string_view(data, n), r.timeouts.bounds.maxHeaderBytes);
    if (error != 0) {
        r.boundError = error; // ends the transfer at once
        return 0;
    }
    if (!r.head.complete || r.headersDone) return n;
    // An interim answer (1xx) is followed by the real one; so is a redirect that curl follows.
    DWORD status = r.head.status;
    bool interim = status >= 100 && status < 200;
    if (!interim && !(Follows(r) && IsRedirect(status))) r.headersDone = true;
    return n;
}

// Body bytes: into the reader's buffer as far as they fit, the rest kept aside for the next
// reads, up to kMaxPending; a delivery beyond that is refused (paused) and comes again when the
// reads have taken what waits.
size_t OnBodyBytes(char* data, size_t, size_t n, void* user) {
    NetRequest& r = *static_cast<NetRequest*>(user);
    r.lastProgress = Clock::now();
    r.headersDone = true;
    r.bodyRate.Add(n);
    size_t waiting = r.pending.size() - r.pendingPos;
    if (waiting > 0 && waiting + n > kMaxPending) {
        r.paused = true;
        return CURL_WRITEFUNC_PAUSE;
    }
    size_t room = waiting == 0 && r.dest != nullptr ? r.destSize - r.destUsed : 0;
    size_t now = n < room ? n : room;
    if (now > 0) std::memcpy(r.dest + r.destUsed, data, now);
    r.destUsed += now;
    if (r.pendingPos > 0) { // drop what the reads have taken
        r.pending.erase(r.pending.begin(),
                        r.pending.begin() + static_cast<std::ptrdiff_t>(r.pendingPos));
        r.pendingPos = 0;
    }
    r.pending.insert(r.pending.end(), data + now, data + n);
    return n;
}

// The connection of a hop is up: from now on the receive time-out counts.
int OnConnected(void* user, char*, char*, int, int) {
    NetRequest& r = *static_cast<NetRequest*>(user);
    r.connected = true;
    r.lastProgress = r.connectedAt = Clock::now();
    return CURL_PREREQFUNC_OK;
}

// Loopback must never go through a proxy; other hosts keep the system's proxy settings.
std::string NoProxyList() {
    const char* env = std::getenv("no_proxy");
    if (env == nullptr) env = std::getenv("NO_PROXY");
    std::string list = env != nullptr ? env : "";
    if (list == "*") return list;
    if (!list.empty()) list += ",";
    return list + "localhost,127.0.0.1,::1";
}

bool BuildHeaderList(NetRequest& r) {
    bool hasAccept = false;
    for (const std::string& line : r.headers) {
        if (strncasecmp(line.c_str(), "Accept:", 7) == 0) hasAccept = true;
        curl_slist* next = curl_slist_append(r.headerList, line.c_str());
        if (next == nullptr) return false;
        r.headerList = next;
    }
    // Send only the headers asked for: no Accept of curl's own.
    if (!hasAccept) {
        curl_slist* next = curl_slist_append(r.headerList, "Accept:");
        if (next == nullptr) return false;
        r.headerList = next;
    }
    return true;
}

void SetTransferOptions(NetRequest& r) {
    CURL* e = r.easy;
    curl_easy_setopt(e, CURLOPT_URL, r.url.c_str());
    curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(e, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    if (r.verb == "GET")
        curl_easy_setopt(e, CURLOPT_HTTPGET, 1L);
    else
        curl_easy_setopt(e, CURLOPT_CUSTOMREQUEST, r.verb.c_str());
    curl_easy_setopt(e, CURLOPT_HTTP_VERSION, CURL_HTTP_VERSION_1_1);
    curl_easy_setopt(e, CURLOPT_PATH_AS_IS, 1L);
    curl_easy_setopt(e, CURLOPT_HTTPHEADER, r.headerList);
    curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, Follows(r) ? 1L : 0L);
    curl_easy_setopt(e, CURLOPT_MAXREDIRS, kMaxRedirects);
    DWORD connectMs = std::min(r.timeouts.connectMs, r.timeouts.bounds.transferMs);
    curl_easy_setopt(e, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(connectMs));
    curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(e, CURLOPT_BUFFERSIZE, kTransferBufferSize);
    if (r.accessType == inet::kOpenTypeDirect)
        curl_easy_setopt(e, CURLOPT_PROXY, "");
    else
        curl_easy_setopt(e, CURLOPT_NOPROXY, NoProxyList().c_str());
    curl_easy_setopt(e, CURLOPT_HEADERFUNCTION, OnHeaderLine);
    curl_easy_setopt(e, CURLOPT_HEADERDATA, &r);
    curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, OnBodyBytes);
    curl_easy_setopt(e, CURLOPT_WRITEDATA, &r);
    curl_easy_setopt(e, CURLOPT_PREREQFUNCTION, OnConnected);
    curl_easy_setopt(e, CURLOPT_PREREQDATA, &r);
    curl_easy_setopt(e, CURLOPT_PRIVATE, &r);
    // Each call has a session of its own: nothing of this transfer serves a later one.
    curl_easy_setopt(e, CURLOPT_FORBID_REUSE, 1L);
    curl_easy_setopt(e, CURLOPT_FRESH_CONNECT, 1L);
    curl_easy_setopt(e, CURLOPT_DNS_CACHE_TIMEOUT, 0L);
}

long long MsUntil(Clock::time_point then, Clock::time_point now) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(then - now).count();
}

// The whole transfer's deadline, and once connected the receive time-out (idle), the header
// block's deadline and the body's lowest rate. \returns false (the thread's error set) when one
// has passed; otherwise narrows \p waitMs to the next moment one must be looked at again.
bool WithinBounds(NetRequest& r, int& waitMs) {
    Clock::time_point now = Clock::now();
    long long total = MsUntil(r.deadline, now);
    if (total <= 0) return NetFail(inet::kErrorTimeout);
    if (total < waitMs) waitMs = static_cast<int>(total);
    if (!r.connected) return true;
    long long idle = MsUntil(r.lastProgress + std::chrono::milliseconds(r.timeouts.receiveMs), now);
    long long next = idle;
    if (!r.headersDone) {
        auto deadline = r.connectedAt + std::chrono::milliseconds(r.timeouts.bounds.headerMs);
        long long header = MsUntil(deadline, now);
        if (header <= 0) return NetFail(inet::kErrorTimeout);
        next = std::min(next, header);
    } else if (r.bodyRate.Started()) {
        if (!r.bodyRate.Check(now)) return NetFail(inet::kErrorTimeout);
        next = std::min(next, MsUntil(r.bodyRate.WindowEnd(), now));
    }
    if (idle <= 0) return NetFail(inet::kErrorTimeout);
    if (next < waitMs) waitMs = static_cast<int>(next > 0 ? next : 1);
    return true;
}

// Runs the transfer until `done` holds, the transfer ends, or a bound passes (curl's connect
// time-out covers the time before the connection as well).
template <class Done>
bool Drive(NetRequest& r, Done done) {
    for (;;) {
        if (done() || r.finished) return true;
        int running = 0;
        if (curl_multi_perform(r.multi, &running) != CURLM_OK)
            return NetFail(inet::kErrorInternalError);
        int left = 0;
        // The thread's other open requests may end here too: each is told its own end.
        while (CURLMsg* msg = curl_multi_info_read(r.multi, &left)) {
            if (msg->msg != CURLMSG_DONE) continue;
            char* owner = nullptr;
            curl_easy_getinfo(msg->easy_handle, CURLINFO_PRIVATE, &owner);
            if (owner == nullptr) continue;
            reinterpret_cast<NetRequest*>(owner)->finished = true;
            reinterpret_cast<NetRequest*>(owner)->result = msg->data.result;
        }
        if (done() || r.finished) return true;
        int waitMs = kMaxPollMs;
        if (!WithinBounds(r, waitMs)) return false;
        if (curl_multi_poll(r.multi, nullptr, 0, waitMs, nullptr) != CURLM_OK)
            return NetFail(inet::kErrorInternalError);
    }
}

// One multi handle per thread drives that thread's transfers: making one costs more than a small
// request itself. It keeps nothing of a transfer once it ends: connections are never reused and
// host names are never cached (see SetTransferOptions).
CURLM* ThreadMulti() {
    struct Multi {
        CURLM* handle = curl_multi_init();
        ~Multi() {
            if (handle != nullptr) curl_multi_cleanup(handle);
        }
    };
    thread_local Multi multi;
    return multi.handle;
}

size_t TakePending(NetRequest& r) {
    size_t waiting = r.pending.size() - r.pendingPos;
    size_t room = r.destSize - r.destUsed;
    size_t now = waiting < room ? waiting : room;
    if (now > 0) std::memcpy(r.dest + r.destUsed, r.pending.data() + r.pendingPos, now);
    r.pendingPos += now;
    r.destUsed += now;
    return now;
}

} // namespace

NetRequest::~NetRequest() {
    if (multi != nullptr && easy != nullptr) curl_multi_remove_handle(multi, easy);
    if (easy != nullptr) curl_easy_cleanup(easy);
    curl_slist_free_all(headerList);
}

bool NetStartTransfer(NetRequest& r) {
    r.sent = true;
    r.deadline = Clock::now() + std::chrono::milliseconds(r.timeouts.bounds.transferMs);
    r.easy = curl_easy_init();
    r.multi = ThreadMulti();
    if (r.easy == nullptr || r.multi == nullptr || !BuildHeaderList(r))
        return NetFail(ERROR_NOT_ENOUGH_MEMORY);
    SetTransferOptions(r);
    if (curl_multi_add_handle(r.multi, r.easy) != CURLM_OK)
        return NetFail(inet::kErrorInternalError);
    r.lastProgress = Clock::now();
    if (!Drive(r, [&r] { return r.headersDone; })) return false;
    // A redirect left unfollowed (no location) ends without a body: its answer is final.
    if (r.finished && r.result == CURLE_OK && r.head.status != 0) r.headersDone = true;
    if (r.headersDone && r.boundError == 0) {
        r.bodyRate.Start(r.timeouts.bounds, Clock::now());
        return true;
    }
    return NetFail(FailureOf(r));
}

bool NetReadBody(NetRequest& r, char* buffer, size_t size, DWORD& read) {
    r.dest = buffer;
    r.destSize = size;
    r.destUsed = 0;
    TakePending(r);
    if (r.paused && r.destUsed < size) {
        r.paused = false;
        curl_easy_pause(r.easy, CURLPAUSE_CONT); // delivers the refused bytes at once
    }
    bool ok = Drive(r, [&r] { return r.destUsed == r.destSize; });
    read = static_cast<DWORD>(r.destUsed);
    r.dest = nullptr;
    r.destSize = r.destUsed = 0;
    if (!ok) return false;
    bool drained = r.pendingPos == r.pending.size() && !r.paused;
    if (read == 0 && r.finished && drained && r.result != CURLE_OK) return NetFail(FailureOf(r));
    return true;
}

} // namespace nsvc::platform
