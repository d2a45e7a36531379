// A real HTTP/1.1 server on 127.0.0.1 with an ephemeral port, run on threads of the calling
// process, that answers each path with a scripted answer: for the network tests, the network
// benchmark and the tour. BSD sockets on POSIX, Winsock on Windows (and so under Wine).
#pragma once
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace nsvc::loopback {

/// A request as the server received it.
struct HttpRequestSeen {
    std::string method;
    std::string target;     ///< path and query as sent
    std::string rawHeaders; ///< the header lines after the request line, CR LF each
    /// The value of a header (name compared without case), or "" when absent.
    std::string Header(const std::string& name) const;
};

/// One scripted answer.
struct HttpAnswer {
    int status = 200;
    std::string reason;               ///< "" gives the usual phrase of the status
    std::vector<std::string> headers; ///< "Name: value" lines, sent in this order
    std::string body;
    /// When not 0, the body is \p body repeated up to this many bytes, made while sending.
    size_t bodySize = 0;
    bool contentLength = true; ///< send "Content-Length" (else the body ends at the close)
    enum class Stall { None, BeforeHeaders, MidBody };
    /// Hold the connection without sending, until the server stops or kStallLimitMs passes.
    Stall stall = Stall::None;
    size_t stallAfterBytes = 0; ///< body bytes sent before a mid-body stall
    int delayMs = 0;            ///< wait this long before answering
    /// Answers a hostile server gives; each ends when the client goes, the server stops or
    /// kStallLimitMs passes.
    enum class Hostile {
        None,
        DripHeaders,   ///< the status line and header block dripBytes each dripIntervalMs
        DripBody,      ///< the header block and the first stallAfterBytes of the body at once,
                       ///< then the rest dripBytes each dripIntervalMs
        EndlessHeader, ///< the status line, then header lines without end, as fast as taken
        Garbage,       ///< bytes that are no HTTP answer (no status line), then the close
        CloseAtOnce,   ///< the connection closed without a byte of answer
        /// A chunked body without end: chunks of dripBytes on a steady schedule, one each
        /// dripIntervalMs (0: as fast as the client takes them)
        EndlessChunked,
        /// "Content-Length: announcedLength", then the body (shorter), then the close
        ShortBody,
        /// As ShortBody, then the connection reset (an abortive close) instead of closed
        ResetMidBody,
    };
    Hostile hostile = Hostile::None;
    int dripIntervalMs = 1000;
    size_t dripBytes = 1;
    uint64_t announcedLength = 0; ///< the length a ShortBody answer claims

    /// The status line and header block the server sends for this answer.
    std::string HeaderBlock() const;
};

class LoopbackHttpServer {
  public:
    using Handler = std::function<HttpAnswer(const HttpRequestSeen&)>;
    /// Longest stall: a stalled connection is closed after this, so nothing waits for ever.
    static constexpr int kStallLimitMs = 15000;

    /// Listens on 127.0.0.1 at a port the system picks and starts serving.
    LoopbackHttpServer();
    /// Stops: ends stalls, closes every connection and joins the threads.
    ~LoopbackHttpServer();
    LoopbackHttpServer(const LoopbackHttpServer&) = delete;
    LoopbackHttpServer& operator=(const LoopbackHttpServer&) = delete;

    /// false when the server could not listen (the reason is in Error()).
    bool Ok() const { return m_listener >= 0; }
    const std::string& Error() const { return m_error; }
    int Port() const { return m_port; }
    /// "127.0.0.1:PORT".
    std::string Host() const;
    /// "http://127.0.0.1:PORT" + \p path.
    std::string Url(const std::string& path) const;

    /// Answers requests for \p path (the target without its query) with \p answer.
    void Answer(const std::string& path, HttpAnswer answer);
    /// Answers requests for \p path with what \p handler returns (called on a server thread).
    void Handle(const std::string& path, Handler handler);
    /// Requests received so far for \p path, or for every path when it is empty.
    std::vector<HttpRequestSeen> Requests(const std::string& path = "") const;

    /// A loopback port with nothing listening on it (bound once, then released).
    static int UnusedPort();

  private:
    void AcceptLoop();
    void Serve(intptr_t socket);
    bool SendAnswer(intptr_t socket, const HttpAnswer& answer);
    bool SendHostile(intptr_t socket, const HttpAnswer& answer);
    bool Drip(intptr_t socket, const std::string& bytes, const HttpAnswer& answer,
              std::chrono::steady_clock::time_point until);
    void SendEndlessHeader(intptr_t socket, std::chrono::steady_clock::time_point until);
    void SendEndlessChunks(intptr_t socket, const HttpAnswer& answer,
                           std::chrono::steady_clock::time_point until);
    bool SendBody(intptr_t socket, const HttpAnswer& answer, size_t from, size_t to);
    /// Waits up to \p ms; returns early (true) when the server stops.
    bool WaitOrStop(int ms);
    HttpAnswer AnswerFor(const HttpRequestSeen& request);
    void JoinFinished();

    struct Connection {
        std::thread thread;
        std::shared_ptr<std::atomic<bool>> done;
    };

    intptr_t m_listener = -1;
    int m_port = 0;
    std::string m_error;
    mutable std::mutex m_mutex;
    std::condition_variable m_stopped;
    bool m_stopping = false;
    std::map<std::string, Handler> m_handlers;
    std::vector<HttpRequestSeen> m_requests;
    std::vector<Connection> m_connections;
    std::thread m_acceptor;
};

/// A listening socket on 127.0.0.1 whose accept queue is full and never taken from: a new
/// connection to Port() is never completed, so only the client's connect time-out ends it.
class FullAcceptQueue {
  public:
    FullAcceptQueue();
    ~FullAcceptQueue();
    FullAcceptQueue(const FullAcceptQueue&) = delete;
    FullAcceptQueue& operator=(const FullAcceptQueue&) = delete;

    /// false when the queue could not be filled (a system that takes every connection).
    bool Ok() const { return m_full; }
    int Port() const { return m_port; }
    /// "http://127.0.0.1:PORT" + \p path.
    std::string Url(const std::string& path) const;

  private:
    intptr_t m_listener = -1;
    int m_port = 0;
    bool m_full = false;
    std::vector<intptr_t> m_fillers; ///< the connections that fill the queue
};

/// A line of the page the internet clock reads: the time marker followed by \p time and the
/// calendar marker followed by \p date, with the markers in upper case when \p upper is set.
std::string ClockPageLine(const std::string& time, const std::string& date, bool upper = false);

} // namespace nsvc::loopback
