// Internet services on Windows: thin calls into WinINet. Each handle of ours holds WinINet's,
// and a URL fetch also the connection it opened for it.
#include "platform/internet.h"

#include <wininet.h>

#include <cstring>
#include <initializer_list>
#include <string>
#include <winsock2.h>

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

/// A WinINet handle, for a URL fetch also the connection it opened for itself, and the
/// time-outs set on it, which its children are given when they are opened.
struct InternetObject {
    HINTERNET handle = nullptr;
    HINTERNET connection = nullptr;
    DWORD timeouts[3] = {0, 0, 0}; ///< connect, send, receive; 0 while not set
};

namespace {

HINTERNET Native(InternetHandle handle) {
    return handle != nullptr ? handle->handle : nullptr;
}

constexpr DWORD kTimeoutOptions[3] = {INTERNET_OPTION_CONNECT_TIMEOUT, INTERNET_OPTION_SEND_TIMEOUT,
                                      INTERNET_OPTION_RECEIVE_TIMEOUT};

// Sets the parent's time-outs on a child handle: WinINet does not reliably hand them down.
void HandDown(const InternetObject* parent, HINTERNET child, InternetObject* record = nullptr) {
    if (parent == nullptr) return;
    for (int i = 0; i < 3; ++i) {
        DWORD value = parent->timeouts[i];
        if (value == 0) continue;
        InternetSetOptionA(child, kTimeoutOptions[i], &value, sizeof value);
        if (record != nullptr) record->timeouts[i] = value;
    }
}

InternetHandle Wrap(HINTERNET handle, const InternetObject* parent = nullptr,
                    HINTERNET connection = nullptr) {
    if (handle == nullptr) return nullptr;
    InternetObject* object = new InternetObject;
    object->handle = handle;
    object->connection = connection;
    HandDown(parent, handle, object);
    return object;
}

// Closes handles in the order given, keeping the thread's last error of the failure.
void CloseKeepingError(HINTERNET first, HINTERNET second = nullptr) {
    DWORD error = GetLastError();
    if (first != nullptr) InternetCloseHandle(first);
    if (second != nullptr) InternetCloseHandle(second);
    SetLastError(error);
}

struct UrlParts {
    char host[INTERNET_MAX_HOST_NAME_LENGTH + 1];
    char path[INTERNET_MAX_URL_LENGTH + 1];
    char extra[INTERNET_MAX_URL_LENGTH + 1];
    URL_COMPONENTSA c{};
};

bool CrackUrl(const char* url, UrlParts& p) {
    p.c.dwStructSize = sizeof p.c;
    p.c.lpszHostName = p.host;
    p.c.dwHostNameLength = sizeof p.host;
    p.c.lpszUrlPath = p.path;
    p.c.dwUrlPathLength = sizeof p.path;
    p.c.lpszExtraInfo = p.extra;
    p.c.dwExtraInfoLength = sizeof p.extra;
    if (!InternetCrackUrlA(url, 0, 0, &p.c)) return false;
    if (p.c.nScheme == INTERNET_SCHEME_HTTP || p.c.nScheme == INTERNET_SCHEME_HTTPS) return true;
    SetLastError(ERROR_INTERNET_UNRECOGNIZED_SCHEME);
    return false;
}

} // namespace

InternetHandle NetOpenSession(const char* agent, DWORD accessType, DWORD flags) {
    return Wrap(InternetOpenA(agent, accessType, nullptr, nullptr, flags));
}

InternetHandle NetConnect(InternetHandle session, const char* server, unsigned port,
                          DWORD context) {
    return Wrap(InternetConnectA(Native(session), server, static_cast<INTERNET_PORT>(port), nullptr,
                                 nullptr, INTERNET_SERVICE_HTTP, 0, context),
                session);
}

InternetHandle NetOpenRequest(InternetHandle connection, const char* verb, const char* object,
                              DWORD flags, DWORD context) {
    return Wrap(HttpOpenRequestA(Native(connection), verb, object, nullptr, nullptr, nullptr, flags,
                                 context),
                connection);
}

bool NetAddRequestHeaders(InternetHandle request, const char* headers, int length,
                          DWORD modifiers) {
    return HttpAddRequestHeadersA(Native(request), headers, static_cast<DWORD>(length),
                                  modifiers) != FALSE;
}

bool NetSendRequest(InternetHandle request) {
    return HttpSendRequestA(Native(request), nullptr, 0, nullptr, 0) != FALSE;
}

bool NetQueryInfo(InternetHandle request, DWORD level, void* buffer, DWORD& size) {
    return HttpQueryInfoA(Native(request), level, buffer, &size, nullptr) != FALSE;
}

bool NetRead(InternetHandle request, void* buffer, DWORD size, DWORD& read) {
    read = 0;
    return InternetReadFile(Native(request), buffer, size, &read) != FALSE;
}

// A connection and a GET request of its own, sent at once, with the session's time-outs set on
// both before anything is sent (a URL opened in one call would not take them).
InternetHandle NetOpenUrl(InternetHandle session, const char* url, DWORD flags, DWORD context) {
    UrlParts parts;
    if (!CrackUrl(url, parts)) return nullptr;
    HINTERNET connection = InternetConnectA(Native(session), parts.host, parts.c.nPort, nullptr,
                                            nullptr, INTERNET_SERVICE_HTTP, 0, context);
    if (connection == nullptr) return nullptr;
    HandDown(session, connection);
    char* fragment = std::strchr(parts.extra, '#');
    if (fragment != nullptr) *fragment = '\0';
    std::string object = std::string(parts.path) + parts.extra;
    if (parts.c.nScheme == INTERNET_SCHEME_HTTPS) flags |= INTERNET_FLAG_SECURE;
    HINTERNET request = HttpOpenRequestA(connection, "GET", object.c_str(), nullptr, nullptr,
                                         nullptr, flags, context);
    if (request == nullptr) {
        CloseKeepingError(connection);
        return nullptr;
    }
    HandDown(session, request);
    if (!HttpSendRequestA(request, nullptr, 0, nullptr, 0)) {
        CloseKeepingError(request, connection);
        return nullptr;
    }
    return Wrap(request, session, connection);
}

bool NetSetOption(InternetHandle handle, DWORD option, DWORD value) {
    if (!InternetSetOptionA(Native(handle), option, &value, sizeof value)) return false;
    for (int i = 0; i < 3; ++i)
        if (kTimeoutOptions[i] == option) handle->timeouts[i] = value;
    return true;
}

bool NetClose(InternetHandle handle) {
    if (handle == nullptr) {
        SetLastError(ERROR_INVALID_HANDLE);
        return false;
    }
    bool ok = InternetCloseHandle(handle->handle) != FALSE;
    if (handle->connection != nullptr) InternetCloseHandle(handle->connection);
    delete handle;
    return ok;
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
    DWORD n = FormatMessageA(FORMAT_MESSAGE_FROM_HMODULE | FORMAT_MESSAGE_FROM_SYSTEM |
                                 FORMAT_MESSAGE_IGNORE_INSERTS,
                             module, error, 0, out, static_cast<DWORD>(size), nullptr);
    return static_cast<int>(n);
}

} // namespace detail
} // namespace nsvc::platform
