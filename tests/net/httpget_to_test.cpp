// The binary-safe fetch (nsvc_http_get_to) and the first answer's status (nsvc_http_get_status)
// against a real loopback server: hostile bodies first (NULs, lying lengths, bad chunks), sinks
// that stop or are missing, the bounds, then the results they share with the text fetch.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

#include <nativesvc/httpget.h>
#include <nativesvc/nativesvc.h>
#include <nativesvc/settings.h>
#include "support/httpserver.h"
#include "support/logcapture.h"
#include "support/platform_info.h"
#include "support/tempdir.h"

namespace {

using nsvc::test::HttpAnswer;
using nsvc::test::LoopbackHttpServer;
using Hostile = HttpAnswer::Hostile;
using Clock = std::chrono::steady_clock;
using namespace std::string_literals;

// 1048576 bytes, small enough for an endless body to reach it quickly and well above the 100000
// bytes of the ordinary large bodies.
constexpr int kMaxBodyBytes = 1 << 20;
constexpr int kTransferMs = 4000;
// 6500 ms: the transfer bound plus 2.5 seconds of slack. A call that takes longer was not ended by
// its own bound.
constexpr auto kHangGuard = std::chrono::milliseconds(kTransferMs + 2500);

// What a sink saw, and when it asks to stop.
struct Seen {
    int begins = 0;
    // -7 means that begin never ran. It cannot be 0 or -1, because a status of 0 stands for "no
    // answer" and a length of -1 for "not announced".
    int32_t status = -7;
    int64_t length = -7;
    std::string bytes;
    std::vector<int32_t> pieces;
    bool stopAtBegin = false;
    int stopAfterPieces = -1; ///< stop on this piece (1: the first); -1 never
};

// Counts the call before it decides, so a begin that stops the transfer is still seen. For these C
// callbacks 0 means go on and anything else here means stop.
int32_t OnBegin(void* context, int32_t status, int64_t length) {
    Seen& s = *static_cast<Seen*>(context);
    ++s.begins;
    s.status = status;
    s.length = length;
    return s.stopAtBegin ? 1 : 0;
}

// The bytes are recorded before the decision, so the piece that stops is counted too. With
// stopAfterPieces at -1 the comparison never holds, as the count is at least 1 by then.
int32_t OnPiece(void* context, const void* data, int32_t size) {
    Seen& s = *static_cast<Seen*>(context);
    s.bytes.append(static_cast<const char*>(data), static_cast<size_t>(size));
    s.pieces.push_back(size);
    return static_cast<int>(s.pieces.size()) == s.stopAfterPieces ? 1 : 0;
}

// The fetch with a sink over \p seen. \returns the result; \p status the first answer's status.
int32_t GetTo(const std::string& url, Seen& seen, int32_t& status) {
    // The sink lives on this stack frame and points at the caller's Seen, which is enough because
    // the call returns when the transfer is over.
    nsvc_http_sink sink = {&seen, OnBegin, OnPiece};
    // Preset to a value no answer has. Rows that expect 0 thereby check that the call writes the
    // status even when there was no answer.
    status = -7;
    return nsvc_http_get_to(url.c_str(), &sink, &status);
}

HttpAnswer Page(int status, std::string body, std::vector<std::string> headers = {},
                bool contentLength = true) {
    HttpAnswer a;
    a.status = status;
    a.body = std::move(body);
    a.headers = std::move(headers);
    // False keeps the server from adding a Content-Length of its own, so a test can leave the
    // length out or lie about it in the headers.
    a.contentLength = contentLength;
    return a;
}

// A body sent as it is, framed by \p headers alone and ended by the close.
HttpAnswer Raw(std::string body, std::vector<std::string> headers) {
    return Page(200, std::move(body), std::move(headers), false);
}

// Bytes 0 to 255 over and over, NULs among them, \p size in all.
std::string Binary(size_t size) {
    std::string bytes(size, '\0');
    // 7 is odd, so each run of 256 bytes holds every value once, and i / 256 moves each run on by
    // one: index 0 gives 0, index 256 gives 1. Index 20000 gives 46, so a piece lost or out of
    // place changes the result.
    for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>((i * 7 + i / 256) & 0xFF);
    return bytes;
}

// \p body under a Content-Length of \p announced, then the connection reset.
HttpAnswer ResetAfter(std::string body, uint64_t announced) {
    HttpAnswer a = Page(200, std::move(body));
    a.hostile = HttpAnswer::Hostile::ResetMidBody;
    // Must be larger than the body: the reset then falls inside what was promised and cannot pass
    // for a normal end.
    a.announcedLength = announced;
    return a;
}

// Lowers the bounds for every test here, so that endless or stuck transfers end within seconds.
// The tests use their own server, but the settings go through the shared settings calls.
class HttpGetToTest : public nsvc::test::TempDirTest {
  protected:
    void SetUp() override {
        TempDirTest::SetUp();
        ASSERT_TRUE(server.Ok()) << server.Error();
        WriteSettingInt("INTERNET", "MaxBodyBytes", kMaxBodyBytes);
        WriteSettingInt("INTERNET", "TransferTimeoutMs", kTransferMs);
        WriteSettingInt("INTERNET", "ConnectTimeoutMs", 3000);
    }
    void TearDown() override {
        // Fixed values again and not remembered ones; 256 << 20 is 268435456 bytes.
        WriteSettingInt("INTERNET", "MaxBodyBytes", 256 << 20);
        WriteSettingInt("INTERNET", "TransferTimeoutMs", 300000);
        WriteSettingInt("INTERNET", "ConnectTimeoutMs", 60000);
        TempDirTest::TearDown();
    }
    LoopbackHttpServer server;
};

// One answer and what the sink must see of it. The status is checked twice, as the call's output
// and as the value given to begin.
struct BodyCase {
    const char* name;
    HttpAnswer answer;
    int32_t result;
    int32_t status;
    int begins;          ///< times begin was called (0 or 1)
    int64_t length;      ///< the length begin was given
    std::string bytes;   ///< every byte handed over
    bool cutOff = false; ///< result 2 after some bytes: only a prefix of \p bytes is required
    /// A broken chunked framing: WinINet (Wine's) takes a chunk size that is no number, too
    /// large or beyond 64 bits, and a close inside a chunk, for the end of the body, and tells
    /// the client nothing; only libcurl reports it.
    bool badChunks = false;
};

// A length begin can trust is passed on, and -1 is given when the body is chunked or ended by the
// close. A body that ends before its framing says so is result 2, though its first bytes may
// already be with the sink.
TEST_F(HttpGetToTest, HostileBodiesKeepEveryByteOrFail) {
    // The s suffix keeps all 7 bytes; as a plain C string the literal would end after "a".
    const std::string nuls("a\0b\0\0c\0"s);
    const std::string big = Binary(70001);
    const BodyCase cases[] = {
        {"NULs kept", Page(200, nuls), 0, 200, 1, 7, nuls},
        {"a binary body in several pieces", Page(200, big), 0, 200, 1, 70001, big},
        {"a NUL as the whole body", Page(200, "\0"s), 0, 200, 1, 1, "\0"s},
        {"an empty body", Page(200, ""), 0, 200, 1, 0, ""},
        {"no length, the close ends it", Page(200, nuls, {}, false), 0, 200, 1, -1, nuls},
        {"a length longer than the body", Raw("0123456789", {"Content-Length: 100"}), 2, 200, 1,
         100, "0123456789", true},
        {"a reset in the body", ResetAfter(big, 1000000), 2, 200, 1, 1000000, big, true},
        {"a reset in the first piece", ResetAfter("abc", 100), 2, 200, 1, 100, "abc", true},
        {"a length shorter than the body", Raw("abc\0defgh"s, {"Content-Length: 4"}), 0, 200, 1, 4,
         "abc\0"s},
        {"chunked", Raw("3\r\na\0c\r\n0\r\n\r\n"s, {"Transfer-Encoding: chunked"}), 0, 200, 1, -1,
         "a\0c"s},
        {"a chunk size that is no number",
         Raw("zz\r\nabc\r\n0\r\n\r\n", {"Transfer-Encoding: chunked"}), 2, 200, 1, -1, "", true,
         true},
        {"a chunk larger than what comes", Raw("ffff\r\nabc", {"Transfer-Encoding: chunked"}), 2,
         200, 1, -1, "abc", true, true},
        {"a chunk size beyond 64 bits",
         Raw("1ffffffffffffffffffff\r\nabc\r\n0\r\n\r\n", {"Transfer-Encoding: chunked"}), 2, 200,
         1, -1, "", true, true},
    };
    for (const BodyCase& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.badChunks && nsvc::test::OnWindows()) continue; // see BodyCase::badChunks
        server.Answer("/body", c.answer);
        Seen seen;
        int32_t status = 0;
        // The clock starts anew for each row, so one slow answer cannot use up the time of the
        // next.
        auto started = Clock::now();
        EXPECT_EQ(GetTo(server.Url("/body"), seen, status), c.result);
        EXPECT_LT(Clock::now() - started, kHangGuard);
        EXPECT_EQ(status, c.status);
        EXPECT_EQ(seen.begins, c.begins);
        if (c.begins > 0) {
            EXPECT_EQ(seen.status, c.status);
            EXPECT_EQ(seen.length, c.length);
        }
        // How much arrives before a broken transfer is noticed depends on timing, so just the part
        // received is compared. Bytes beyond the expected ones still fail: substr stops at the end
        // of c.bytes, and a row with "" accepts nothing at all.
        std::string expected = c.cutOff ? c.bytes.substr(0, seen.bytes.size()) : c.bytes;
        EXPECT_EQ(seen.bytes, expected);
        // A piece is never empty and holds at most 20000 bytes, so a receiver can rely on a fixed
        // upper size.
        for (int32_t size : seen.pieces) {
            EXPECT_GT(size, 0);
            EXPECT_LE(size, 20000);
        }
    }
}

TEST_F(HttpGetToTest, ASinkThatStopsEndsTheTransferAtOnce) {
    HttpAnswer endless;
    // This body never ends by itself, so the expected result can come about just through the
    // sink's stop and not through the end of the data.
    endless.hostile = Hostile::EndlessChunked;
    endless.dripBytes = 4096;
    endless.dripIntervalMs = 0;
    server.Answer("/endless", endless);
    // At no more than 20000 bytes a piece this takes five pieces or more, so stopping at the third
    // leaves some that must not be delivered.
    server.Answer("/big", Page(200, Binary(100000)));
    struct {
        const char* name;
        const char* path;
        bool stopAtBegin;
        int stopAfterPieces;
        size_t pieces; ///< pieces handed over in all
    } cases[] = {
        {"begin stops", "/big", true, -1, 0},
        {"the first piece stops", "/big", false, 1, 1},
        {"the first piece of an endless body stops", "/endless", false, 1, 1},
        {"the third piece stops", "/big", false, 3, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Seen seen;
        seen.stopAtBegin = c.stopAtBegin;
        seen.stopAfterPieces = c.stopAfterPieces;
        int32_t status = 0;
        auto started = Clock::now();
        EXPECT_EQ(GetTo(server.Url(c.path), seen, status), NSVC_HTTP_STOPPED);
        EXPECT_LT(Clock::now() - started, kHangGuard);
        // The status is known once the headers are in, and a later stop does not take it back.
        EXPECT_EQ(status, 200);
        EXPECT_EQ(seen.begins, 1);
        EXPECT_EQ(seen.pieces.size(), c.pieces) << "nothing is handed over after a stop";
    }
}

TEST_F(HttpGetToTest, AMissingSinkOrCallbackIsRefusedBeforeAnythingIsSent) {
    server.Answer("/page", Page(200, "page"));
    const std::string url = server.Url("/page");
    Seen seen;
    // Used for the rows without a status or a URL, so that each row lacks exactly one thing and
    // the refusal can be put down to it.
    nsvc_http_sink whole = {&seen, OnBegin, OnPiece};
    nsvc_http_sink noBegin = {&seen, nullptr, OnPiece};
    nsvc_http_sink noPiece = {&seen, OnBegin, nullptr};
    int32_t status = 0;
    struct {
        const char* name;
        const char* url;
        const nsvc_http_sink* sink;
        int32_t* status;
    } cases[] = {
        {"no sink", url.c_str(), nullptr, &status},   {"no begin", url.c_str(), &noBegin, &status},
        {"no piece", url.c_str(), &noPiece, &status}, {"no status", url.c_str(), &whole, nullptr},
        {"no URL", nullptr, &whole, &status},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(nsvc_http_get_to(c.url, c.sink, c.status), NSVC_E_ARGUMENT);
    }
    // One Seen serves all the rows, so this single check covers every refused call. The empty
    // request list below adds that the server was not contacted either.
    EXPECT_EQ(seen.begins, 0);
    EXPECT_TRUE(server.Requests("/page").empty());
    // The text variant follows the same rule for its three pointers. The handle belongs to the
    // test and is freed even though no call used it.
    nsvc_text* text = nsvc_text_new();
    EXPECT_EQ(nsvc_http_get_status(url.c_str(), text, nullptr), NSVC_E_ARGUMENT);
    EXPECT_EQ(nsvc_http_get_status(url.c_str(), nullptr, &status), NSVC_E_ARGUMENT);
    EXPECT_EQ(nsvc_http_get_status(nullptr, text, &status), NSVC_E_ARGUMENT);
    nsvc_text_free(text);
    EXPECT_TRUE(server.Requests("/page").empty());
}

// An announced length over the bound is refused before begin runs. Without one, the excess shows
// up while reading, so begin has run and up to 1048576 bytes may have been handed over before
// result 2.
TEST_F(HttpGetToTest, NeverHandsOverMoreThanTheLargestBody) {
    HttpAnswer endless;
    endless.hostile = Hostile::EndlessChunked;
    // 128 of these 8192-byte portions reach the bound, and with no pause between them the size
    // ends the transfer and not the clock.
    endless.dripBytes = 8192;
    endless.dripIntervalMs = 0;
    struct {
        const char* name;
        HttpAnswer answer;
        int begins;
    } cases[] = {
        {"exactly the largest", Page(200, Binary(kMaxBodyBytes)), 1},
        {"one byte more, announced", Page(200, Binary(kMaxBodyBytes + 1)), 0},
        {"one byte more, unannounced", Page(200, Binary(kMaxBodyBytes + 1), {}, false), 1},
        {"an endless body", endless, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        server.Answer("/body", c.answer);
        Seen seen;
        int32_t status = 0;
        // The endless answer has an empty body string, so its size alone would make it look as if
        // it fits; the check for a hostile answer rules that out.
        bool fits = c.answer.hostile == Hostile::None && c.answer.body.size() <= kMaxBodyBytes;
        auto started = Clock::now();
        EXPECT_EQ(GetTo(server.Url("/body"), seen, status), fits ? 0 : 2);
        EXPECT_LT(Clock::now() - started, kHangGuard);
        EXPECT_EQ(seen.begins, c.begins);
        // Holds for the failing rows too: the byte that exceeds the bound must not reach the sink
        // before the call fails.
        EXPECT_LE(seen.bytes.size(), static_cast<size_t>(kMaxBodyBytes));
        if (fits) {
            EXPECT_EQ(seen.bytes, c.answer.body);
        }
    }
}

// The same answers through the text fetch, the text fetch with its status, and the sink: the
// same result and status, the text as it always was, the sink with every byte.
TEST_F(HttpGetToTest, SharesTheTextFetchsResultsAndTellsTheStatus) {
    server.Answer("/ok", Page(200, "fine\0tail"s));
    server.Answer("/error", Page(500, "<h1>broken</h1>"));
    server.Answer("/gone", Page(404, "no such page"));
    server.Answer("/locked", Page(401, "who are you"));
    server.Answer("/busy", Page(503, "later", {"Retry-After: 30"}));
    // 25 lines of a little over 1000 characters make a header block beyond 20000 bytes, so it has
    // to be handed over in more than one piece.
    std::vector<std::string> manyLines;
    for (int i = 0; i < 25; ++i)
        manyLines.push_back("X-Line-" + std::to_string(i) + ": " + std::string(1000, 'h'));
    server.Answer("/busier", Page(503, "later", manyLines));
    const std::string busierBlock = Page(503, "later", manyLines).HeaderBlock() + "\r\n";
    server.Answer("/moved", Page(302, "", {"Location: " + server.Url("/ok")}));
    server.Answer("/twice", Page(301, "", {"Location: " + server.Url("/moved")}));
    const std::string unreachable =
        "http://127.0.0.1:" + std::to_string(LoopbackHttpServer::UnusedPort()) + "/";
    const std::string busyBlock = Page(503, "later", {"Retry-After: 30"}).HeaderBlock() + "\r\n";
    // The status is that of the first answer: a followed redirect tells 302 although the body came
    // with a 200, and 0 means that there was no answer. Failure markers go into the text alone, so
    // those rows expect no bytes at the sink.
    struct {
        const char* name;
        std::string url;
        int32_t result;
        int32_t status;
        std::string text; ///< after the text fetch; "" for a marker line (checked apart)
        std::string bytes;
    } cases[] = {
        {"200", server.Url("/ok"), 0, 200, "fine", "fine\0tail"s},
        {"500 with its page", server.Url("/error"), 0, 500, "<h1>broken</h1>", "<h1>broken</h1>"},
        {"404", server.Url("/gone"), -1, 404, "", ""},
        {"401", server.Url("/locked"), 0, 401, "", ""},
        {"503", server.Url("/busy"), -2, 503, busyBlock, busyBlock},
        {"503 with a header block of several pieces", server.Url("/busier"), -2, 503, busierBlock,
         busierBlock},
        {"a redirect", server.Url("/moved"), 0, 302, "fine", "fine\0tail"s},
        {"two redirects", server.Url("/twice"), 2, 301, "*ERR:HTTPSTATUS:302\r\n", ""},
        {"https", "https://127.0.0.1/", 1, 0, "", ""},
        {"not a URL", "nonsense", 1, 0, "", ""},
        {"unreachable", unreachable, 2, 0, "*ERR:", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        nsvc_text* plain = nsvc_text_new();
        nsvc_text* text = nsvc_text_new();
        int32_t status = -7;
        EXPECT_EQ(nsvc_http_get(c.url.c_str(), plain), c.result);
        EXPECT_EQ(nsvc_http_get_status(c.url.c_str(), text, &status), c.result);
        EXPECT_EQ(status, c.status);
        // Taken with its length, so that "fine" really ends there and the part behind the NUL is
        // not merely hidden.
        std::string got(nsvc_text_data(text), static_cast<size_t>(nsvc_text_length(text)));
        // For the unreachable server just the start "*ERR:" is compared, since the code and
        // message after it are the platform's. The other rows are compared in full below.
        EXPECT_EQ(got.substr(0, c.text.size()), c.text);
        if (c.text != "*ERR:") {
            EXPECT_EQ(got, c.text);
        }
        EXPECT_EQ(std::string(nsvc_text_data(plain), static_cast<size_t>(nsvc_text_length(plain))),
                  got);
        nsvc_text_free(plain);
        nsvc_text_free(text);
        Seen seen;
        EXPECT_EQ(GetTo(c.url, seen, status), c.result);
        EXPECT_EQ(status, c.status);
        EXPECT_EQ(seen.bytes, c.bytes);
        // Begin runs when there is something to hand over: a body that was read, or the header
        // block of a 503. A 401 is result 0 but reads nothing, so it must not call begin.
        bool delivers = c.result == 0 && c.status != 401;
        EXPECT_EQ(seen.begins, delivers || c.result == -2 ? 1 : 0);
        if (c.result == -2) {
            // A 503's length is that of the header block being delivered, not the Content-Length
            // of the page behind it.
            EXPECT_EQ(seen.length, static_cast<int64_t>(c.bytes.size()));
        }
        for (int32_t size : seen.pieces) EXPECT_LE(size, 20000);
    }
}

// The text fetch shows each piece to its watcher before the cut at the first NUL; a watcher
// that stops ends it with the pieces appended so far.
TEST_F(HttpGetToTest, TheTextFetchShowsItsPiecesToAWatcher) {
    // For these C++ receivers true means go on, the reverse of the C callbacks above, where 0
    // does.
    struct Watch : CHttpBodySink {
        std::string bytes;
        int begins = 0;
        size_t stopAt = 0; ///< stop once this many bytes were seen; 0 never
        bool Begin(DWORD, int64_t) override {
            ++begins;
            return true;
        }
        bool Piece(const char* data, unsigned size) override {
            bytes.append(data, size);
            // The count includes the piece just added, so a stopAt of 1 stops at the first piece,
            // whatever its size.
            return stopAt == 0 || bytes.size() < stopAt;
        }
    };
    // The NUL sits at index 30000 of 60002 bytes. The second piece covers 20000 to 39999 and keeps
    // 10000 x; its NUL, the y and 9998 z are dropped. The z from index 40000 on, 20002 of them,
    // follow whole.
    const std::string big = std::string(30000, 'x') + "\0y"s + std::string(30000, 'z');
    server.Answer("/big", Page(200, big));
    Watch all;
    CTxt text("prefix|");
    DWORD status = 0;
    EXPECT_EQ(HttpGet(server.Url("/big").c_str(), text, status, &all), 0);
    EXPECT_EQ(status, 200u);
    EXPECT_EQ(all.begins, 1);
    // The watcher gets every byte, the NUL and what follows it included, although the text loses
    // part of that piece.
    EXPECT_EQ(all.bytes, big);
    EXPECT_EQ(std::string(text.Text()),
              "prefix|" + std::string(30000, 'x') + std::string(20002, 'z'))
        << "the second piece of 20000 bytes is cut at its NUL, the pieces after it are whole";

    Watch stopping;
    stopping.stopAt = 1;
    CTxt cut;
    EXPECT_EQ(HttpGet(server.Url("/big").c_str(), cut, status, &stopping), kHttpGetStopped);
    EXPECT_EQ(cut.Length(), 0) << "the piece that stopped is not appended";
}

// A receiver's pieces may be handed over from inside the platform's transfer (libcurl's
// delivery): what it throws must reach the caller as it was, and leave nothing behind.
TEST_F(HttpGetToTest, WhatAReceiverThrowsReachesTheCaller) {
    struct Throwing : CHttpBodySink {
        bool atBegin = false;
        int pieces = 0;
        bool Begin(DWORD, int64_t) override {
            if (atBegin) throw std::runtime_error("begin");
            return true;
        }
        bool Piece(const char*, unsigned) override {
            // The count goes up before the throw, so the throwing piece is included, and a third
            // call after it would show as 3.
            if (++pieces == 2) throw std::runtime_error("piece");
            return true;
        }
    };
    server.Answer("/big", Page(200, Binary(100000)));
    // Built by a lambda that is called on the spot, which keeps the half-filled answer out of the
    // test's scope.
    server.Answer("/endless", [] {
        HttpAnswer a;
        a.hostile = Hostile::EndlessChunked;
        a.dripBytes = 4096;
        a.dripIntervalMs = 0;
        return a;
    }());
    struct {
        const char* name;
        const char* path;
        bool atBegin;
        bool textFetch; ///< HttpGet with the receiver as its watcher, else HttpGetTo
        const char* what;
        int pieces; ///< pieces handed over, the one that threw included
    } cases[] = {
        {"begin throws", "/big", true, false, "begin", 0},
        {"the second piece throws", "/big", false, false, "piece", 2},
        {"the second piece of an endless body throws", "/endless", false, false, "piece", 2},
        {"the text fetch's watcher throws at begin", "/big", true, true, "begin", 0},
        {"the text fetch's watcher throws at a piece", "/endless", false, true, "piece", 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Throwing sink;
        sink.atBegin = c.atBegin;
        DWORD status = 0;
        CTxt text;
        // Stays empty when nothing is thrown. No row expects an empty text, so a swallowed
        // exception fails the comparison below.
        std::string what;
        auto started = Clock::now();
        try {
            if (c.textFetch)
                HttpGet(server.Url(c.path).c_str(), text, status, &sink);
            else
                HttpGetTo(server.Url(c.path).c_str(), sink, status);
        } catch (const std::runtime_error& e) {
            what = e.what();
        }
        EXPECT_LT(Clock::now() - started, kHangGuard);
        // Catching std::runtime_error and comparing its text shows that the exception arrives with
        // its type and message, not turned into a result code.
        EXPECT_EQ(what, c.what);
        EXPECT_EQ(sink.pieces, c.pieces) << "nothing is handed over after a throw";
    }
    // Runs after five aborted transfers and needs the full body, so state or an exception left
    // over from one of them would show here.
    Seen seen;
    int32_t status = 0;
    EXPECT_EQ(GetTo(server.Url("/big"), seen, status), 0) << "a later fetch is untouched";
    EXPECT_EQ(seen.bytes, Binary(100000));
}

} // namespace
