// Internet services on POSIX: sessions, the send of a transfer and its answer, reads, the body
// handed to a sink, closes and the thread's last error. The libcurl transfer itself is in
// internet_transfer.cpp.
#include <mutex>

#include "platform/internet.h"
#include "platform/posix/internet_objects.h"

namespace nsvc::platform {
namespace {

thread_local DWORD t_lastError = 0;

} // namespace

bool NetFail(DWORD error) {
    t_lastError = error;
    return false;
}

DWORD NetLastError() {
    return t_lastError;
}

NetSession* NetOpenSession(const char* agent, DWORD accessType, DWORD flags) {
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
    NetSession* session = new NetSession;
    session->agent = agent != nullptr ? agent : "";
    session->accessType = accessType;
    return session;
}

NetTransfer* NetSend(NetSession& session, const NetRequest& request, const NetBounds& bounds) {
    if (request.target.server.empty() || request.target.port > 65535) {
        NetFail(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    NetTransfer* transfer = new NetTransfer(session, request, bounds);
    if (!NetStartTransfer(*transfer)) {
        DWORD error = NetLastError();
        delete transfer;
        NetFail(error);
        return nullptr;
    }
    return transfer;
}

DWORD NetStatus(const NetTransfer& transfer) {
    return transfer.head.status;
}

const std::string& NetRawHeaders(const NetTransfer& transfer) {
    return transfer.head.raw;
}

bool NetRead(NetTransfer& transfer, void* buffer, DWORD size, DWORD& read) {
    read = 0;
    if (buffer == nullptr && size > 0) return NetFail(ERROR_INVALID_PARAMETER);
    return NetReadBody(transfer, static_cast<char*>(buffer), size, read);
}

NetReceived NetReceive(NetTransfer& transfer, const NetBodySink& sink, size_t pieceBytes) {
    BodyReceiver receiver(sink, pieceBytes, transfer.bounds.maxBodyBytes);
    if (!receiver.Begin(transfer.head.status, AnnouncedBodyLength(transfer.head.raw)))
        return receiver.Result();
    return NetReceiveBody(transfer, receiver);
}

void NetClose(NetTransfer* transfer) {
    delete transfer;
}

void NetClose(NetSession* session) {
    delete session;
}

namespace detail {
int SystemNetErrorMessage(DWORD, char*, int) {
    return 0;
}
} // namespace detail

} // namespace nsvc::platform
