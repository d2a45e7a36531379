// Internet services on Windows: calls into WinINet. Each handle of ours holds WinINet's, and a
// URL fetch also the connection it opened for it. A request's blocking calls are watched: the
// connection's set-up, the header block and the body each have a bound, and a watchdog closes
// the request's handle when one passes (which ends the call). A body handed to a sink is read
// piece by piece within those bounds and the body's own (internet_body.cpp).
// Winsock's header must come before <windows.h>, which the internet header brings.
#include <winsock2.h>

#include "platform/internet.h"

#include <wininet.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <initializer_list>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>

#include "platform/internet_answer.h"
#include "platform/internet_body.h"
#include "platform/win32/internet_watchdog.h"

namespace nsvc::platform {
namespace {

static_assert(inet::kOpenTypePreconfig == INTERNET_OPEN_TYPE_PRECONFIG);
static_assert(inet::kOpenTypeDirect == INTERNET_OPEN_TYPE_DIRECT);
static_assert(inet::kFlagReload == INTERNET_FLAG_RELOAD);
static_assert(inet::kFlagExistingConnect == INTERNET_FLAG_EXISTING_CONNECT);
static_assert(inet::kFlagNoCacheWrite == INTERNET_FLAG_NO_CACHE_WRITE);
static_assert(inet::kFlagDontCache == INTERNET_FLAG_DONT_CACHE);
static_assert(inet::kFlagNoAutoRedirect == INTERNET_FLAG_NO_AUTO_REDIRECT);
static_assert(inet::kOptionConnectTimeout == INTERNET_OPTION_CONNECT_TIMEOUT);
static_assert(inet::kOptionSendTimeout == INTERNET_OPTION_SEND_TIMEOUT);
static_assert(inet::kOptionReceiveTimeout == INTERNET_OPTION_RECEIVE_TIMEOUT);
static_assert(inet::kQueryStatusCode == HTTP_QUERY_STATUS_CODE);
static_assert(inet::kQueryRawHeadersCrlf == HTTP_QUERY_RAW_HEADERS_CRLF);
static_assert(inet::kQueryFlagNumber == HTTP_QUERY_FLAG_NUMBER);
static_assert(inet::kAddReqFlagAddIfNew == HTTP_ADDREQ_FLAG_ADD_IF_NEW);
static_assert(inet::kAddReqFlagAdd == HTTP_ADDREQ_FLAG_ADD);
static_assert(inet::kAddReqFlagReplace == HTTP_ADDREQ_FLAG_REPLACE);
static_assert(inet::kDefaultHttpPort == INTERNET_DEFAULT_HTTP_PORT);
static_assert(inet::kErrorTimeout == ERROR_INTERNET_TIMEOUT);
static_assert(inet::kErrorExtendedError == ERROR_INTERNET_EXTENDED_ERROR);
static_assert(inet::kErrorNameNotResolved == ERROR_INTERNET_NAME_NOT_RESOLVED);
static_assert(inet::kErrorCannotConnect == ERROR_INTERNET_CANNOT_CONNECT);
static_assert(inet::kErrorConnectionAborted == ERROR_INTERNET_CONNECTION_ABORTED);
static_assert(inet::kErrorConnectionReset == ERROR_INTERNET_CONNECTION_RESET);
static_assert(inet::kErrorHeaderNotFound == ERROR_HTTP_HEADER_NOT_FOUND);
static_assert(inet::kErrorHeaderAlreadyExists == ERROR_HTTP_HEADER_ALREADY_EXISTS);
static_assert(inet::kErrorInvalidServerResponse == ERROR_HTTP_INVALID_SERVER_RESPONSE);
static_assert(inet::kErrorRedirectFailed == ERROR_HTTP_REDIRECT_FAILED);
static_assert(inet::kErrorSecureChannel == ERROR_INTERNET_SECURITY_CHANNEL_ERROR);

// Some failures come out as the socket layer's numbers (Wine's WinINet does so for time-outs);
// callers see the internet layer's own number for them, as on every other target.
constexpr struct {
    DWORD socketError;
    DWORD internetError;
} kSocketErrors[] = {
    {WSAETIMEDOUT, ERROR_INTERNET_TIMEOUT},
    {WSAECONNREFUSED, ERROR_INTERNET_CANNOT_CONNECT},
    {WSAECONNABORTED, ERROR_INTERNET_CONNECTION_ABORTED},
    {WSAECONNRESET, ERROR_INTERNET_CONNECTION_RESET},
    {WSAEHOSTUNREACH, ERROR_INTERNET_CANNOT_CONNECT},
    {WSAENETUNREACH, ERROR_INTERNET_CANNOT_CONNECT},
};

} // namespace

/// What the status callback tells of a request's send: that WinINet reports its progress at
/// all, when the connection came up and how many answer bytes it has taken.
struct SendProgress {
    std::atomic<bool> reported{false};
    std::atomic<bool> connected{false};
    std::atomic<int64_t> connectedAtNs{0}; ///< steady clock
    std::atomic<uint64_t> received{0};
};

/// A session's WinINet handle. Shared with its transfers: set once one of their closes was left
/// to the closing thread, after which all of theirs go there, in order (a child's before its
/// parent's: a parent's close frees its children's handle numbers for reuse).
struct NetSession {
    HINTERNET handle = nullptr;
    std::shared_ptr<std::atomic<bool>> closeLater = std::make_shared<std::atomic<bool>>(false);
};

/// One request: its connection and request handles, its bounds and clock, its answer.
struct NetTransfer {
    NetTransfer(const NetBounds& b, std::shared_ptr<std::atomic<bool>> later)
        : bounds(b), clock(b, std::chrono::steady_clock::now(), false),
          closeLater(std::move(later)) {}
    HINTERNET handle = nullptr; ///< the request
    HINTERNET connection = nullptr;
    NetBounds bounds;
    TransferClock clock;
    // A request's watch: made at its first watched read.
    std::unique_ptr<Watchdog> watchdog;
    DWORD status = 0;
    std::string raw;        ///< the answer's raw header block
    int64_t announced = -1; ///< the body length the answer announced, -1 when it named none
    uint64_t bodyRead = 0;  ///< body bytes read so far
    bool bodyDone = false;  ///< the body was read to the end
    std::shared_ptr<std::atomic<bool>> closeLater;
};

namespace {

using Clock = std::chrono::steady_clock;
// How often the watch looks at the header block's progress while it is sent.
constexpr auto kProgressPoll = std::chrono::milliseconds(20);
// Body bytes WinINet may read together with the header block's end (one read of its buffer).
constexpr uint64_t kReadAhead = 8192;

// The request being sent on this thread: status callbacks of a blocking call come on it.
thread_local SendProgress* t_progress = nullptr;

void CALLBACK OnStatus(HINTERNET, DWORD_PTR, DWORD status, LPVOID info, DWORD length) {
    SendProgress* p = t_progress;
    if (p == nullptr) return;
    p->reported = true;
    if (status == INTERNET_STATUS_CONNECTED_TO_SERVER && !p->connected) {
        p->connectedAtNs =
            std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch())
                .count();
        p->connected = true;
    } else if (status == INTERNET_STATUS_RESPONSE_RECEIVED && info != nullptr &&
               length >= sizeof(DWORD)) {
        p->received += *static_cast<const DWORD*>(info);
    }
}

Watchdog& WatchOf(NetTransfer& o) {
    if (!o.watchdog) o.watchdog = std::make_unique<Watchdog>(o.handle, o.connection);
    return *o.watchdog;
}

// A bound passed and its handles were closed to end the call: the call fails with the bound's
// error, and the transfer's close has nothing left to close.
bool EndedByBound(NetTransfer& o, DWORD error) {
    o.handle = nullptr;
    o.connection = nullptr;
    return NetFail(error);
}

// The answer's raw header block, read into room for one byte more than the bound allows, so
// that a larger block is known to be one without being taken whole (the size WinINet tells
// beforehand is not always the size it gives). \returns false when it is larger or unreadable.
bool ReadHeaderBlock(HINTERNET request, uint64_t maxBytes, std::string& block) {
    DWORD need = 0;
    HttpQueryInfoA(request, HTTP_QUERY_RAW_HEADERS_CRLF, nullptr, &need, nullptr);
    if (need == 0) return false;
    uint64_t room = std::min<uint64_t>(need, maxBytes + 1) + 1;
    block.assign(static_cast<size_t>(room), '\0');
    DWORD size = static_cast<DWORD>(room);
    if (!HttpQueryInfoA(request, HTTP_QUERY_RAW_HEADERS_CRLF, block.data(), &size, nullptr))
        return false;
    block.resize(std::min<size_t>(size, block.size()));
    return true;
}

// An answer WinINet took for HTTP/0.9 (bytes without a status line, or none at all) is no
// answer, nor is a header block beyond the bound (CheckAnswerBlock). Notes the body length the
// answer announces, so that a body cut short is told from one that ended.
bool CheckAnswer(NetTransfer& o) {
    if (!ReadHeaderBlock(o.handle, o.bounds.maxHeaderBytes, o.raw) ||
        CheckAnswerBlock(o.raw, o.bounds.maxHeaderBytes) != 0) {
        SetLastError(ERROR_HTTP_INVALID_SERVER_RESPONSE);
        return false;
    }
    DWORD size = sizeof o.status;
    if (!HttpQueryInfoA(o.handle, HTTP_QUERY_STATUS_CODE | HTTP_QUERY_FLAG_NUMBER, &o.status, &size,
                        nullptr))
        return false;
    o.announced = AnnouncedBodyLength(o.raw);
    o.clock.HeadersDone(Clock::now());
    return true;
}

// The header block received so far while the send waits for its end, as WinINet tells it (0
// where it tells nothing before the block is whole). Its size as told may be up to twice the
// bytes (counted as wide characters), so the watch allows for that.
uint64_t HeaderBytesSoFar(HINTERNET request) {
    DWORD need = 0;
    if (HttpQueryInfoA(request, HTTP_QUERY_RAW_HEADERS_CRLF, nullptr, &need, nullptr)) return 0;
    return GetLastError() == ERROR_INSUFFICIENT_BUFFER ? need : 0;
}

// Runs \p work on a thread of its own that holds the library loaded until it ends: a thread left
// to finish inside WinINet (an abandoned send, a close that drains) must never return into a
// library the host has unloaded meanwhile. It leaves through FreeLibraryAndExitThread, so the
// last of the library's code it runs is before that call. \returns false when no thread could
// be started (\p work is then not run).
template <class Work>
bool RunPinned(Work work) {
    struct Start {
        HMODULE module;
        Work work;
    };
    HMODULE module = nullptr;
    if (!GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS,
                            reinterpret_cast<LPCSTR>(&OnStatus), &module))
        return false;
    auto* start = new Start{module, std::move(work)};
    auto entry = [](LPVOID p) -> DWORD {
        auto* s = static_cast<Start*>(p);
        HMODULE pinned = s->module;
        s->work();
        delete s; // everything of ours released before the library may go
        FreeLibraryAndExitThread(pinned, 0);
    };
    HANDLE thread = CreateThread(nullptr, 0, entry, start, 0, nullptr);
    if (thread == nullptr) {
        delete start;
        FreeLibrary(module);
        return false;
    }
    CloseHandle(thread);
    return true;
}

// The closing thread: some WinINets drain a body left unread at its close (Wine's reads an
// endless body for ever), so such closes are made here, one after another in the order given,
// and the caller never waits for them. One thread at most, which ends when nothing waits.
class Closer {
  public:
    static Closer& Get() {
        static Closer* closer = new Closer; // never destroyed: its thread may outlive exit's order
        return *closer;
    }
    /// Queues the close of \p first, then of \p second when set. \returns false when no thread
    /// could be started (nothing was queued; the caller closes them itself).
    bool Close(HINTERNET first, HINTERNET second) {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_waiting.push_back(first);
        if (second != nullptr) m_waiting.push_back(second);
        if (m_running) return true;
        m_running = RunPinned([this] { Drain(); });
        if (!m_running) m_waiting.resize(m_waiting.size() - (second != nullptr ? 2 : 1));
        return m_running;
    }

  private:
    void Drain() {
        std::unique_lock<std::mutex> lock(m_mutex);
        while (!m_waiting.empty()) {
            HINTERNET next = m_waiting.front();
            m_waiting.pop_front();
            lock.unlock();
            InternetCloseHandle(next);
            lock.lock();
        }
        m_running = false;
    }

    std::mutex m_mutex;
    std::deque<HINTERNET> m_waiting;
    bool m_running = false;
};

// One send, shared by the caller and the thread that makes it: a send that outlives its
// bounds is left to end on that thread (closing its handle ends it on Windows; Wine's WinINet
// goes on until the server lets go), and it must find all it writes still there.
struct SendCall {
    std::mutex mutex;
    std::condition_variable ended;
    bool done = false;
    BOOL sent = FALSE;
    DWORD error = 0;
    SendProgress progress;
};

// Waits for the send under its bounds: the deadlines, and the header block's size as far as
// WinINet reports the bytes it takes or the block it has so far. \returns 0 when it ended in
// time, else the bound's error.
DWORD AwaitSend(NetTransfer& o, SendCall& call) {
    const uint64_t cap = o.bounds.maxHeaderBytes;
    std::unique_lock<std::mutex> lock(call.mutex);
    while (!call.done) {
        if (call.progress.received > cap + kReadAhead) return ERROR_HTTP_INVALID_SERVER_RESPONSE;
        if (call.progress.connected) {
            lock.unlock(); // the send's end takes the lock: never wait on WinINet holding it
            uint64_t soFar = HeaderBytesSoFar(o.handle);
            lock.lock();
            if (soFar > 2 * cap + 2) return ERROR_HTTP_INVALID_SERVER_RESPONSE;
        }
        if (call.progress.connected && !o.clock.IsConnected())
            o.clock.Connected(
                Clock::time_point(std::chrono::nanoseconds(call.progress.connectedAtNs.load())));
        o.clock.ConnectUntold(!call.progress.reported);
        Clock::time_point now = Clock::now(), next = now + kProgressPoll;
        if (DWORD error = o.clock.Check(now, next); error != 0) return error;
        call.ended.wait_until(lock, next);
    }
    return 0;
}

// Sends the request under its bounds: the connect time-out, the header block's deadline and
// its size (as far as WinINet reports the bytes it takes). The send runs on a thread of its
// own, as a blocking send cannot be ended from outside under every WinINet.
bool WatchedSend(NetTransfer& o) {
    auto call = std::make_shared<SendCall>();
    HINTERNET request = o.handle;
    InternetSetStatusCallbackA(request, OnStatus);
    bool started = RunPinned([call, request] {
        t_progress = &call->progress;
        BOOL sent = HttpSendRequestA(request, nullptr, 0, nullptr, 0);
        DWORD error = GetLastError();
        t_progress = nullptr;
        std::lock_guard<std::mutex> lock(call->mutex);
        call->sent = sent;
        call->error = error;
        call->done = true;
        call->ended.notify_all();
    });
    if (!started) {
        InternetSetStatusCallbackA(request, nullptr);
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return false;
    }
    DWORD boundError = AwaitSend(o, *call);
    if (boundError != 0) {
        InternetCloseHandle(o.handle);
        if (o.connection != nullptr) InternetCloseHandle(o.connection);
        return EndedByBound(o, boundError);
    }
    InternetSetStatusCallbackA(request, nullptr);
    if (!call->sent) {
        SetLastError(call->error);
        return false;
    }
    return CheckAnswer(o);
}

// The end of the body as WinINet tells it: a body shorter than its announced length was cut
// off by the close (WinINet takes the close for the end).
bool BodyEnded(NetTransfer& o, DWORD read) {
    o.bodyDone = true;
    if (read > 0) return true; // the bytes first; a later read tells the failure
    if (o.announced < 0 || o.bodyRead >= static_cast<uint64_t>(o.announced)) return true;
    SetLastError(ERROR_INTERNET_CONNECTION_ABORTED);
    return false;
}

// Reads body bytes as they come, each wait for them watched by the transfer's clock (the
// body's lowest rate and the deadline).
bool WatchedRead(NetTransfer& o, char* buffer, DWORD size, DWORD& read) {
    auto decide = [&o](Clock::time_point now, Clock::time_point& next) {
        next = Clock::time_point::max();
        return o.clock.Check(now, next) != 0;
    };
    while (read < size) {
        DWORD available = 0;
        BOOL ok = FALSE;
        Clock::time_point first = Clock::time_point::max();
        // A bound that passes with the handles still open leaves them to the transfer's close
        // (on the closing thread, as any body left unread).
        if (o.clock.Check(Clock::now(), first) != 0) return NetFail(ERROR_INTERNET_TIMEOUT);
        Watchdog& watch = WatchOf(o);
        bool fired = watch.Run(first, decide, [&o, &ok, &available] {
            ok = InternetQueryDataAvailable(o.handle, &available, 0, 0);
        });
        if (fired)
            return watch.ClosedHandles() ? EndedByBound(o, ERROR_INTERNET_TIMEOUT)
                                         : NetFail(ERROR_INTERNET_TIMEOUT);
        if (!ok) return false;
        DWORD n = 0;
        if (available == 0) return BodyEnded(o, read);
        DWORD want = available < size - read ? available : size - read;
        if (!InternetReadFile(o.handle, buffer + read, want, &n)) return false;
        if (n == 0) return BodyEnded(o, read);
        read += n;
        o.bodyRead += n;
        Clock::time_point now = Clock::now(), next = Clock::time_point::max();
        o.clock.Progress(now, n);
        if (o.clock.Check(now, next) != 0) return NetFail(ERROR_INTERNET_TIMEOUT);
    }
    return true;
}

// Sets the time-outs that WinINet keeps itself on a handle: it does not reliably hand them down.
void SetTimeouts(HINTERNET handle, const NetBounds& b) {
    const std::pair<DWORD, DWORD> timeouts[] = {{INTERNET_OPTION_CONNECT_TIMEOUT, b.connectMs},
                                                {INTERNET_OPTION_SEND_TIMEOUT, b.sendMs},
                                                {INTERNET_OPTION_RECEIVE_TIMEOUT, b.receiveMs}};
    for (auto [option, value] : timeouts) InternetSetOptionA(handle, option, &value, sizeof value);
}

// Closes handles in the order given, keeping the thread's last error of the failure.
void CloseKeepingError(HINTERNET first, HINTERNET second = nullptr) {
    DWORD error = GetLastError();
    if (first != nullptr) InternetCloseHandle(first);
    if (second != nullptr) InternetCloseHandle(second);
    SetLastError(error);
}

// Opens the connection and the request of a transfer, its time-outs set on both before anything
// is sent, and adds its header lines (the session's User-Agent stays).
bool OpenRequest(NetSession& session, const NetRequest& r, NetTransfer& t) {
    const NetTarget& target = r.target;
    t.connection = InternetConnectA(session.handle, target.server.c_str(),
                                    static_cast<INTERNET_PORT>(target.port), nullptr, nullptr,
                                    INTERNET_SERVICE_HTTP, 0, 1);
    if (t.connection == nullptr) return false;
    SetTimeouts(t.connection, t.bounds);
    DWORD flags = r.flags | (target.secure ? INTERNET_FLAG_SECURE : 0);
    t.handle = HttpOpenRequestA(t.connection, r.verb.c_str(), target.object.c_str(), nullptr,
                                nullptr, nullptr, flags, 1);
    if (t.handle == nullptr) {
        CloseKeepingError(std::exchange(t.connection, nullptr));
        return false;
    }
    SetTimeouts(t.handle, t.bounds);
    for (const std::string& line : r.headers) {
        std::string crlf = line + "\r\n";
        HttpAddRequestHeadersA(t.handle, crlf.c_str(), static_cast<DWORD>(crlf.size()),
                               HTTP_ADDREQ_FLAG_ADD_IF_NEW);
    }
    return true;
}

} // namespace

NetSession* NetOpenSession(const char* agent, DWORD accessType, DWORD flags) {
    HINTERNET handle = InternetOpenA(agent, accessType, nullptr, nullptr, flags);
    if (handle == nullptr) return nullptr;
    NetSession* session = new NetSession;
    session->handle = handle;
    return session;
}

NetTransfer* NetSend(NetSession& session, const NetRequest& request, const NetBounds& bounds) {
    auto* transfer = new NetTransfer(bounds, session.closeLater);
    if (!OpenRequest(session, request, *transfer) || !WatchedSend(*transfer)) {
        DWORD error = GetLastError();
        NetClose(transfer);
        SetLastError(error);
        return nullptr;
    }
    return transfer;
}

DWORD NetStatus(const NetTransfer& transfer) {
    return transfer.status;
}

const std::string& NetRawHeaders(const NetTransfer& transfer) {
    return transfer.raw;
}

bool NetRead(NetTransfer& transfer, void* buffer, DWORD size, DWORD& read) {
    read = 0;
    if (transfer.handle == nullptr) {
        SetLastError(ERROR_INVALID_HANDLE);
        return false;
    }
    return WatchedRead(transfer, static_cast<char*>(buffer), size, read);
}

// Each piece is one watched read filled to its size; a shorter one is the body's end, told by
// the next read (its end, or a body cut short of its announced length).
NetReceived NetReceive(NetTransfer& transfer, const NetBodySink& sink, size_t pieceBytes) {
    BodyReceiver receiver(sink, pieceBytes, transfer.bounds.maxBodyBytes);
    if (!receiver.Begin(transfer.status, transfer.announced)) return receiver.Result();
    for (size_t want = receiver.Want(); want > 0; want = receiver.Want()) {
        DWORD read = 0;
        if (!NetRead(transfer, receiver.Room(), static_cast<DWORD>(want), read))
            return receiver.Fail(false);
        if (read == 0) return receiver.Finish();
        if (receiver.Filled(read) && read < want) receiver.Flush();
    }
    return receiver.Result();
}

void NetClose(NetTransfer* transfer) {
    if (transfer == nullptr) return;
    transfer->watchdog.reset(); // no close of its own may come after ours
    HINTERNET native = transfer->handle, connection = transfer->connection;
    bool leftBody = transfer->status != 0 && !transfer->bodyDone && native != nullptr;
    std::shared_ptr<std::atomic<bool>> closeLater = transfer->closeLater;
    delete transfer;
    if (native == nullptr && connection == nullptr) return; // closed by a bound already
    if (leftBody || *closeLater) {
        *closeLater = true;
        if (native == nullptr) native = std::exchange(connection, nullptr);
        if (Closer::Get().Close(native, connection)) return;
    }
    if (native != nullptr) InternetCloseHandle(native);
    if (connection != nullptr) InternetCloseHandle(connection);
}

void NetClose(NetSession* session) {
    if (session == nullptr) return;
    HINTERNET handle = session->handle;
    bool later = *session->closeLater;
    delete session;
    if (later && Closer::Get().Close(handle, nullptr)) return;
    InternetCloseHandle(handle);
}

bool NetFail(DWORD error) {
    SetLastError(error);
    return false;
}

DWORD NetLastError() {
    DWORD error = GetLastError();
    for (const auto& e : kSocketErrors)
        if (e.socketError == error) return e.internetError;
    return error;
}

namespace detail {

// The server's own words for an extended error; the module's message table for the others.
int SystemNetErrorMessage(DWORD error, char* out, int size) {
    if (error == ERROR_INTERNET_EXTENDED_ERROR) {
        DWORD code = 0, length = static_cast<DWORD>(size);
        if (InternetGetLastResponseInfoA(&code, out, &length) && length > 0) {
            int n = length < static_cast<DWORD>(size) ? static_cast<int>(length) : size - 1;
            out[n] = '\0';
            return n;
        }
    }
    HMODULE module = GetModuleHandleA("wininet.dll");
    DWORD n = FormatMessageA(
        FORMAT_MESSAGE_FROM_HMODULE | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        module, error, 0, out, static_cast<DWORD>(size), nullptr);
    return static_cast<int>(n);
}

} // namespace detail
} // namespace nsvc::platform
