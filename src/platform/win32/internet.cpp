// Internet services on Windows: thin calls into WinINet. Handles are WinINet's own handles.
#include "platform/internet.h"

#include <wininet.h>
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

HINTERNET Native(InternetHandle handle) {
    return reinterpret_cast<HINTERNET>(handle);
}
InternetHandle Ours(HINTERNET handle) {
    return reinterpret_cast<InternetHandle>(handle);
}

} // namespace

InternetHandle NetOpenSession(const char* agent, DWORD accessType, DWORD flags) {
    return Ours(InternetOpenA(agent, accessType, nullptr, nullptr, flags));
}

InternetHandle NetConnect(InternetHandle session, const char* server, unsigned port,
                          DWORD context) {
    return Ours(InternetConnectA(Native(session), server, static_cast<INTERNET_PORT>(port), nullptr,
                                 nullptr, INTERNET_SERVICE_HTTP, 0, context));
}

InternetHandle NetOpenRequest(InternetHandle connection, const char* verb, const char* object,
                              DWORD flags, DWORD context) {
    return Ours(HttpOpenRequestA(Native(connection), verb, object, nullptr, nullptr, nullptr, flags,
                                 context));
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

InternetHandle NetOpenUrl(InternetHandle session, const char* url, DWORD flags, DWORD context) {
    return Ours(InternetOpenUrlA(Native(session), url, nullptr, 0, flags, context));
}

bool NetSetOption(InternetHandle handle, DWORD option, DWORD value) {
    return InternetSetOptionA(Native(handle), option, &value, sizeof value) != FALSE;
}

bool NetClose(InternetHandle handle) {
    return InternetCloseHandle(Native(handle)) != FALSE;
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
