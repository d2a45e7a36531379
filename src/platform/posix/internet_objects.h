// The POSIX internet layer's handle objects: sessions and connections hold settings only; a
// request owns a libcurl transfer that is driven from the send and read calls.
#pragma once
#include <curl/curl.h>

#include <chrono>
#include <string>
#include <vector>

#include "platform/internet.h"
#include "platform/internet_answer.h"

namespace nsvc::platform {

/// Time-outs in milliseconds; WinINet's defaults, so that no call waits without limit.
struct NetTimeouts {
    DWORD connectMs = 60000;
    DWORD sendMs = 30000;
    DWORD receiveMs = 30000;
    TransferBounds bounds;
};

enum class NetKind { Session, Connection, Request };

} // namespace nsvc::platform

/// Base of every handle. Children copy what they need from their parent when they are opened,
/// as WinINet's handles take their options, so no child points at its parent.
struct nsvc::InternetObject {
    using NetKind = platform::NetKind;
    using NetTimeouts = platform::NetTimeouts;
    explicit InternetObject(NetKind k) : kind(k) {}
    virtual ~InternetObject() = default;
    NetKind kind;
    NetTimeouts timeouts;
    std::string agent;
    DWORD accessType = inet::kOpenTypePreconfig;
};

namespace nsvc::platform {

struct NetConnection : InternetObject {
    NetConnection() : InternetObject(NetKind::Connection) {}
    std::string server;
    unsigned port = inet::kDefaultHttpPort;
};

/// One request or URL fetch and its transfer.
struct NetRequest : InternetObject {
    NetRequest() : InternetObject(NetKind::Request) {}
    ~NetRequest() override;

    std::string url;
    std::string verb = "GET";
    DWORD flags = 0;
    std::vector<std::string> headers; ///< "Name: value" lines to send

    CURL* easy = nullptr;
    CURLM* multi = nullptr;
    curl_slist* headerList = nullptr;
    bool sent = false;
    bool connected = false;   ///< the current hop's connection is up (receive timer running)
    bool headersDone = false; ///< the final answer's header block is complete
    bool finished = false;    ///< the transfer ended (result tells how)
    CURLcode result = CURLE_OK;
    AnswerHead head; ///< the latest answer's status and header block

    // The read in progress: body bytes go straight into the caller's buffer.
    char* dest = nullptr;
    size_t destSize = 0;
    size_t destUsed = 0;
    // Body bytes that arrived while the reader's buffer was full; bounded (see OnBodyBytes).
    std::vector<char> pending;
    size_t pendingPos = 0;
    bool paused = false; ///< a delivery was refused and waits inside the transfer
    std::chrono::steady_clock::time_point lastProgress;
    std::chrono::steady_clock::time_point connectedAt; ///< the current hop's connection came up
    std::chrono::steady_clock::time_point deadline;    ///< the whole transfer's, from the send
    DWORD boundError = 0; ///< the error of a bound that ended the transfer, 0 while none did
    BodyRateMeter bodyRate;
};

/// Sets the calling thread's last internet error. \returns false, for `return Fail(...)`.
bool NetFail(DWORD error);
/// Starts the transfer and drives it until the final answer's header block is in.
bool NetStartTransfer(NetRequest& request);
/// Drives the transfer until \p size body bytes are in \p buffer or the body ends.
bool NetReadBody(NetRequest& request, char* buffer, size_t size, DWORD& read);

} // namespace nsvc::platform
