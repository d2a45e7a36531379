// Internet services: HTTP sessions, connections and requests, URL fetches, options and error
// texts. Windows: WinINet; POSIX: libcurl, streaming, with WinINet's error numbers.
#pragma once
#include <cstdint>

#include "nsvc_api.h"
#include "platform/wintypes.h"

namespace nsvc::platform {

/// Flags, option numbers, query levels and error numbers of the internet layer. The values are
/// WinINet's; the names differ from its macros so that both can be seen in one file.
namespace inet {
// Access types of a session.
constexpr DWORD kOpenTypePreconfig = 0; ///< the system's own proxy settings
constexpr DWORD kOpenTypeDirect = 1;    ///< never through a proxy
// Session and request flags.
constexpr DWORD kFlagReload = 0x80000000;          ///< never answer from the cache
constexpr DWORD kFlagExistingConnect = 0x20000000; ///< reuse a connection when one is open
constexpr DWORD kFlagNoCacheWrite = 0x04000000;    ///< never store the answer in the cache
constexpr DWORD kFlagDontCache = 0x04000000;       ///< same bit, the session's name for it
constexpr DWORD kFlagNoAutoRedirect = 0x00200000;  ///< hand redirects to the caller
// Options of a handle (values in milliseconds).
constexpr DWORD kOptionConnectTimeout = 2;
constexpr DWORD kOptionSendTimeout = 5;
constexpr DWORD kOptionReceiveTimeout = 6;
// Query levels and modifiers.
constexpr DWORD kQueryStatusCode = 19;
constexpr DWORD kQueryRawHeadersCrlf = 22;
constexpr DWORD kQueryFlagNumber = 0x20000000;
constexpr DWORD kAddReqFlagAddIfNew = 0x10000000;
constexpr DWORD kAddReqFlagAdd = 0x20000000;
constexpr DWORD kAddReqFlagReplace = 0x80000000;
constexpr unsigned kDefaultHttpPort = 80;
// Error numbers.
constexpr DWORD kErrorOutOfHandles = 12001;
constexpr DWORD kErrorTimeout = 12002;
constexpr DWORD kErrorExtendedError = 12003;
constexpr DWORD kErrorInternalError = 12004;
constexpr DWORD kErrorInvalidUrl = 12005;
constexpr DWORD kErrorUnrecognizedScheme = 12006;
constexpr DWORD kErrorNameNotResolved = 12007;
constexpr DWORD kErrorInvalidOption = 12009;
constexpr DWORD kErrorOperationCancelled = 12017;
constexpr DWORD kErrorIncorrectHandleType = 12018;
constexpr DWORD kErrorIncorrectHandleState = 12019;
constexpr DWORD kErrorCannotConnect = 12029;
constexpr DWORD kErrorConnectionAborted = 12030;
constexpr DWORD kErrorConnectionReset = 12031;
constexpr DWORD kErrorHeaderNotFound = 12150;
constexpr DWORD kErrorHeaderAlreadyExists = 12155;
constexpr DWORD kErrorInvalidServerResponse = 12152;
constexpr DWORD kErrorRedirectFailed = 12156;
constexpr DWORD kErrorSecureChannel = 12157;
} // namespace inet

/// An open session, connection, request or URL fetch; null when an open failed.
typedef struct InternetObject* InternetHandle;

/// Opens a session. \returns the handle, or null (NetLastError tells why).
NSVC_API InternetHandle NetOpenSession(const char* agent, DWORD accessType, DWORD flags);
/// A connection to an HTTP server; nothing is sent until a request is. \returns it, or null.
NSVC_API InternetHandle NetConnect(InternetHandle session, const char* server, unsigned port,
                                   DWORD context);
/// A request for \p object (path and query) with \p verb and flags. \returns it, or null.
NSVC_API InternetHandle NetOpenRequest(InternetHandle connection, const char* verb,
                                       const char* object, DWORD flags, DWORD context);
/// Adds "Name: value\r\n" lines to a request not yet sent; \p length -1 means up to the
/// terminator. With kAddReqFlagAddIfNew a header already present is refused.
/// \returns false when any line was refused.
NSVC_API bool NetAddRequestHeaders(InternetHandle request, const char* headers, int length,
                                   DWORD modifiers);
/// Sends the request and waits for the answer's header block. \returns false on failure.
NSVC_API bool NetSendRequest(InternetHandle request);
/// Queries the answer: kQueryStatusCode | kQueryFlagNumber gives a DWORD, kQueryRawHeadersCrlf
/// the status line and every header line each ended by CR LF, terminated. \p size is the
/// buffer's size in bytes, set to the bytes stored (without terminator), or to the size needed
/// when the buffer is too small (false with ERROR_INSUFFICIENT_BUFFER).
NSVC_API bool NetQueryInfo(InternetHandle request, DWORD level, void* buffer, DWORD& size);
/// Reads body bytes as they arrive, filling \p buffer unless the body ends first.
/// \returns false on failure; \p read 0 with true means the end of the body.
NSVC_API bool NetRead(InternetHandle request, void* buffer, DWORD size, DWORD& read);
/// Opens and sends a GET for a whole URL on a session, following redirects unless
/// kFlagNoAutoRedirect is set. \returns the handle to read from, or null.
NSVC_API InternetHandle NetOpenUrl(InternetHandle session, const char* url, DWORD flags,
                                   DWORD context);
/// Sets a time-out option (milliseconds) on a handle; requests and fetches take it from their
/// connection or session when they are opened. \returns false for an unknown option.
NSVC_API bool NetSetOption(InternetHandle handle, DWORD option, DWORD value);
/// Closes a handle. Close requests before their connection, connections before their session.
NSVC_API bool NetClose(InternetHandle handle);
/// The error number of the calling thread's last failed internet call.
NSVC_API DWORD NetLastError();
/// The message text of an internet error number, without a line break at its end, cut to
/// \p size - 1 characters. \returns its length (a generic text for an unknown number).
NSVC_API int NetErrorMessage(DWORD error, char* out, int size);

} // namespace nsvc::platform

namespace nsvc::platform::detail {
/// The operating system's own text for an internet error number, if it has one: its length,
/// or 0 when it has none (the portable table is used then).
int SystemNetErrorMessage(DWORD error, char* out, int size);
} // namespace nsvc::platform::detail
