// The loopback HTTP server: an accepting thread and one thread per connection; each connection
// takes one request, sends its scripted answer and closes.
#include "loopback/httpserver.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>

#include "loopback/sockets.h"

namespace nsvc::loopback {
namespace {

// Checked before each read, so the buffer can pass this by up to one 4096-byte read before the
// request is refused.
constexpr size_t kMaxRequestBytes = 64 * 1024;
// One deadline for the whole request, not for each read: a client that sends a byte now and then
// does not extend it.
constexpr int kRequestWaitMs = 10000;
constexpr size_t kSendBlock = 64 * 1024;

using sockets::BindLoopback;
using sockets::WaitReadable;
using sockets::WaitWritable;

// Loops because a send may take only part of the data. Pieces are capped at 1 MiB so that the cast
// to int stays in range. False means the connection failed, possibly after some bytes went out; a
// size of 0 succeeds without a send.
bool SendAll(intptr_t s, const char* data, size_t size) {
    while (size > 0) {
        int chunk = static_cast<int>(std::min<size_t>(size, 1 << 20));
        long sent = sockets::Send(s, data, static_cast<size_t>(chunk));
        if (sent <= 0) return false;
        data += sent;
        size -= static_cast<size_t>(sent);
    }
    return true;
}

// Used only when the answer gives no reason of its own; the default keeps the status line complete
// for any other code.
const char* Reason(int status) {
    switch (status) {
        case 200:
            return "OK";
        case 301:
            return "Moved Permanently";
        case 302:
            return "Found";
        case 303:
            return "See Other";
        case 401:
            return "Unauthorized";
        case 404:
            return "Not Found";
        case 500:
            return "Internal Server Error";
        case 503:
            return "Service Unavailable";
        default:
            return "Status";
    }
}

// A nonzero bodySize overrides the length of body, which then serves as the pattern SendBody
// repeats. With body "abc" and bodySize 10 this is 10; with bodySize 0 it is 3.
size_t BodySize(const HttpAnswer& a) {
    return a.bodySize != 0 ? a.bodySize : a.body.size();
}

// Reads up to the blank line that ends the request's header block.
bool ReadRequest(intptr_t s, HttpRequestSeen& out) {
    std::string data;
    char buffer[4096];
    auto started = std::chrono::steady_clock::now();
    while (data.find("\r\n\r\n") == std::string::npos) {
        auto waited = std::chrono::steady_clock::now() - started;
        int left =
            kRequestWaitMs -
            static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(waited).count());
        // The time left shrinks with each pass, so the reads together stay within kRequestWaitMs.
        if (left <= 0 || data.size() > kMaxRequestBytes || !WaitReadable(s, left)) return false;
        long n = sockets::Receive(s, buffer, sizeof buffer);
        if (n <= 0) return false;
        data.append(buffer, static_cast<size_t>(n));
    }
    size_t lineEnd = data.find("\r\n");
    std::string line = data.substr(0, lineEnd);
    // The target is what lies between the first and last blank: "GET /a HTTP/1.1" has them at 3
    // and 6, which gives "/a". A line with no blank or a single one is refused.
    size_t blank1 = line.find(' '), blank2 = line.rfind(' ');
    if (blank1 == std::string::npos || blank2 == blank1) return false;
    out.method = line.substr(0, blank1);
    out.target = line.substr(blank1 + 1, blank2 - blank1 - 1);
    // The length keeps the line end of the last header but not the blank line: for "GET /a
    // HTTP/1.1", "Host: x" and the blank line, the end marker is at 24 and lineEnd is 15, so 9
    // bytes are taken. Without headers both positions are equal and the result is empty. Bytes
    // after the blank line are dropped.
    out.rawHeaders = data.substr(lineEnd + 2, data.find("\r\n\r\n") - lineEnd);
    return true;
}

} // namespace

// Returns the value of the first header with this name, or an empty string both when it is absent
// and when its value is blank.
std::string HttpRequestSeen::Header(const std::string& name) const {
    size_t start = 0;
    while (start < rawHeaders.size()) {
        size_t end = rawHeaders.find("\r\n", start);
        if (end == std::string::npos) end = rawHeaders.size();
        std::string line = rawHeaders.substr(start, end - start);
        size_t colon = line.find(':');
        // The length test comes first, so std::equal cannot run past the line. Setting bit 0x20
        // makes ASCII letters compare without regard to case: 'H' (0x48) becomes 'h' (0x68).
        if (colon == name.size() &&
            std::equal(name.begin(), name.end(), line.begin(),
                       [](char a, char b) { return (a | 0x20) == (b | 0x20); })) {
            size_t value = line.find_first_not_of(' ', colon + 1);
            return value == std::string::npos ? "" : line.substr(value);
        }
        start = end + 2;
    }
    return "";
}

// Ends after the last header line, without the blank line; the senders append that themselves.
std::string HttpAnswer::HeaderBlock() const {
    std::string block = "HTTP/1.1 " + std::to_string(status) + " " +
                        (reason.empty() ? Reason(status) : reason) + "\r\n";
    for (const std::string& h : headers) block += h + "\r\n";
    // At most one framing header is added here. The hostile cases come before contentLength, so
    // they announce their framing even when that flag is off; with no framing header, the close of
    // the connection ends the body.
    if (hostile == Hostile::EndlessChunked)
        block += "Transfer-Encoding: chunked\r\n";
    else if (hostile == Hostile::ShortBody || hostile == Hostile::ResetMidBody)
        block += "Content-Length: " + std::to_string(announcedLength) + "\r\n";
    else if (contentLength)
        block += "Content-Length: " + std::to_string(BodySize(*this)) + "\r\n";
    block += "Connection: close\r\n";
    return block;
}

// Port 0 lets the system choose; m_port receives the choice. On failure m_listener is -1, m_error
// is set and no thread starts, which the destructor allows for.
LoopbackHttpServer::LoopbackHttpServer() {
    m_listener = BindLoopback(0, m_port);
    if (m_listener < 0 || !sockets::Listen(m_listener, 64)) {
        if (m_listener >= 0) sockets::Close(m_listener);
        m_listener = -1;
        m_error = "cannot listen on 127.0.0.1";
        return;
    }
    m_acceptor = std::thread([this] { AcceptLoop(); });
}

LoopbackHttpServer::~LoopbackHttpServer() {
    {
        // The flag changes under the mutex that WaitOrStop waits with; otherwise a thread between
        // its test and its sleep could miss the notification.
        std::lock_guard<std::mutex> lock(m_mutex);
        m_stopping = true;
    }
    m_stopped.notify_all();
    // The acceptor must be joined first, since it alone changes m_connections. The mutex is not
    // held during the joins: connection threads take it in WaitOrStop and AnswerFor and could not
    // finish otherwise.
    if (m_acceptor.joinable()) m_acceptor.join();
    // No new connection threads start once the acceptor is gone.
    for (Connection& c : m_connections) c.thread.join();
    if (m_listener >= 0) sockets::Close(m_listener);
}

std::string LoopbackHttpServer::Host() const {
    return "127.0.0.1:" + std::to_string(m_port);
}

std::string LoopbackHttpServer::Url(const std::string& path) const {
    return "http://" + Host() + path;
}

// The handler owns a copy of the answer and returns a fresh copy for each request, so the caller's
// object need not live on.
void LoopbackHttpServer::Answer(const std::string& path, HttpAnswer answer) {
    Handle(path, [answer](const HttpRequestSeen&) { return answer; });
}

// Replaces an earlier handler for the same path. Lookups cut the query off first, so a path
// registered with a '?' would never match.
void LoopbackHttpServer::Handle(const std::string& path, Handler handler) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_handlers[path] = std::move(handler);
}

// An empty path selects every request. Others match without the query: "/a?x=1" is found under
// "/a". The result is a copy, so it does not change as more requests arrive.
std::vector<HttpRequestSeen> LoopbackHttpServer::Requests(const std::string& path) const {
    std::lock_guard<std::mutex> lock(m_mutex);
    std::vector<HttpRequestSeen> seen;
    for (const HttpRequestSeen& r : m_requests)
        if (path.empty() || r.target.substr(0, r.target.find('?')) == path) seen.push_back(r);
    return seen;
}

// The socket is closed before the return, so nothing reserves the port afterwards. 0 means that no
// port could be bound.
int LoopbackHttpServer::UnusedPort() {
    int port = 0;
    intptr_t s = BindLoopback(0, port);
    if (s < 0) return 0;
    sockets::Close(s);
    return port;
}

void LoopbackHttpServer::AcceptLoop() {
    // Polled with a short wait so that the loop sees the stop flag.
    while (!WaitOrStop(0)) {
        if (!WaitReadable(m_listener, 20)) continue;
        intptr_t s = sockets::Accept(m_listener);
        if (s < 0) continue;
        std::lock_guard<std::mutex> lock(m_mutex);
        JoinFinished();
        // Shared by the thread and its Connection, so the flag stays valid while entries move
        // within the vector.
        auto done = std::make_shared<std::atomic<bool>>(false);
        std::thread t([this, s, done] {
            // The flag is set after Serve returns, when the thread needs the mutex no more; that
            // is what lets JoinFinished join while holding it.
            Serve(s);
            *done = true;
        });
        m_connections.push_back(Connection{std::move(t), done});
    }
}

// Joins the connection threads that have ended; the caller holds the lock.
void LoopbackHttpServer::JoinFinished() {
    auto ended = [](Connection& c) {
        if (!*c.done) return false;
        c.thread.join();
        return true;
    };
    m_connections.erase(std::remove_if(m_connections.begin(), m_connections.end(), ended),
                        m_connections.end());
}

// Returns true as soon as the server is stopping, false once the time has passed. With 0 it only
// polls the flag. It takes m_mutex itself, so a caller must not hold it.
bool LoopbackHttpServer::WaitOrStop(int ms) {
    std::unique_lock<std::mutex> lock(m_mutex);
    return m_stopped.wait_for(lock, std::chrono::milliseconds(ms), [this] { return m_stopping; });
}

HttpAnswer LoopbackHttpServer::AnswerFor(const HttpRequestSeen& request) {
    Handler handler;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Recorded before the answer is made, so a client that has its answer will find its
        // request in Requests.
        m_requests.push_back(request);
        auto it = m_handlers.find(request.target.substr(0, request.target.find('?')));
        if (it != m_handlers.end()) handler = it->second;
    }
    // Runs on a copy and outside the lock: a handler may call Requests or Handle without a
    // deadlock, and a slow one does not hold up other connections. Handlers can run on several
    // threads at once.
    if (handler) return handler(request);
    HttpAnswer missing;
    missing.status = 404;
    missing.body = "no such page\n";
    return missing;
}

// Owns the socket and closes it on every path, whatever SendAnswer returns. A request that cannot
// be read is neither recorded nor answered, and a stop during the delay also skips the answer.
void LoopbackHttpServer::Serve(intptr_t s) {
    HttpRequestSeen request;
    if (ReadRequest(s, request)) {
        HttpAnswer answer = AnswerFor(request);
        if (answer.delayMs <= 0 || !WaitOrStop(answer.delayMs)) SendAnswer(s, answer);
    }
    sockets::ShutdownSend(s);
    sockets::Close(s);
}

// Sends \p bytes a few at a time (the answer's dripBytes, dripIntervalMs apart) until \p until.
// \returns false when the client went, the server stopped or the time ran out first.
bool LoopbackHttpServer::Drip(intptr_t s, const std::string& bytes, const HttpAnswer& answer,
                              std::chrono::steady_clock::time_point until) {
    // At least 1, since a step of 0 would never advance.
    size_t step = std::max<size_t>(answer.dripBytes, 1);
    for (size_t at = 0; at < bytes.size(); at += step) {
        if (!SendAll(s, bytes.data() + at, std::min(step, bytes.size() - at))) return false;
        // No wait follows the last piece: 10 bytes in steps of 4 go out as 4, 4 and 2 with two
        // waits between them.
        if (at + step >= bytes.size()) break;
        if (std::chrono::steady_clock::now() >= until || WaitOrStop(answer.dripIntervalMs))
            return false;
    }
    return true;
}

// Header lines without end, in batches, as fast as the client takes them.
void LoopbackHttpServer::SendEndlessHeader(intptr_t s,
                                           std::chrono::steady_clock::time_point until) {
    std::string status = "HTTP/1.1 200 OK\r\n";
    if (!SendAll(s, status.data(), status.size())) return;
    std::string filler(100, 'x');
    // The blank line that would end the header block is never sent; only the deadline, the stop
    // flag or a failed send ends the loop.
    for (long line = 0; std::chrono::steady_clock::now() < until && !WaitOrStop(0);) {
        std::string batch;
        for (int i = 0; i < 64; ++i, ++line)
            batch += "X-Filler-" + std::to_string(line) + ": " + filler + "\r\n";
        if (!SendAll(s, batch.data(), batch.size())) return;
    }
}

// Chunks without a last one, on a schedule kept from the start (a late chunk does not delay the
// next), so that a rate asked for is the rate sent.
void LoopbackHttpServer::SendEndlessChunks(intptr_t s, const HttpAnswer& answer,
                                           std::chrono::steady_clock::time_point until) {
    constexpr size_t kFastChunk = 64 * 1024;
    // Without an interval, dripBytes is ignored and full chunks go out back to back.
    size_t size = answer.dripIntervalMs > 0 ? std::max<size_t>(answer.dripBytes, 1) : kFastChunk;
    char hex[32];
    // Chunked framing gives the size in hexadecimal: 65536 is written as "10000".
    std::snprintf(hex, sizeof hex, "%zx\r\n", size);
    std::string chunk = hex + std::string(size, 'c') + "\r\n";
    auto started = std::chrono::steady_clock::now();
    for (long n = 1; std::chrono::steady_clock::now() < until; ++n) {
        if (!SendAll(s, chunk.data(), chunk.size())) return;
        if (answer.dripIntervalMs <= 0) {
            if (WaitOrStop(0)) return;
            continue;
        }
        // Counted from the start, not from the last send. With an interval of 100 ms, the third
        // chunk is followed by one due at 300 ms; if the send ends at 350, the wait of -50 is
        // raised to 0 and the fourth goes at once.
        auto next = started + std::chrono::milliseconds(n * answer.dripIntervalMs);
        auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(
            next - std::chrono::steady_clock::now());
        if (WaitOrStop(static_cast<int>(std::max<long long>(wait.count(), 0)))) return;
    }
}

bool LoopbackHttpServer::SendHostile(intptr_t s, const HttpAnswer& answer) {
    using Hostile = HttpAnswer::Hostile;
    auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(kStallLimitMs);
    std::string head = answer.HeaderBlock() + "\r\n";
    switch (answer.hostile) {
        case Hostile::DripHeaders:
            // Only the head is dripped; the body follows at full speed.
            return Drip(s, head, answer, until) && SendBody(s, answer, 0, BodySize(answer));
        case Hostile::DripBody: {
            std::string body = answer.body;
            // Unlike SendBody, this pads with 'b' and does not repeat the pattern: body "abc" with
            // bodySize 5 becomes "abcbb". With stallAfterBytes 2, "ab" goes at once and "cbb" is
            // dripped.
            body.resize(BodySize(answer), 'b');
            size_t fast = std::min(answer.stallAfterBytes, body.size());
            return SendAll(s, head.data(), head.size()) && SendAll(s, body.data(), fast) &&
                   Drip(s, body.substr(fast), answer, until);
        }
        case Hostile::EndlessHeader:
            SendEndlessHeader(s, until);
            return false;
        case Hostile::EndlessChunked:
            if (SendAll(s, head.data(), head.size())) SendEndlessChunks(s, answer, until);
            return false;
        case Hostile::ShortBody:
            // The head announces announcedLength while body goes out as it is, so the answer is
            // short only when announcedLength is the larger.
            return SendAll(s, head.data(), head.size()) &&
                   SendAll(s, answer.body.data(), answer.body.size());
        case Hostile::ResetMidBody:
            if (SendAll(s, head.data(), head.size()) &&
                SendAll(s, answer.body.data(), answer.body.size()))
                sockets::ResetOnClose(s);
            return false;
        case Hostile::Garbage: {
            static const std::string garbage = "GARBAGE 12 nonsense\r\nno status line here\r\n\r\n";
            return SendAll(s, garbage.data(), garbage.size());
        }
        // Nothing is sent; Serve then closes the connection.
        case Hostile::CloseAtOnce:
        case Hostile::None:
            break;
    }
    return false;
}

// A hostile mode takes precedence over a stall. True means that everything intended was sent; both
// stalls end in false, after kStallLimitMs or at the server's stop.
bool LoopbackHttpServer::SendAnswer(intptr_t s, const HttpAnswer& answer) {
    if (answer.hostile != HttpAnswer::Hostile::None) return SendHostile(s, answer);
    if (answer.stall == HttpAnswer::Stall::BeforeHeaders) {
        WaitOrStop(kStallLimitMs);
        return false;
    }
    std::string head = answer.HeaderBlock() + "\r\n";
    if (!SendAll(s, head.data(), head.size())) return false;
    size_t size = BodySize(answer);
    if (answer.stall == HttpAnswer::Stall::MidBody) {
        // The head already announced the full size when contentLength is set, so the client is
        // left waiting for the rest.
        size_t part = std::min(answer.stallAfterBytes, size);
        if (!SendBody(s, answer, 0, part)) return false;
        WaitOrStop(kStallLimitMs);
        return false;
    }
    return SendBody(s, answer, 0, size);
}

// Sends body bytes [from, to); a repeated body is made block by block, never held whole.
bool LoopbackHttpServer::SendBody(intptr_t s, const HttpAnswer& answer, size_t from, size_t to) {
    if (answer.bodySize == 0) return SendAll(s, answer.body.data() + from, to - from);
    // An empty pattern cannot fill a nonzero size, and the divisions below need a nonzero length.
    if (answer.body.empty()) return false;
    // Whole patterns, no more than the bytes to send need (and one more for a late start).
    size_t patterns = std::min(kSendBlock, to - from) / answer.body.size() + 2;
    std::string block;
    block.reserve(patterns * answer.body.size());
    for (size_t i = 0; i < patterns; ++i) block += answer.body;
    for (size_t at = from; at < to;) {
        // Keeps the pattern in step with the position in the body: byte 4 of a repeated "abc" is
        // 'b', at offset 1.
        size_t offset = at % answer.body.size();
        size_t n = std::min(to - at, block.size() - offset);
        // A client that reads for ever (a drain) must not hold the server's stop.
        if (WaitOrStop(0) || !SendAll(s, block.data() + offset, n)) return false;
        at += n;
    }
    return true;
}

FullAcceptQueue::FullAcceptQueue() {
    m_listener = BindLoopback(0, m_port);
    // A backlog of 0: the system keeps at most a connection or two waiting; once they are
    // there, it ignores new connection requests until one is accepted, which never happens.
    if (m_listener < 0 || !sockets::Listen(m_listener, 0)) return;
    // Stops at the first connection that does not complete, so the 300 ms wait runs out at most
    // once. If a connect fails or all 64 complete, m_full is not set.
    for (int i = 0; i < 64 && !m_full; ++i) {
        intptr_t c = sockets::StartConnect(m_port);
        if (c < 0) return;
        // Kept open until the destructor, the unfinished one included, so that the queue stays
        // full for the object's lifetime.
        m_fillers.push_back(c);
        // A connection that does not complete soon found the queue full.
        m_full = !WaitWritable(c, 300);
    }
}

FullAcceptQueue::~FullAcceptQueue() {
    for (intptr_t c : m_fillers) sockets::Close(c);
    if (m_listener >= 0) sockets::Close(m_listener);
}

std::string FullAcceptQueue::Url(const std::string& path) const {
    return "http://127.0.0.1:" + std::to_string(m_port) + path;
}

// The upper flag changes only the two markers; the td, closing div and a tags stay in lower case.
// Time and date are inserted as given, without HTML escaping.
std::string ClockPageLine(const std::string& time, const std::string& date, bool upper) {
    std::string timeMarker = upper ? "<DIV ID=\"TWD\">" : "<div id=\"twd\">";
    std::string dateMarker =
        upper ? "TITLE=\"CLICK FOR CALENDAR\">" : "title=\"Click for calendar\">";
    return "<td>" + timeMarker + time + "</div> <a href=\"/cal\" " + dateMarker + date +
           "</a></td>";
}

} // namespace nsvc::loopback
