// The HTTP GET client: HttpGet fetches one plain http:// resource, follows at most one
// redirect, appends the body to the caller's text and reports failures by its result, marker
// lines ("*ERR:...") and log lines under the tag "HTTP".
#pragma once
#include <nativesvc/exception.h>
#include <nativesvc/internet.h>
#include <nativesvc/api.h>
#include <nativesvc/ctxt.h>

#include <cstdint>

/// The session of one HttpGet call, with the request flags and header block of its requests.
class NSVC_API CHttpGet : public CInternetSession {
  public:
    /// Opens the session with \p agent, context 1, \p accessType and the flag that keeps
    /// answers out of the cache. Throws CInternetException* when it cannot be opened.
    CHttpGet(const char* agent, DWORD accessType);
    ~CHttpGet() override;

    /// Flags of every request: reload, existing connection, no cache write, no redirects by
    /// the platform (0xA4200000).
    DWORD m_requestFlags;
    /// "Accept: text/*\r\nUser-Agent: HTTP_GET\r\n", added to every request.
    char m_headers[39];
};

/// The client's own failure: 1 the URL is not a plain http URL, 2 any other failure it
/// detects itself. Thrown by pointer inside HttpGet; the catcher calls Delete().
class NSVC_API CHttpGetException : public CException {
    DECLARE_DYNCREATE(CHttpGetException)
  public:
    explicit CHttpGetException(int code = 0);
    ~CHttpGetException() override;

    int m_errorCode;
};

/// Throws a new CHttpGetException with \p code. Does not return.
[[noreturn]] NSVC_API void ThrowHttpGetException(int code);

/// Fetches \p url (an absolute http:// URL with optional port, path and query) with a GET and
/// appends the body to \p text (a chunk holding a NUL byte is appended up to that byte).
/// The connect and receive time-outs come from the settings file (see the README).
/// \returns 0 body appended (also, with nothing appended, for a first answer 401);
/// -1 first answer 404 (text unchanged); -2 first answer 503 (text = its raw header block);
/// 1 not a plain http URL; 2 any other failure, the text then being unchanged or one marker
/// line: "*ERR:HTTPSTATUS:%ld\r\n" for a redirected request not answered 200,
/// "*ERR:%ld:%s\r\n" with the internet error number and message, or "*ERR:BODYSIZE:%lld\r\n"
/// for a body beyond the largest allowed ("MaxBodyBytes") or than the text can hold, never cut.
/// The whole call is bounded by "TransferTimeoutMs" as well.
/// Only a failure to open the session escapes, as a CInternetException*.
///
///     CTxt page;
///     if (HttpGet("http://127.0.0.1:8080/status", page) == 0) puts(page.Text());
NSVC_API int HttpGet(const char* url, CTxt& text);

/// Where HttpGetTo hands a body, and what HttpGet shows each piece of a body to when asked.
class NSVC_API CHttpBodySink {
  public:
    virtual ~CHttpBodySink();
    /// Once, before the first piece: the first answer's status and the body's announced length
    /// (Content-Length; -1 when the answer names none). \returns false to stop the transfer.
    virtual bool Begin(DWORD status, int64_t length) = 0;
    /// Each piece of the body in order, every byte as it came (NULs too), at most 20000 bytes.
    /// \returns false to stop the transfer.
    virtual bool Piece(const char* data, unsigned size) = 0;
};

/// HttpGet's result of a transfer that a CHttpBodySink stopped.
constexpr int kHttpGetStopped = 3;

/// HttpGet, with the same results and text, and \p status the first answer's HTTP status (0
/// when none arrived), so that a 500 with its page is told from a 200. When \p watcher is set,
/// each piece of the body is shown to it as it arrives, before it is appended (Begin as for
/// HttpGetTo; it is not called for a 503, whose header block is no body); its false stops the
/// transfer with kHttpGetStopped, the text then holding the pieces appended so far.
/// Only a failure to open the session escapes, as a CInternetException*.
NSVC_API int HttpGet(const char* url, CTxt& text, DWORD& status, CHttpBodySink* watcher = nullptr);

/// Fetches \p url as HttpGet does (the same redirect, bounds, results and log lines) and hands
/// the body to \p sink unchanged, NULs and all, in pieces as they arrive, never holding it whole.
/// Begin comes before any piece when the call goes on to deliver: with the body's announced
/// length (a length beyond "MaxBodyBytes" is refused before Begin), or, for a first answer 503
/// (result -2), with the length of its raw header block, which is then handed over as the
/// pieces. \p status receives the first answer's status (0 when none arrived).
/// \returns HttpGet's results (2 also when pieces were already handed over: the body was cut
/// off, passed MaxBodyBytes or the deadline; no marker line, the reason is logged), or
/// kHttpGetStopped when the sink stopped the transfer. Only a failure to open the session
/// escapes, as a CInternetException*.
///
///     struct Count : CHttpBodySink {
///         uint64_t bytes = 0;
///         bool Begin(DWORD, int64_t) override { return true; }
///         bool Piece(const char*, unsigned n) override { bytes += n; return true; }
///     } count;
///     DWORD status = 0;
///     int result = HttpGetTo("http://127.0.0.1:8080/file.bin", count, status);
NSVC_API int HttpGetTo(const char* url, CHttpBodySink& sink, DWORD& status);

/// The redirect target in a raw header block: the text after the first "Location: " (exact
/// case, one blank) that begins a line, up to the end of that line, without the line break,
/// into \p location. \returns false, leaving \p location alone, when there is none.
NSVC_API bool FindRedirectLocation(const char* rawHeaders, CTxt& location);
