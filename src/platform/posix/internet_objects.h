// The POSIX internet layer's session and transfer: a session holds its agent and access type;
// a transfer owns one libcurl transfer, driven from the send, read and receive calls.
#pragma once
#include <curl/curl.h>

#include <string>
#include <vector>

#include "platform/internet.h"
#include "platform/internet_answer.h"
#include "platform/internet_body.h"

struct nsvc::platform::NetSession {
    std::string agent;
    DWORD accessType = inet::kOpenTypePreconfig;
};

/// One GET and its libcurl transfer.
struct nsvc::platform::NetTransfer {
    NetTransfer(const NetSession& session, const NetRequest& request, const NetBounds& bounds);
    ~NetTransfer();
    NetTransfer(const NetTransfer&) = delete;
    NetTransfer& operator=(const NetTransfer&) = delete;

    std::string agent;
    DWORD accessType;
    NetRequest request;
    NetBounds bounds;
    TransferClock clock;

    CURL* easy = nullptr;
    CURLM* multi = nullptr;
    CURLU* url = nullptr; ///< the target as parts, never as a text to be parsed again
    curl_slist* headerList = nullptr;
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
    /// The body's receiver while NetReceive runs: body bytes go to it as they come.
    BodyReceiver* receiver = nullptr;
    DWORD boundError = 0; ///< the error of a bound that ended the transfer, 0 while none did
};

namespace nsvc::platform {

/// Starts the transfer and drives it until the final answer's header block is in.
bool NetStartTransfer(NetTransfer& transfer);
/// Drives the transfer until \p size body bytes are in \p buffer or the body ends.
bool NetReadBody(NetTransfer& transfer, char* buffer, size_t size, DWORD& read);
/// Drives the transfer, its body handed to \p receiver as it comes, until the body ends.
NetReceived NetReceiveBody(NetTransfer& transfer, BodyReceiver& receiver);

} // namespace nsvc::platform
