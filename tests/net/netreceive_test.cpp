// The internet seam's body receive (NetReceive) against a real loopback server, below the
// client: sinks that stop at once or after some bytes, lying lengths, the largest body announced
// and not, endless and stalled bodies within the transfer's bounds, and the piece room a sink
// gives. What reaches the sink is checked byte for byte, and nothing past a stop or a bound.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/internet.h"
#include "support/httpserver.h"
#include "support/resident.h"

namespace {

namespace net = nsvc::platform;
namespace inet = nsvc::platform::inet;
using nsvc::test::HttpAnswer;
using nsvc::test::LoopbackHttpServer;
using nsvc::test::ResidentGrowth;
using Hostile = HttpAnswer::Hostile;
using End = net::NetReceiveEnd;
using Clock = std::chrono::steady_clock;

constexpr size_t kPiece = 20000;
// What a busy machine (or Wine) may add to a bound.
constexpr int kSlackMs = 2500;

// What a sink was told, and when it asks to stop; with a room of its own when asked.
struct RecordingSink {
    int begins = 0;
    DWORD status = 0;
    int64_t announced = -7;
    std::string bytes;
    std::vector<size_t> pieces;
    bool stopAtBegin = false;
    size_t stopAtBytes = 0;     ///< stop on the piece that brings the bytes to this; 0 never
    bool giveRoom = false;      ///< pieces are to be filled in the sink's own room
    bool pieceInRoom = true;    ///< every piece came in the room given
    bool pieceAfterEnd = false; ///< a piece came after a stop
    std::vector<char> room;

    bool Begin(DWORD s, int64_t length) {
        ++begins;
        status = s;
        announced = length;
        return !stopAtBegin;
    }
    char* Room(size_t size) {
        if (!giveRoom) return nullptr;
        room.assign(size, '\0');
        return room.data();
    }
    bool Piece(const char* data, size_t size) {
        if (stopped) pieceAfterEnd = true;
        if (giveRoom && data != room.data()) pieceInRoom = false;
        bytes.append(data, size);
        pieces.push_back(size);
        stopped = stopAtBytes > 0 && bytes.size() >= stopAtBytes;
        return !stopped;
    }

  private:
    bool stopped = false;
};

// Tight bounds, so that a case a bound ends is over in a second or two; the receive time-out
// is longer than any, so that it is never what ends a case.
net::NetBounds TightBounds() {
    net::NetBounds b;
    b.connectMs = 3000;
    b.receiveMs = 30000;
    b.headerMs = 3000;
    b.minBodyRate = 1;
    b.bodyRateWindowMs = 30000;
    b.transferMs = 8000;
    b.maxBodyBytes = 1 << 20;
    return b;
}

struct Received {
    net::NetReceived got;
    int64_t ms = 0; ///< from the send to the receive's end
};

// One GET of \p path, its body received into \p sink in pieces of \p pieceBytes.
Received Receive(LoopbackHttpServer& server, const std::string& path, const net::NetBounds& bounds,
                 RecordingSink& sink, size_t pieceBytes = kPiece) {
    Received r;
    net::NetSession* session = net::NetOpenSession("netreceive_test", inet::kOpenTypeDirect, 0);
    EXPECT_NE(session, nullptr);
    if (session == nullptr) return r;
    net::NetRequest request;
    request.target.server = "127.0.0.1";
    request.target.port = static_cast<unsigned>(server.Port());
    request.target.object = path;
    request.flags = inet::kFlagReload | inet::kFlagNoAutoRedirect;
    auto started = Clock::now();
    net::NetTransfer* transfer = net::NetSend(*session, request, bounds);
    EXPECT_NE(transfer, nullptr) << "send failed: " << net::NetLastError();
    if (transfer != nullptr) r.got = net::NetReceive(*transfer, net::SinkOf(sink), pieceBytes);
    r.ms = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - started).count();
    net::NetClose(transfer);
    net::NetClose(session);
    return r;
}

HttpAnswer Body(std::string body, bool contentLength = true) {
    HttpAnswer a;
    a.body = std::move(body);
    a.contentLength = contentLength;
    return a;
}

HttpAnswer Generated(size_t size, bool contentLength) {
    HttpAnswer a;
    a.body = "0123456789abcdefghijklmnopqrstuvwxyz\n";
    a.bodySize = size;
    a.contentLength = contentLength;
    return a;
}

// \p size bytes of Generated's pattern, as a body of that size is made.
std::string Pattern(size_t size) {
    std::string unit = "0123456789abcdefghijklmnopqrstuvwxyz\n", out;
    while (out.size() < size) out += unit;
    out.resize(size);
    return out;
}

// A body framed by a Content-Length of \p announced, sent as it is and ended by the close.
HttpAnswer Announcing(std::string body, uint64_t announced) {
    HttpAnswer a = Body(std::move(body), false);
    a.headers = {"Content-Length: " + std::to_string(announced)};
    return a;
}

HttpAnswer ShortOf(uint64_t announced, size_t sent) {
    HttpAnswer a;
    a.hostile = Hostile::ShortBody;
    a.body = std::string(sent, 's');
    a.announcedLength = announced;
    return a;
}

// A chunked body without end: \p bytes a chunk, one each \p everyMs (0: as fast as taken).
HttpAnswer Endless(size_t bytes, int everyMs) {
    HttpAnswer a;
    a.hostile = Hostile::EndlessChunked;
    a.dripBytes = bytes;
    a.dripIntervalMs = everyMs;
    return a;
}

class NetReceiveTest : public ::testing::Test {
  protected:
    void SetUp() { ASSERT_TRUE(server.Ok()) << server.Error(); }
    LoopbackHttpServer server;
};

// Begin's length while Begin was never called.
constexpr int64_t kNotBegun = -7;
constexpr uint64_t kMiB = 1 << 20;

struct BodyCase {
    const char* name;
    HttpAnswer answer;
    RecordingSink sink;
    uint64_t maxBody;
    End end;
    int64_t size;      ///< the size NetReceive names
    size_t handed;     ///< the body's first bytes handed over, in pieces of kPiece and the rest
    int64_t announced; ///< what Begin was told; kNotBegun when it was not called
    DWORD error = 0;   ///< Failed: the internet error
};

RecordingSink Plain() {
    return RecordingSink();
}

RecordingSink StopAtBegin() {
    RecordingSink s;
    s.stopAtBegin = true;
    return s;
}

RecordingSink StopAtBytes(size_t bytes) {
    RecordingSink s;
    s.stopAtBytes = bytes;
    return s;
}

RecordingSink WithRoom() {
    RecordingSink s;
    s.giveRoom = true;
    return s;
}

// The sizes of the pieces of \p bytes: full pieces, then the rest.
std::vector<size_t> PiecesOf(size_t bytes) {
    std::vector<size_t> pieces(bytes / kPiece, kPiece);
    if (bytes % kPiece != 0) pieces.push_back(bytes % kPiece);
    return pieces;
}

// What the server sends of \p answer's body ("" for one made up as it goes, without end).
std::string SentBody(const HttpAnswer& answer) {
    return answer.bodySize > 0 ? Pattern(answer.bodySize) : answer.body;
}

TEST_F(NetReceiveTest, HandsTheBodyWithinItsBoundsAndStopsWhenAsked) {
    const HttpAnswer sized = Generated(50000, true), unsized = Generated(50000, false);
    const HttpAnswer endless = Endless(4096, 0);
    const HttpAnswer longer = Announcing(std::string(100, 'x'), 10), shorter = ShortOf(500, 100);
    BodyCase cases[] = {
        {"whole body in full pieces", sized, Plain(), kMiB, End::Done, 50000, 50000, 50000},
        {"whole body in the sink's room", sized, WithRoom(), kMiB, End::Done, 50000, 50000, 50000},
        {"unannounced body up to its close", unsized, Plain(), kMiB, End::Done, 50000, 50000, -1},
        {"sink stops at begin", sized, StopAtBegin(), kMiB, End::Stopped, 0, 0, 50000},
        {"sink stops after some bytes", sized, StopAtBytes(30000), kMiB, End::Stopped, 40000, 40000,
         50000},
        {"sink stops in an endless body", endless, StopAtBytes(1), kMiB, End::Stopped, 20000, 20000,
         -1},
        {"length shorter than the body", longer, Plain(), kMiB, End::Done, 10, 10, 10},
        {"length longer than the body", shorter, Plain(), kMiB, End::Failed, 100, 100, 500,
         inet::kErrorConnectionAborted},
        {"announced beyond the largest", sized, Plain(), 49999, End::TooLarge, 50000, 0, kNotBegun},
        {"announced exactly the largest", sized, Plain(), 50000, End::Done, 50000, 50000, 50000},
        // The piece that passes the largest body is not handed over.
        {"unannounced one byte beyond the largest", unsized, Plain(), 49999, End::TooLarge, 50000,
         40000, -1},
        {"unannounced exactly the largest", unsized, Plain(), 50000, End::Done, 50000, 50000, -1},
    };
    for (BodyCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::string path = "/case/" + std::to_string(&c - cases);
        server.Answer(path, c.answer);
        net::NetBounds bounds = TightBounds();
        bounds.maxBodyBytes = static_cast<DWORD>(c.maxBody);
        Received r = Receive(server, path, bounds, c.sink);
        EXPECT_EQ(r.got.end, c.end);
        EXPECT_EQ(r.got.size, c.size);
        if (c.end == End::Failed) {
            EXPECT_EQ(r.got.error, c.error);
        }
        EXPECT_EQ(c.sink.begins, c.announced == kNotBegun ? 0 : 1);
        if (c.sink.begins > 0) {
            EXPECT_EQ(c.sink.status, 200u);
        }
        EXPECT_EQ(c.sink.announced, c.announced);
        std::string sent = SentBody(c.answer);
        if (!sent.empty()) {
            EXPECT_EQ(c.sink.bytes, sent.substr(0, c.handed));
        }
        EXPECT_EQ(c.sink.bytes.size(), c.handed);
        EXPECT_EQ(c.sink.pieces, PiecesOf(c.handed));
        EXPECT_FALSE(c.sink.pieceAfterEnd);
        EXPECT_TRUE(c.sink.pieceInRoom);
    }
}

struct BoundCase {
    const char* name;
    HttpAnswer answer;
    DWORD transferMs;
    int deadlineMs; ///< the owner's deadline from the send; 0 none
    DWORD minBodyRate;
    DWORD bodyRateWindowMs;
    DWORD receiveMs;      ///< the longest silence
    int atLeastMs;        ///< the receive lasts at least this long ...
    int boundMs;          ///< ... and ends at this bound
    size_t handedAtLeast; ///< bytes that must have reached the sink before it ended
};

TEST_F(NetReceiveTest, AnEndlessOrStalledBodyEndsAtItsBound) {
    HttpAnswer chunked = Endless(256, 20); // 12.8 KB a second: no rate bound ever ends it
    HttpAnswer stalled = Generated(100000, true);
    stalled.stall = HttpAnswer::Stall::MidBody;
    stalled.stallAfterBytes = 3000;
    HttpAnswer dripping = stalled;
    dripping.stall = HttpAnswer::Stall::None;
    dripping.hostile = Hostile::DripBody; // 3000 bytes at once, then 5 bytes a second
    dripping.dripBytes = 1;
    dripping.dripIntervalMs = 200;
    // A silent peer is ended by the longest silence: a read that waits for bytes that never
    // come is woken by no close under Wine's WinINet, only by its own receive time-out.
    BoundCase cases[] = {
        {"chunked body without end, the transfer's own end", chunked, 1500, 0, 1, 30000, 30000,
         1400, 1500, 1024},
        {"chunked body without end, the owner's deadline first", chunked, 60000, 1200, 1, 30000,
         30000, 1100, 1200, 1024},
        {"peer stalls mid-body, the longest silence", stalled, 60000, 0, 1, 30000, 1000, 900, 1000,
         3000},
        // The window that brought the 3000 bytes passes; the next one, a drip, ends it.
        {"peer drips mid-body, the body's lowest rate", dripping, 60000, 0, 1000, 1000, 30000, 1000,
         2000, 3000},
    };
    for (const BoundCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::string path = "/bound/" + std::to_string(&c - cases);
        server.Answer(path, c.answer);
        net::NetBounds bounds = TightBounds();
        bounds.transferMs = c.transferMs;
        bounds.minBodyRate = c.minBodyRate;
        bounds.bodyRateWindowMs = c.bodyRateWindowMs;
        bounds.receiveMs = c.receiveMs;
        if (c.deadlineMs > 0)
            bounds.deadline = Clock::now() + std::chrono::milliseconds(c.deadlineMs);
        RecordingSink sink;
        Received r = Receive(server, path, bounds, sink, 1000);
        EXPECT_EQ(r.got.end, End::Failed);
        EXPECT_EQ(r.got.error, inet::kErrorTimeout);
        EXPECT_GE(r.ms, c.atLeastMs);
        EXPECT_LT(r.ms, c.boundMs + kSlackMs);
        EXPECT_GE(sink.bytes.size(), c.handedAtLeast);
        EXPECT_EQ(static_cast<int64_t>(sink.bytes.size()), r.got.size);
        std::printf("[ figures  ] %s: %lld ms, %zu bytes handed\n", c.name,
                    static_cast<long long>(r.ms), sink.bytes.size());
    }
}

// A peer's announced length takes no memory before its bytes come: 1 GiB announced, 100 bytes
// sent, the largest body above it.
TEST_F(NetReceiveTest, AnAnnouncedLengthMakesNoMemoryResident) {
    server.Answer("/short", ShortOf(1ull << 30, 100));
    net::NetBounds bounds = TightBounds();
    bounds.maxBodyBytes = 2u << 30;
    RecordingSink sink;
    ResidentGrowth growth;
    Received r = Receive(server, "/short", bounds, sink);
    uint64_t grew = growth.Stop();
    EXPECT_EQ(r.got.end, End::Failed);
    EXPECT_EQ(sink.announced, int64_t{1} << 30);
    EXPECT_EQ(sink.bytes, std::string(100, 's'));
    if (growth.Readable()) {
        EXPECT_LT(grew, 16u << 20) << "resident memory grew by " << grew;
    }
}

} // namespace
