// The HTTP GET client: HttpGet fetches one plain http:// resource, follows at most one
// redirect, appends the body to the caller's text and reports failures by its result, marker
// lines ("*ERR:...") and log lines under the tag "HTTP".
#pragma once
#include <nativesvc/exception.h>
#include <nativesvc/internet.h>
#include <nativesvc/api.h>
#include <nativesvc/ctxt.h>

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

/// The redirect target in a raw header block: the text after the first "Location: " (exact
/// case, one blank) that begins a line, up to the end of that line, without the line break,
/// into \p location. \returns false, leaving \p location alone, when there is none.
NSVC_API bool FindRedirectLocation(const char* rawHeaders, CTxt& location);
