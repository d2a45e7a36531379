// Internet services on POSIX: one libcurl transfer per request, driven through the thread's
// multi handle from the send and read calls, so that the body is handed out as it arrives and
// never held whole. curl's failures become WinINet's error numbers.
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "platform/internet.h"
#include "platform/posix/internet_objects.h"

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
DWORD FailureOf(const NetTransfer& r) {
    if (r.boundError != 0) return r.boundError;
    // Bytes without a status line (curl takes them for HTTP/0.9, which it refuses) are an answer
    // that cannot be understood, not a scheme left unsupported.
    if (r.clock.IsConnected() && r.result == CURLE_UNSUPPORTED_PROTOCOL)
        return inet::kErrorInvalidServerResponse;
    // A header line longer than curl keeps whole is refused by curl as if memory ran out: the
    // answer is at fault, not the memory.
    if (r.clock.IsConnected() && !r.headersDone && IsHeaderTooLarge(r.result))
        return inet::kErrorInvalidServerResponse;
    return r.result != CURLE_OK ? ErrorOf(r.result) : inet::kErrorInvalidServerResponse;
}

bool IsRedirect(DWORD status) {
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

bool Follows(const NetTransfer& r) {
    return (r.request.flags & inet::kFlagNoAutoRedirect) == 0;
}

// A header block of an answer arrives line by line; a status line starts a new answer. The
// block is judged (and bounded) line by line, before it is kept.
size_t OnHeaderLine(char* data, size_t, size_t n, void* user) {
    NetTransfer& r = *static_cast<NetTransfer*>(user);
    r.clock.Progress(Clock::now(), 0);
    DWORD error = TakeHeaderLine(r.head, std::string_view(data, n), r.bounds.maxHeaderBytes);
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

// Body bytes: to the receiver while NetReceive runs; else into the reader's buffer as far as
// they fit, the rest kept aside for the next reads, up to kMaxPending; a delivery beyond that is
// refused (paused) and comes again when the reads have taken what waits.
size_t OnBodyBytes(char* data, size_t, size_t n, void* user) {
    NetTransfer& r = *static_cast<NetTransfer*>(user);
    r.clock.Progress(Clock::now(), n);
    r.headersDone = true;
    // A body being received goes straight on, never kept aside; a receiver that has ended
    // (refused, stopped, or its announced length reached) ends the transfer at once.
    if (r.receiver != nullptr) return r.receiver->Take(data, n) ? n : 0;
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
    static_cast<NetTransfer*>(user)->clock.Connected(Clock::now());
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

bool BuildHeaderList(NetTransfer& r) {
    bool hasAccept = false;
    std::vector<std::string> lines;
    if (!r.agent.empty()) lines.push_back("User-Agent: " + r.agent);
    for (const std::string& line : r.request.headers) {
        // The session's agent is the request's, as WinINet sends it.
        if (!r.agent.empty() && strncasecmp(line.c_str(), "User-Agent:", 11) == 0) continue;
        lines.push_back(line);
    }
    for (const std::string& line : lines) {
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

// The target as URL parts: the parser's cut is handed over as it is, never glued into a text
// for libcurl to parse once more. \returns false when libcurl refuses a part.
bool SetTarget(NetTransfer& r) {
    const NetTarget& t = r.request.target;
    r.url = curl_url();
    if (r.url == nullptr) return NetFail(ERROR_NOT_ENOUGH_MEMORY);
    std::string host = t.server.find(':') != std::string::npos ? "[" + t.server + "]" : t.server;
    size_t query = t.object.find('?');
    std::string path = t.object.substr(0, query);
    if (path.empty() || path[0] != '/') path.insert(0, "/");
    std::string port = std::to_string(t.port == 0 ? inet::kDefaultHttpPort : t.port);
    bool ok = curl_url_set(r.url, CURLUPART_SCHEME, t.secure ? "https" : "http", 0) == CURLUE_OK &&
              curl_url_set(r.url, CURLUPART_HOST, host.c_str(), 0) == CURLUE_OK &&
              curl_url_set(r.url, CURLUPART_PORT, port.c_str(), 0) == CURLUE_OK &&
              curl_url_set(r.url, CURLUPART_PATH, path.c_str(), 0) == CURLUE_OK &&
              (query == std::string::npos ||
               curl_url_set(r.url, CURLUPART_QUERY, t.object.c_str() + query + 1, 0) == CURLUE_OK);
    return ok || NetFail(inet::kErrorInvalidUrl);
}

void SetTransferOptions(NetTransfer& r) {
    CURL* e = r.easy;
    curl_easy_setopt(e, CURLOPT_CURLU, r.url);
    curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(e, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    if (r.request.verb == "GET")
        curl_easy_setopt(e, CURLOPT_HTTPGET, 1L);
    else
        curl_easy_setopt(e, CURLOPT_CUSTOMREQUEST, r.request.verb.c_str());
    curl_easy_setopt(e, CURLOPT_HTTP_VERSION, CURL_HTTP_VERSION_1_1);
    curl_easy_setopt(e, CURLOPT_PATH_AS_IS, 1L);
    curl_easy_setopt(e, CURLOPT_HTTPHEADER, r.headerList);
    curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, Follows(r) ? 1L : 0L);
    curl_easy_setopt(e, CURLOPT_MAXREDIRS, kMaxRedirects);
    // The clock bounds the connection's set-up; curl's own time-out only backs it up.
    long connectMs = static_cast<long>(std::min(r.bounds.connectMs, r.bounds.transferMs));
    curl_easy_setopt(e, CURLOPT_CONNECTTIMEOUT_MS, connectMs);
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

// Every bound, as the transfer's clock has it. \returns false (the thread's error set) when
// one has passed; otherwise narrows \p waitMs to the next moment one must be looked at again.
bool WithinBounds(NetTransfer& r, int& waitMs) {
    Clock::time_point now = Clock::now();
    Clock::time_point next = now + std::chrono::milliseconds(waitMs);
    if (DWORD error = r.clock.Check(now, next); error != 0) return NetFail(error);
    long long until = MsUntil(next, now);
    if (until < waitMs) waitMs = static_cast<int>(until > 0 ? until : 1);
    return true;
}

// Runs the transfer until `done` holds, the transfer ends, or a bound passes (curl's connect
// time-out covers the time before the connection as well).
template <class Done>
bool Drive(NetTransfer& r, Done done) {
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
            reinterpret_cast<NetTransfer*>(owner)->finished = true;
            reinterpret_cast<NetTransfer*>(owner)->result = msg->data.result;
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

size_t TakePending(NetTransfer& r) {
    size_t waiting = r.pending.size() - r.pendingPos;
    size_t room = r.destSize - r.destUsed;
    size_t now = waiting < room ? waiting : room;
    if (now > 0) std::memcpy(r.dest + r.destUsed, r.pending.data() + r.pendingPos, now);
    r.pendingPos += now;
    r.destUsed += now;
    return now;
}

} // namespace

NetTransfer::NetTransfer(const NetSession& session, const NetRequest& r, const NetBounds& b)
    : agent(session.agent), accessType(session.accessType), request(r), bounds(b),
      clock(b, Clock::now(), true) {}

NetTransfer::~NetTransfer() {
    if (multi != nullptr && easy != nullptr) curl_multi_remove_handle(multi, easy);
    if (easy != nullptr) curl_easy_cleanup(easy);
    curl_slist_free_all(headerList);
    curl_url_cleanup(url);
}

bool NetStartTransfer(NetTransfer& r) {
    r.easy = curl_easy_init();
    r.multi = ThreadMulti();
    if (r.easy == nullptr || r.multi == nullptr || !BuildHeaderList(r))
        return NetFail(ERROR_NOT_ENOUGH_MEMORY);
    if (!SetTarget(r)) return false;
    SetTransferOptions(r);
    if (curl_multi_add_handle(r.multi, r.easy) != CURLM_OK)
        return NetFail(inet::kErrorInternalError);
    if (!Drive(r, [&r] { return r.headersDone; })) return false;
    // A redirect left unfollowed (no location) ends without a body: its answer is final.
    if (r.finished && r.result == CURLE_OK && r.head.status != 0) r.headersDone = true;
    if (r.headersDone && r.boundError == 0) {
        r.clock.HeadersDone(Clock::now());
        return true;
    }
    return NetFail(FailureOf(r));
}

bool NetReadBody(NetTransfer& r, char* buffer, size_t size, DWORD& read) {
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

namespace nsvc::platform {

NetReceived NetReceiveBody(NetTransfer& r, BodyReceiver& receiver) {
    // Bytes that came with the header block, or were read ahead, first.
    if (r.pendingPos < r.pending.size())
        receiver.Take(r.pending.data() + r.pendingPos, r.pending.size() - r.pendingPos);
    r.pending.clear();
    r.pendingPos = 0;
    r.receiver = &receiver;
    if (r.paused) {
        r.paused = false;
        curl_easy_pause(r.easy, CURLPAUSE_CONT); // the refused bytes come to the receiver now
    }
    bool ok = Drive(r, [&receiver] { return receiver.Ended() || receiver.Want() == 0; });
    r.receiver = nullptr;
    if (receiver.Ended()) return receiver.Result();
    if (!ok) return receiver.Fail(false);
    if (r.result != CURLE_OK) {
        NetFail(FailureOf(r));
        return receiver.Fail(true); // the bytes first, as a read hands them before the failure
    }
    return receiver.Finish();
}

} // namespace nsvc::platform
