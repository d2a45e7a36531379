// Internet services: a session, and one transfer on it (a request sent to a target the parser
// cut once, within every bound of one place, its answer's status and header block, its body read
// as it arrives or handed to a sink within the body's bound), and the error texts. Windows:
// WinINet; POSIX: libcurl, with WinINet's numbers.
#pragma once
#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include <nativesvc/api.h>
#include <nativesvc/inetdefs.h>
#include <nativesvc/wintypes.h>

namespace nsvc::platform {

/// The internet layer's numbers are public (the class library's internet classes take them);
/// the platform layer knows them by these names too.
namespace inet = nsvc::inet;

/// An open session (per OS): the agent, the access type and what the OS keeps for it.
struct NetSession;
/// One transfer (per OS): a request sent, its answer, its body as it is read.
struct NetTransfer;

/// The bounds beyond WinINet's time-outs, as the class library's SetOption takes them. The
/// numbers are ours ("NS" and a count), far from any WinINet option.
constexpr DWORD kOptionMaxHeaderBytes = 0x4E530001; ///< largest header block of an answer
constexpr DWORD kOptionHeaderTimeout = 0x4E530002;  ///< ms from connected to the header block's end
constexpr DWORD kOptionMinBodyRate = 0x4E530003;    ///< lowest body rate, bytes a second
constexpr DWORD kOptionBodyRateWindow = 0x4E530004; ///< ms over which that rate is measured
/// ms from the send to the body's end: the whole transfer's bound, time-outs or not
constexpr DWORD kOptionTransferTimeout = 0x4E530005;
constexpr DWORD kOptionMaxBodyBytes = 0x4E530006; ///< the largest body NetReceive takes

/// Every bound of one transfer. The time-outs are in milliseconds (0 counts as 1). A transfer
/// ends at the earlier of transferMs after its send and \p deadline, a moment that whoever owns
/// a longer whole (a call with a redirect, the clock's time limit) fixes once for all its
/// transfers.
struct NetBounds {
    using Clock = std::chrono::steady_clock;
    DWORD connectMs = 60000; ///< WinINet's defaults, so that no call waits without limit
    DWORD sendMs = 30000;
    DWORD receiveMs = 30000; ///< the longest silence once connected
    DWORD maxHeaderBytes = 64 * 1024;
    DWORD headerMs = 30000;
    DWORD minBodyRate = 500;
    DWORD bodyRateWindowMs = 10000;
    DWORD transferMs = 300000;
    DWORD maxBodyBytes = 256u << 20; ///< the largest body NetReceive hands over
    Clock::time_point deadline = Clock::time_point::max();
    /// Takes an option of the class library's SetOption (a WinINet time-out or one of ours).
    /// \returns false for any other option.
    bool Set(DWORD option, DWORD value);
};

/// Where a request goes, as the URL parser cut it: no URL text is glued together again.
struct NetTarget {
    std::string server; ///< a host name or address (an IPv6 address without its brackets)
    unsigned port = inet::kDefaultHttpPort;
    std::string object = "/"; ///< path and query
    bool secure = false;      ///< https
};

/// One request (a GET unless told): its target, its flags (kFlagNoAutoRedirect: the answer to
/// a redirect is the caller's) and the header lines it sends besides the session's User-Agent.
struct NetRequest {
    NetTarget target;
    std::string verb = "GET";
    DWORD flags = 0;
    std::vector<std::string> headers; ///< "Name: value", without line ends
};

/// The one place where a transfer's moments are worked out from its bounds: the deadline, the
/// connection's set-up (connectMs from the send), the header block (headerMs from connected),
/// the body's lowest rate (each bodyRateWindowMs must bring minBodyRate bytes a second, counted
/// while the body is waited for) and, where the OS keeps no receive time-out, the longest silence.
class TransferClock {
  public:
    using Clock = std::chrono::steady_clock;
    /// \p watchSilence: receiveMs of silence once connected ends the transfer (libcurl keeps
    /// no such time-out; WinINet does).
    TransferClock(const NetBounds& bounds, Clock::time_point sent, bool watchSilence);
    /// The connection (of the latest hop) is up at \p at: the header block's deadline counts
    /// from now.
    void Connected(Clock::time_point at);
    /// Whether the OS tells nothing of its connection's set-up: then connecting and the header
    /// block share one wait (connectMs + headerMs from the send).
    void ConnectUntold(bool untold) { m_untold = untold; }
    /// The header block is whole at \p at: the body's rate is measured from now.
    void HeadersDone(Clock::time_point at);
    /// Bytes (of the body, once the header block is done) came at \p at.
    void Progress(Clock::time_point at, uint64_t bodyBytes);
    bool IsConnected() const { return m_connected; }
    bool AreHeadersDone() const { return m_headersDone; }
    /// 0 while every bound holds at \p now; otherwise ERROR_INTERNET_TIMEOUT. \p next is
    /// narrowed to the next moment a bound must be looked at.
    DWORD Check(Clock::time_point now, Clock::time_point& next);

  private:
    NetBounds m_bounds;
    Clock::time_point m_sent;
    Clock::time_point m_end; ///< the transfer's own end: transferMs from the send, or the deadline
    Clock::time_point m_connectedAt{};
    Clock::time_point m_lastProgress;
    Clock::time_point m_windowEnd{};
    uint64_t m_windowBytes = 0;
    uint64_t m_windowNeed = 1;
    bool m_watchSilence;
    bool m_untold = false;
    bool m_connected = false;
    bool m_headersDone = false;
};

/// Opens a session. \returns it, or null (NetLastError tells why).
NetSession* NetOpenSession(const char* agent, DWORD accessType, DWORD flags);
/// Sends \p request on \p session and waits for the final answer's header block, within every
/// bound of \p bounds. \returns the transfer, or null (NetLastError tells why).
NetTransfer* NetSend(NetSession& session, const NetRequest& request, const NetBounds& bounds);
/// The status of the transfer's answer (0 when its status line had none).
DWORD NetStatus(const NetTransfer& transfer);
/// The answer's raw header block: the status line and every header line, CR LF each, and the
/// empty line's CR LF.
const std::string& NetRawHeaders(const NetTransfer& transfer);
/// Reads body bytes as they arrive, filling \p buffer unless the body ends first, within the
/// transfer's bounds. \returns false on failure; \p read 0 with true means the end of the body.
bool NetRead(NetTransfer& transfer, void* buffer, DWORD size, DWORD& read);
/// Where NetReceive hands a body: three calls on the caller's \p context, none of which may
/// throw (a piece may be handed over from inside the OS's transfer). Plain pointers, no virtual
/// class: a class's type record made in a file that also defines an exported class would be
/// exported from the DLL with it.
struct NetBodySink {
    void* context = nullptr;
    /// Once, before the first piece: the answer's status and the body length it announced (-1
    /// when it named none or is chunked). \returns false to stop the transfer.
    bool (*begin)(void* context, DWORD status, int64_t announced) = nullptr;
    /// Where the next piece (up to \p size bytes) is to be put, or null for the transfer's own
    /// buffer; called before each piece is filled. May itself be null.
    char* (*room)(void* context, size_t size) = nullptr;
    /// The next piece of the body, every byte as it came, at most the piece size given to
    /// NetReceive. \returns false to stop the transfer.
    bool (*piece)(void* context, const char* data, size_t size) = nullptr;
};

/// A sink over \p target, an object with `bool Begin(DWORD, int64_t)`, `char* Room(size_t)` and
/// `bool Piece(const char*, size_t)` that outlives the receive.
template <class T>
NetBodySink SinkOf(T& target) {
    NetBodySink sink;
    sink.context = &target;
    sink.begin = [](void* c, DWORD status, int64_t announced) {
        return static_cast<T*>(c)->Begin(status, announced);
    };
    sink.room = [](void* c, size_t size) { return static_cast<T*>(c)->Room(size); };
    sink.piece = [](void* c, const char* data, size_t size) {
        return static_cast<T*>(c)->Piece(data, size);
    };
    return sink;
}

/// How NetReceive ended.
enum class NetReceiveEnd {
    Done,     ///< the body ended, or reached its announced length
    Stopped,  ///< the sink returned false
    TooLarge, ///< the body is beyond NetBounds::maxBodyBytes: never handed over past it
    Failed,   ///< the transfer failed (NetLastError tells why)
};

/// What NetReceive did: how it ended and the body's size, as far as it is known: the bytes
/// handed over, or for TooLarge the announced length or the count at which it passed the bound.
struct NetReceived {
    NetReceiveEnd end = NetReceiveEnd::Done;
    int64_t size = 0;
    DWORD error = 0; ///< Failed: the internet error (kept past whatever the sink did)
};

/// Reads the transfer's body and hands it to \p sink: Begin, then pieces of \p pieceBytes
/// (the last one shorter), each filled before it is handed over. The bounds are applied here
/// and only here: an announced length beyond maxBodyBytes is refused before Begin, and an
/// unannounced body at its first byte beyond (the piece holding it is not handed over); no
/// byte past an announced length is asked for; the transfer's clock bounds every wait. A body
/// cut short of its announced length fails after the bytes that came.
NetReceived NetReceive(NetTransfer& transfer, const NetBodySink& sink, size_t pieceBytes);
/// Ends a transfer (a body left unread is dropped) or a session (after its transfers).
void NetClose(NetTransfer* transfer);
void NetClose(NetSession* session);
/// The error number of the calling thread's last failed internet call.
DWORD NetLastError();
/// Sets the calling thread's last internet error. \returns false, for `return NetFail(...)`.
bool NetFail(DWORD error);
/// The message text of an internet error number, without a line break at its end, cut to
/// \p size - 1 characters. \returns its length (a generic text for an unknown number).
int NetErrorMessage(DWORD error, char* out, int size);

} // namespace nsvc::platform

namespace nsvc::platform::detail {
/// The operating system's own text for an internet error number, if it has one: its length,
/// or 0 when it has none (the portable table is used then).
int SystemNetErrorMessage(DWORD error, char* out, int size);
} // namespace nsvc::platform::detail
