// The internet classes against a real loopback server: status, raw header block, bodies read
// as they arrive, headers sent, and failures as CInternetException with the layer's numbers.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <tuple>

#include <nativesvc/internet.h>
#include "support/httpserver.h"
#include <nativesvc/ctxt.h>
#include "platform/internet.h"

namespace {

namespace inet = nsvc::platform::inet;
using nsvc::test::HttpAnswer;
using nsvc::test::LoopbackHttpServer;

// Most of the work is shared through this fixture: a test registers canned answers on the server,
// Send() opens and sends a GET through session, connection and file, and ReadBody() drains the
// result. Answers have to be registered before the request goes out. ErrorOf() turns a thrown
// exception into a number that can be compared. Two tests build their own connection instead, one
// to hold two requests open at once and one to aim at a port nobody serves.
class InternetClassesTest : public ::testing::Test {
  protected:
    // A fatal failure here keeps the test body from running, so no test talks to a server that did
    // not start.
    void SetUp() override { ASSERT_TRUE(server.Ok()) << server.Error(); }

    // A sent GET for `path` on the server, with short time-outs on the connection.
    std::unique_ptr<CHttpFile> Send(const std::string& path, DWORD receiveMs = 5000,
                                    const char* headers = nullptr) {
        // Replaces the fixture's connection and destroys the previous one, so finish with a file
        // from an earlier Send() before calling it again.
        connection.reset(session.GetHttpConnection("127.0.0.1", static_cast<WORD>(server.Port())));
        connection->SetOption(inet::kOptionConnectTimeout, 5000);
        connection->SetOption(inet::kOptionReceiveTimeout, receiveMs);
        // With automatic redirects off, a 3xx answer would reach the test itself instead of being
        // followed.
        std::unique_ptr<CHttpFile> file(connection->OpenRequest(
            "GET", path.c_str(), 1, inet::kFlagReload | inet::kFlagNoAutoRedirect));
        file->SetOption(inet::kOptionReceiveTimeout, receiveMs);
        if (headers != nullptr) file->AddRequestHeaders(headers, inet::kAddReqFlagAddIfNew);
        file->SendRequest();
        return file;
    }

    // Runs `call` and returns the error number of the CInternetException it throws (0: none).
    template <class Call>
    DWORD ErrorOf(Call call) {
        // The exception is thrown as a pointer and must be released with Delete(), so the number
        // is copied out first. Other exception types are not caught and fail the test.
        try {
            call();
        } catch (CInternetException* e) {
            DWORD error = e->m_dwError;
            CTxt message;
            EXPECT_TRUE(e->GetErrorMessage(message));
            EXPECT_FALSE(message.IsEmpty());
            e->Delete();
            return error;
        }
        return 0;
    }

    // Members are destroyed in reverse order: the connection goes before the session it came from,
    // and the server outlives both.
    LoopbackHttpServer server;
    CInternetSession session{"INET_TEST", 1, inet::kOpenTypePreconfig, inet::kFlagDontCache};
    std::unique_ptr<CHttpConnection> connection;
};

// Reads until Read() returns 0, which marks the end of the body. The non-zero counts go into
// `sizes` when it is given. The guard bounds the loop, so a body that never ends gives a wrong
// result rather than a hang.
std::string ReadBody(CHttpFile& file, unsigned chunk, std::vector<unsigned>* sizes = nullptr) {
    std::string body;
    std::string buffer(chunk, '\0');
    for (int guard = 0; guard < 100000; ++guard) {
        unsigned n = file.Read(buffer.data(), chunk);
        if (n == 0) break;
        if (sizes) sizes->push_back(n);
        body.append(buffer.data(), n);
    }
    return body;
}

TEST_F(InternetClassesTest, AnswersStatusHeadersAndBody) {
    HttpAnswer page;
    page.headers = {"Content-Type: text/plain", "X-Test: one"};
    page.body = "hello, loopback\n";
    server.Answer("/page", page);

    auto file = Send("/page?x=1", 5000, "Accept: text/*\r\nX-Asked: yes\r\n");
    DWORD status = 0;
    ASSERT_TRUE(file->QueryInfoStatusCode(status));
    EXPECT_EQ(status, 200u);
    CTxt headers;
    ASSERT_TRUE(file->QueryInfo(inet::kQueryRawHeadersCrlf, headers));
    // The raw block is expected to carry one more CRLF than HeaderBlock(), the empty line that
    // closes the headers.
    EXPECT_EQ(std::string(headers.Text()), page.HeaderBlock() + "\r\n") << headers.Text();
    EXPECT_EQ(ReadBody(*file, 20000), page.body);

    // The answer is registered and looked up by path alone, while the recorded target keeps the
    // query string.
    auto seen = server.Requests("/page");
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].method, "GET");
    EXPECT_EQ(seen[0].target, "/page?x=1");
    EXPECT_EQ(seen[0].Header("User-Agent"), "INET_TEST");
    EXPECT_EQ(seen[0].Header("Accept"), "text/*");
    EXPECT_EQ(seen[0].Header("X-Asked"), "yes");
}

TEST_F(InternetClassesTest, HandsOutALargeBodyInFullReads) {
    HttpAnswer big;
    big.body = "0123456789abcdefghijklmnopqrstuvwxyz\n";
    big.bodySize = 250000;
    server.Answer("/big", big);
    auto file = Send("/big");
    std::vector<unsigned> sizes;
    std::string body = ReadBody(*file, 20000, &sizes);
    ASSERT_EQ(body.size(), 250000u);
    // Samples 26 positions. The pattern is 37 bytes long and 9973 leaves a remainder of 20 when
    // divided by 37, so successive samples fall on different characters and a shifted or repeated
    // block would show.
    for (size_t i = 0; i < body.size(); i += 9973)
        ASSERT_EQ(body[i], big.body[i % big.body.size()]) << "at " << i;
    // 250000 bytes in reads of 20000 make 12 full reads and a last one of 10000, 13 in total; the
    // closing read of 0 is not recorded.
    ASSERT_EQ(sizes.size(), 13u);
    for (size_t i = 0; i + 1 < sizes.size(); ++i) EXPECT_EQ(sizes[i], 20000u);
    EXPECT_EQ(sizes.back(), 10000u);
}

TEST_F(InternetClassesTest, TwoOpenRequestsOnOneThreadKeepTheirOwnBodies) {
    HttpAnswer a, b;
    a.body = "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa\n";
    a.bodySize = 900000; // more than the transfer keeps aside while nobody reads it
    b.body = "bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb\n";
    b.bodySize = 700000;
    server.Answer("/a", a);
    server.Answer("/b", b);
    std::unique_ptr<CHttpConnection> c(
        session.GetHttpConnection("127.0.0.1", static_cast<WORD>(server.Port())));
    std::unique_ptr<CHttpFile> fa(c->OpenRequest("GET", "/a", 1, inet::kFlagReload));
    std::unique_ptr<CHttpFile> fb(c->OpenRequest("GET", "/b", 1, inet::kFlagReload));
    // Both requests are sent before either body is read, so the two transfers are open together.
    fa->SendRequest();
    fb->SendRequest();
    std::string bodyA, bodyB;
    std::string buffer(20000, '\0');
    bool endA = false, endB = false;
    for (int guard = 0; guard < 1000 && !(endA && endB); ++guard) {
        // std::tie holds references, so assigning to `end` or appending to `body` changes endA or
        // bodyA themselves. Reads alternate between the files until both have returned 0; a
        // finished file is skipped.
        for (auto [file, body, end] : {std::tie(fa, bodyA, endA), std::tie(fb, bodyB, endB)}) {
            if (end) continue;
            unsigned n = file->Read(buffer.data(), 20000);
            end = n == 0;
            body.append(buffer.data(), n);
        }
    }
    ASSERT_TRUE(endA && endB);
    ASSERT_EQ(bodyA.size(), a.bodySize);
    ASSERT_EQ(bodyB.size(), b.bodySize);
    // The two bodies share only the newline, so a single byte that strayed from the other transfer
    // is found here.
    EXPECT_EQ(bodyA.find_first_not_of("a\n"), std::string::npos);
    EXPECT_EQ(bodyB.find_first_not_of("b\n"), std::string::npos);
}

TEST_F(InternetClassesTest, BodyWithoutLengthEndsAtTheClose) {
    HttpAnswer open;
    // Without a Content-Length the client cannot know the size in advance; only the closed
    // connection ends the body.
    open.contentLength = false;
    open.body = std::string(30000, 'q');
    server.Answer("/open", open);
    auto file = Send("/open");
    EXPECT_EQ(ReadBody(*file, 20000), open.body);
}

TEST_F(InternetClassesTest, UnreachableServerFailsTheSendWithCannotConnect) {
    int port = LoopbackHttpServer::UnusedPort();
    ASSERT_NE(port, 0);
    std::unique_ptr<CHttpConnection> c(
        session.GetHttpConnection("127.0.0.1", static_cast<WORD>(port)));
    std::unique_ptr<CHttpFile> file(c->OpenRequest("GET", "/", 1, inet::kFlagReload));
    // Only SendRequest() runs inside ErrorOf(), so an exception from opening the connection or the
    // request would fail the test. A send that succeeded would give 0 and fail the comparison.
    EXPECT_EQ(ErrorOf([&] { file->SendRequest(); }), inet::kErrorCannotConnect);
}

TEST_F(InternetClassesTest, StallingServerEndsWithTheTimeOut) {
    HttpAnswer before, middle;
    before.stall = HttpAnswer::Stall::BeforeHeaders;
    middle.stall = HttpAnswer::Stall::MidBody;
    middle.body = std::string(50000, 'm');
    // The 1000 bytes sent before the stall are fewer than one 20000-byte read asks for, so the
    // reader is left waiting for more.
    middle.stallAfterBytes = 1000;
    server.Answer("/before", before);
    server.Answer("/middle", middle);

    auto started = std::chrono::steady_clock::now();
    DWORD error = ErrorOf([&] { Send("/before", 300); });
    // Wine's WinINet ends a send whose answer never comes with "connection aborted".
    EXPECT_TRUE(error == inet::kErrorTimeout || error == inet::kErrorConnectionAborted)
        << "stalled before the headers: " << error;

    // This send lies outside ErrorOf() because the headers do arrive; the time-out is expected
    // only while reading the body.
    auto file = Send("/middle", 300);
    std::string got;
    error = ErrorOf([&] { got = ReadBody(*file, 20000); });
    EXPECT_EQ(error, inet::kErrorTimeout) << "stalled in the body";
    auto waited = std::chrono::steady_clock::now() - started;
    // The clock covers both stalls. Had either call waited for the server to give up, the total
    // would exceed half the stall limit.
    EXPECT_LT(waited, std::chrono::seconds(LoopbackHttpServer::kStallLimitMs / 1000 / 2))
        << "the time-outs ended both calls, not the server's stall limit";
}

} // namespace
