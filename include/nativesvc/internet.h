// The class library's internet classes over the platform's internet layer: a session, an HTTP
// connection, an HTTP request file, the internet exception, and the URL splitter AfxParseURL.
// Failures are thrown as CInternetException pointers; the catcher calls Delete().
#pragma once
#include <nativesvc/exception.h>
#include <nativesvc/object.h>
#include <nativesvc/api.h>
#include <nativesvc/inetdefs.h>
#include <nativesvc/wintypes.h>

class CTxt;
class CHttpConnection;
class CHttpFile;

/// Service types of AfxParseURL.
constexpr DWORD AFX_INET_SERVICE_FTP = 1;
constexpr DWORD AFX_INET_SERVICE_GOPHER = 2;
constexpr DWORD AFX_INET_SERVICE_HTTP = 3;
constexpr DWORD AFX_INET_SERVICE_UNK = 0x1000; ///< a scheme of none of the kinds below
constexpr DWORD AFX_INET_SERVICE_FILE = AFX_INET_SERVICE_UNK + 1;
constexpr DWORD AFX_INET_SERVICE_HTTPS = AFX_INET_SERVICE_UNK + 11;

/// Splits an absolute URL ("scheme://[user[:password]@]host[:port][/path][?query][#fragment]").
/// \p object receives the path and query ("/" when there is no path; the fragment is dropped),
/// \p port the given port or the scheme's own (80 for http, 443 for https, 21 for ftp).
/// Only "http://" (any letter case) gives AFX_INET_SERVICE_HTTP.
/// \returns false for text that is not such a URL: no "://", an empty host, a port that is not
/// 1 to 65535, or a control character or blank anywhere in it.
///
///     AfxParseURL("http://example.org:8080/a?b=1", type, server, object, port);
///     // type AFX_INET_SERVICE_HTTP, server "example.org", object "/a?b=1", port 8080
NSVC_API bool AfxParseURL(const char* url, DWORD& serviceType, CTxt& server, CTxt& object,
                          WORD& port);

/// A failure of the internet layer: its error number and the layer's message for it.
class NSVC_API CInternetException : public CException {
    DECLARE_DYNAMIC(CInternetException)
  public:
    explicit CInternetException(DWORD error, DWORD context = 0);
    ~CInternetException() override;

    /// The message text of m_dwError, cut to \p size - 1 characters. \returns true.
    bool GetErrorMessage(char* out, unsigned size, unsigned* helpContext = nullptr) const override;
    using CException::GetErrorMessage;

    DWORD m_dwError;   ///< the internet error number
    DWORD m_dwContext; ///< the context value of the handle that failed
};

/// Throws a new CInternetException for \p error, or for the thread's last internet error when
/// \p error is 0. Does not return.
[[noreturn]] NSVC_API void AfxThrowInternetException(DWORD context, DWORD error = 0);

/// An internet session: the root of connections and requests. Closed when destroyed.
class NSVC_API CInternetSession : public CObject {
    DECLARE_DYNAMIC(CInternetSession)
  public:
    /// Opens the session. Throws CInternetException* when it cannot be opened.
    CInternetSession(const char* agent = nullptr, DWORD context = 1,
                     DWORD accessType = nsvc::inet::kOpenTypePreconfig, DWORD flags = 0);
    ~CInternetSession() override;
    CInternetSession(const CInternetSession&) = delete;
    CInternetSession& operator=(const CInternetSession&) = delete;

    /// Closes the session's handle; later calls do nothing.
    virtual void Close();
    /// Progress notifications; none are enabled by this library, so the base does nothing.
    virtual void OnStatusCallback(DWORD context, DWORD status, void* info, DWORD infoLength);

    /// A connection to an HTTP server (port 0: the default), owned and deleted by the caller.
    /// Throws CInternetException* on failure.
    CHttpConnection* GetHttpConnection(const char* server, WORD port = 0,
                                       const char* user = nullptr, const char* password = nullptr);
    /// Sets an option (a time-out in milliseconds) on the session. \returns false on failure.
    bool SetOption(DWORD option, DWORD value);
    DWORD GetContext() const { return m_context; }
    nsvc::InternetHandle Handle() const { return m_handle; }

  private:
    nsvc::InternetHandle m_handle = nullptr;
    DWORD m_context;
};

/// A connection to one HTTP server. Closed when destroyed.
class NSVC_API CHttpConnection : public CObject {
    DECLARE_DYNAMIC(CHttpConnection)
  public:
    /// Throws CInternetException* when the connection cannot be made.
    CHttpConnection(CInternetSession& session, const char* server, WORD port, DWORD context);
    ~CHttpConnection() override;
    CHttpConnection(const CHttpConnection&) = delete;
    CHttpConnection& operator=(const CHttpConnection&) = delete;

    virtual void Close();
    /// A request for \p object, owned and deleted by the caller. Throws CInternetException*.
    CHttpFile* OpenRequest(const char* verb, const char* object, DWORD context = 1,
                           DWORD flags = nsvc::inet::kFlagExistingConnect);
    /// Sets an option (a time-out in milliseconds); requests opened later take it.
    bool SetOption(DWORD option, DWORD value);
    nsvc::InternetHandle Handle() const { return m_handle; }

  private:
    nsvc::InternetHandle m_handle = nullptr;
};

/// One HTTP request and its answer. Closed when destroyed.
class NSVC_API CHttpFile : public CObject {
    DECLARE_DYNAMIC(CHttpFile)
  public:
    CHttpFile(nsvc::InternetHandle request, DWORD context);
    ~CHttpFile() override;
    CHttpFile(const CHttpFile&) = delete;
    CHttpFile& operator=(const CHttpFile&) = delete;

    virtual void Close();
    /// Adds header lines (\p length -1: up to the terminator). \returns false when refused.
    bool AddRequestHeaders(const char* headers, DWORD modifiers, int length = -1);
    /// Sends the request and waits for the answer's headers. Throws CInternetException*.
    bool SendRequest();
    /// The answer's numeric status. Throws CInternetException* when there is none.
    bool QueryInfoStatusCode(DWORD& status);
    /// A text query of the answer (such as the raw header block). Throws CInternetException*.
    bool QueryInfo(DWORD level, CTxt& out);
    /// Reads up to \p size body bytes. \returns the bytes read, 0 at the end of the body.
    /// Throws CInternetException* on failure.
    unsigned Read(void* buffer, unsigned size);
    /// Sets an option (a time-out in milliseconds) on the request before it is sent.
    bool SetOption(DWORD option, DWORD value);
    nsvc::InternetHandle Handle() const { return m_handle; }

  private:
    nsvc::InternetHandle m_handle = nullptr;
    DWORD m_context;
};
