// Internet services: HTTP sessions, connections and requests, URL fetches, options and error
// texts. Windows: WinINet; POSIX: libcurl, streaming, with WinINet's error numbers.
#pragma once
#include <chrono>
#include <cstdint>

#include <nativesvc/api.h>
#include <nativesvc/inetdefs.h>
#include <nativesvc/wintypes.h>

namespace nsvc::platform {

/// The internet layer's numbers and handle type are public (the class library's internet
/// classes take them); the platform layer knows them by these names too.
namespace inet = nsvc::inet;
using nsvc::InternetHandle;
using nsvc::InternetObject;

/// The bounds of a transfer beyond WinINet's time-outs, set with NetSetOption as those are and
/// handed down from a session or connection to what is opened on it. The numbers are ours
/// ("NS" and a count), far from any WinINet option.
constexpr DWORD kOptionMaxHeaderBytes = 0x4E530001; ///< largest header block of an answer
constexpr DWORD kOptionHeaderTimeout = 0x4E530002;  ///< ms from connected to the header block's end
constexpr DWORD kOptionMinBodyRate = 0x4E530003;    ///< lowest body rate, bytes a second
constexpr DWORD kOptionBodyRateWindow = 0x4E530004; ///< ms over which that rate is measured
/// ms from the send to the body's end: the whole transfer's deadline, time-outs or not
constexpr DWORD kOptionTransferTimeout = 0x4E530005;

/// The values of those options; a value of 0 is taken as 1.
struct TransferBounds {
    DWORD maxHeaderBytes = 64 * 1024;
    DWORD headerMs = 30000;
    DWORD minBodyRate = 500;
    DWORD bodyRateWindowMs = 10000;
    DWORD transferMs = 300000;
    /// Takes \p value when \p option is one of the five. \returns false for any other option.
    bool Set(DWORD option, DWORD value);
};

/// The body's lowest rate: each window of bodyRateWindowMs, counted while a read waits for the
/// network, must bring at least minBodyRate bytes a second; a window that brings fewer ends
/// the transfer. A body that ends ends the measuring.
class BodyRateMeter {
  public:
    using Clock = std::chrono::steady_clock;
    /// Starts the first window at \p now (bytes added before count into it).
    void Start(const TransferBounds& bounds, Clock::time_point now);
    void Add(uint64_t bytes) { m_bytes += bytes; }
    /// false when a window ended by \p now with too few bytes; otherwise a window that has
    /// ended is followed by a new one from \p now.
    bool Check(Clock::time_point now);
    bool Started() const { return m_started; }
    Clock::time_point WindowEnd() const { return m_end; }

  private:
    bool m_started = false;
    uint64_t m_need = 1;
    uint64_t m_bytes = 0;
    Clock::duration m_window{};
    Clock::time_point m_end{};
};

/// Opens a session. \returns the handle, or null (NetLastError tells why).
InternetHandle NetOpenSession(const char* agent, DWORD accessType, DWORD flags);
/// A connection to an HTTP server; nothing is sent until a request is. \returns it, or null.
InternetHandle NetConnect(InternetHandle session, const char* server, unsigned port, DWORD context);
/// A request for \p object (path and query) with \p verb and flags. \returns it, or null.
InternetHandle NetOpenRequest(InternetHandle connection, const char* verb, const char* object,
                              DWORD flags, DWORD context);
/// Adds "Name: value\r\n" lines to a request not yet sent; \p length -1 means up to the
/// terminator. With kAddReqFlagAddIfNew a header already present is refused.
/// \returns false when any line was refused.
bool NetAddRequestHeaders(InternetHandle request, const char* headers, int length, DWORD modifiers);
/// Sends the request and waits for the answer's header block. \returns false on failure.
bool NetSendRequest(InternetHandle request);
/// Queries the answer: kQueryStatusCode | kQueryFlagNumber gives a DWORD, kQueryRawHeadersCrlf
/// the status line and every header line each ended by CR LF, terminated. \p size is the
/// buffer's size in bytes, set to the bytes stored (without terminator), or to the size needed
/// when the buffer is too small (false with ERROR_INSUFFICIENT_BUFFER).
bool NetQueryInfo(InternetHandle request, DWORD level, void* buffer, DWORD& size);
/// Reads body bytes as they arrive, filling \p buffer unless the body ends first.
/// \returns false on failure; \p read 0 with true means the end of the body.
bool NetRead(InternetHandle request, void* buffer, DWORD size, DWORD& read);
/// Opens and sends a GET for a whole URL on a session, following redirects unless
/// kFlagNoAutoRedirect is set. \returns the handle to read from, or null.
InternetHandle NetOpenUrl(InternetHandle session, const char* url, DWORD flags, DWORD context);
/// Sets a time-out option (milliseconds) on a handle; requests and fetches take it from their
/// connection or session when they are opened. \returns false for an unknown option.
bool NetSetOption(InternetHandle handle, DWORD option, DWORD value);
/// Closes a handle. Close requests before their connection, connections before their session.
bool NetClose(InternetHandle handle);
/// The error number of the calling thread's last failed internet call.
DWORD NetLastError();
/// The message text of an internet error number, without a line break at its end, cut to
/// \p size - 1 characters. \returns its length (a generic text for an unknown number).
int NetErrorMessage(DWORD error, char* out, int size);

} // namespace nsvc::platform

namespace nsvc::platform::detail {
/// The operating system's own text for an internet error number, if it has one: its length,
/// or 0 when it has none (the portable table is used then).
int SystemNetErrorMessage(DWORD error, char* out, int size);
} // namespace nsvc::platform::detail
