// Internet services on POSIX: the handle calls (sessions, connections, requests, headers,
// queries, options). The transfer itself is in internet_transfer.cpp.
#include <cstring>
#include <mutex>
#include <string_view>

#include "platform/posix/internet_objects.h"
#include "platform/internet.h"
#include "platform/internet_answer.h"

namespace nsvc::platform {
namespace {

thread_local DWORD t_lastError = 0;

template <class T>
T* As(InternetHandle handle, NetKind kind) {
    if (handle == nullptr) {
        NetFail(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    if (handle->kind != kind) {
        NetFail(inet::kErrorIncorrectHandleType);
        return nullptr;
    }
    return static_cast<T*>(handle);
}

std::string_view HeaderName(std::string_view line) {
    size_t colon = line.find(':');
    return colon == std::string_view::npos ? line : line.substr(0, colon);
}

// Adds, replaces or refuses one header line by the modifiers. \returns false when refused.
bool AddHeaderLine(NetRequest& r, std::string_view line, DWORD modifiers) {
    std::string_view name = HeaderName(line);
    if (name.empty() || name.size() == line.size()) return NetFail(ERROR_INVALID_PARAMETER);
    for (std::string& existing : r.headers) {
        if (!SameLetters(HeaderName(existing), name)) continue;
        if (modifiers & inet::kAddReqFlagAddIfNew) return NetFail(inet::kErrorHeaderAlreadyExists);
        if (modifiers & inet::kAddReqFlagAdd) break;
        existing.assign(line);
        return true;
    }
    r.headers.emplace_back(line);
    return true;
}

// The host part of a URL: IPv6 addresses go between brackets.
std::string HostPart(const std::string& server) {
    return server.find(':') != std::string::npos ? "[" + server + "]" : server;
}

NetRequest* NewRequest(const InternetObject& parent) {
    NetRequest* r = new NetRequest;
    r->timeouts = parent.timeouts;
    r->agent = parent.agent;
    r->accessType = parent.accessType;
    if (!r->agent.empty()) r->headers.push_back("User-Agent: " + r->agent);
    return r;
}

} // namespace

bool NetFail(DWORD error) {
    t_lastError = error;
    return false;
}

DWORD NetLastError() {
    return t_lastError;
}

InternetHandle NetOpenSession(const char* agent, DWORD accessType, DWORD flags) {
    static std::once_flag once;
    static CURLcode init = CURLE_OK;
    std::call_once(once, [] { init = curl_global_init(CURL_GLOBAL_DEFAULT); });
    (void)flags; // nothing is cached here, so the cache flags need no work
    if (init != CURLE_OK) {
        NetFail(inet::kErrorInternalError);
        return nullptr;
    }
    if (accessType != inet::kOpenTypePreconfig && accessType != inet::kOpenTypeDirect) {
        NetFail(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    InternetObject* session = new InternetObject(NetKind::Session);
    session->agent = agent != nullptr ? agent : "";
    session->accessType = accessType;
    return session;
}

InternetHandle NetConnect(InternetHandle session, const char* server, unsigned port, DWORD) {
    InternetObject* s = As<InternetObject>(session, NetKind::Session);
    if (s == nullptr) return nullptr;
    if (server == nullptr || *server == '\0' || port > 65535) {
        NetFail(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    NetConnection* c = new NetConnection;
    c->timeouts = s->timeouts;
    c->agent = s->agent;
    c->accessType = s->accessType;
    c->server = server;
    c->port = port == 0 ? inet::kDefaultHttpPort : port;
    return c;
}

InternetHandle NetOpenRequest(InternetHandle connection, const char* verb, const char* object,
                              DWORD flags, DWORD) {
    NetConnection* c = As<NetConnection>(connection, NetKind::Connection);
    if (c == nullptr) return nullptr;
    NetRequest* r = NewRequest(*c);
    r->verb = verb != nullptr && *verb != '\0' ? verb : "GET";
    r->flags = flags;
    std::string_view path = object != nullptr ? object : "";
    r->url = "http://" + HostPart(c->server) + ":" + std::to_string(c->port);
    if (path.empty() || path[0] != '/') r->url += '/';
    r->url.append(path);
    return r;
}

bool NetAddRequestHeaders(InternetHandle request, const char* headers, int length,
                          DWORD modifiers) {
    NetRequest* r = As<NetRequest>(request, NetKind::Request);
    if (r == nullptr) return false;
    if (r->sent) return NetFail(inet::kErrorIncorrectHandleState);
    if (headers == nullptr) return NetFail(ERROR_INVALID_PARAMETER);
    std::string_view all(headers, length < 0 ? std::strlen(headers) : static_cast<size_t>(length));
    bool ok = true;
    while (!all.empty()) {
        size_t end = all.find('\n');
        std::string_view line = all.substr(0, end);
        all = end == std::string_view::npos ? std::string_view() : all.substr(end + 1);
        while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.remove_suffix(1);
        if (!line.empty() && !AddHeaderLine(*r, line, modifiers)) ok = false;
    }
    return ok;
}

bool NetSendRequest(InternetHandle request) {
    NetRequest* r = As<NetRequest>(request, NetKind::Request);
    if (r == nullptr) return false;
    if (r->sent) return NetFail(inet::kErrorIncorrectHandleState);
    return NetStartTransfer(*r);
}

bool NetQueryInfo(InternetHandle request, DWORD level, void* buffer, DWORD& size) {
    NetRequest* r = As<NetRequest>(request, NetKind::Request);
    if (r == nullptr) return false;
    if (!r->headersDone) return NetFail(inet::kErrorIncorrectHandleState);
    bool number = (level & inet::kQueryFlagNumber) != 0;
    DWORD what = level & ~inet::kQueryFlagNumber;
    if (what == inet::kQueryStatusCode && number) {
        if (size < sizeof(DWORD)) {
            size = sizeof(DWORD);
            return NetFail(ERROR_INSUFFICIENT_BUFFER);
        }
        std::memcpy(buffer, &r->head.status, sizeof(DWORD));
        size = sizeof(DWORD);
        return true;
    }
    std::string text;
    if (what == inet::kQueryStatusCode)
        text = std::to_string(r->head.status);
    else if (what == inet::kQueryRawHeadersCrlf)
        text = r->head.raw;
    else
        return NetFail(inet::kErrorHeaderNotFound);
    if (buffer == nullptr || size < text.size() + 1) {
        size = static_cast<DWORD>(text.size() + 1);
        return NetFail(ERROR_INSUFFICIENT_BUFFER);
    }
    std::memcpy(buffer, text.c_str(), text.size() + 1);
    size = static_cast<DWORD>(text.size());
    return true;
}

bool NetRead(InternetHandle request, void* buffer, DWORD size, DWORD& read) {
    read = 0;
    NetRequest* r = As<NetRequest>(request, NetKind::Request);
    if (r == nullptr) return false;
    if (!r->headersDone) return NetFail(inet::kErrorIncorrectHandleState);
    if (buffer == nullptr && size > 0) return NetFail(ERROR_INVALID_PARAMETER);
    return NetReadBody(*r, static_cast<char*>(buffer), size, read);
}

InternetHandle NetOpenUrl(InternetHandle session, const char* url, DWORD flags, DWORD) {
    InternetObject* s = As<InternetObject>(session, NetKind::Session);
    if (s == nullptr) return nullptr;
    if (url == nullptr || std::strstr(url, "://") == nullptr) {
        NetFail(inet::kErrorUnrecognizedScheme);
        return nullptr;
    }
    NetRequest* r = NewRequest(*s);
    r->url = url;
    r->flags = flags;
    if (!NetStartTransfer(*r)) {
        DWORD error = NetLastError();
        delete r;
        NetFail(error);
        return nullptr;
    }
    return r;
}

bool NetSetOption(InternetHandle handle, DWORD option, DWORD value) {
    if (handle == nullptr) return NetFail(ERROR_INVALID_HANDLE);
    NetTimeouts& t = handle->timeouts;
    switch (option) {
        case inet::kOptionConnectTimeout:
            t.connectMs = value;
            return true;
        case inet::kOptionSendTimeout:
            t.sendMs = value;
            return true;
        case inet::kOptionReceiveTimeout:
            t.receiveMs = value;
            return true;
        default:
            return t.bounds.Set(option, value) || NetFail(inet::kErrorInvalidOption);
    }
}

bool NetClose(InternetHandle handle) {
    if (handle == nullptr) return NetFail(ERROR_INVALID_HANDLE);
    delete handle;
    return true;
}

namespace detail {
int SystemNetErrorMessage(DWORD, char*, int) {
    return 0;
}
} // namespace detail

} // namespace nsvc::platform
