// HttpGet against a real loopback server: results, the exact text after each call, and the log
// lines under "HTTP", for answers, redirects, unreachable servers and stalls.
#include <nativesvc/httpget.h>

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "platform/environment.h"
#include "platform/internet.h"
#include <nativesvc/settings.h>
#include "support/httpserver.h"
#include "support/logcapture.h"
#include "support/platform_info.h"
#include "support/tempdir.h"

namespace {

namespace inet = nsvc::platform::inet;
using nsvc::test::HttpAnswer;
using nsvc::test::LogCapture;
using nsvc::test::LoopbackHttpServer;
using Lines = std::vector<std::string>;

// Fields not set here, such as the stall and the separate body size, keep HttpAnswer's defaults;
// tests that need them set them on the returned copy.
HttpAnswer Page(int status, std::string body, std::vector<std::string> headers = {}) {
    HttpAnswer a;
    a.status = status;
    a.body = std::move(body);
    a.headers = std::move(headers);
    return a;
}

// The expected wording comes from the platform's own message lookup instead of literals, so the
// comparisons hold whatever text the platform has for the code.
std::string Message(DWORD error) {
    char text[1025];
    nsvc::platform::NetErrorMessage(error, text, sizeof text);
    return text;
}

// Rebuilds the one-line text a failed fetch leaves behind: code 12029 gives "*ERR:12029:", then
// the message, then CR LF. Tests compare it with the whole text, so anything left in front of it
// would fail them.
std::string Marker(DWORD error) {
    return "*ERR:" + std::to_string(error) + ":" + Message(error) + "\r\n";
}

// GoogleTest builds a new fixture object for each test, so answers and recorded requests start
// empty every time. The timeouts are different: they are written through the settings calls and
// have to be put back by hand.
class HttpGetTest : public nsvc::test::TempDirTest {
  protected:
    void SetUp() override {
        TempDirTest::SetUp();
        // A fatal failure here makes GoogleTest skip the test body but still run TearDown, which
        // therefore has to cope with a log that was never created.
        ASSERT_TRUE(server.Ok()) << server.Error();
        // Five seconds each is ample for loopback, and a fetch that hangs ends sooner than under
        // the values TearDown writes.
        SetTimeouts(5000, 5000);
        log = std::make_unique<LogCapture>(File("http.log"));
        ASSERT_TRUE(log->Ok());
    }
    void TearDown() override {
        // The capture goes before the base class tears down, the reverse of the order in SetUp.
        // Resetting an empty pointer does nothing, which covers a SetUp that stopped early.
        log.reset();
        // These are fixed values, not ones remembered from before the test. They undo both SetUp's
        // bounds and the much shorter ones the stall test sets.
        SetTimeouts(60000, 30000);
        TempDirTest::TearDown();
    }
    static void SetTimeouts(int connectMs, int receiveMs) {
        WriteSettingInt("INTERNET", "ConnectTimeoutMs", connectMs);
        WriteSettingInt("INTERNET", "ReceiveTimeoutMs", receiveMs);
    }

    LoopbackHttpServer server;
    std::unique_ptr<LogCapture> log;
};

struct Case {
    const char* name;
    std::string url;
    int result;
    std::string text; ///< the whole text after the call; it held "prefix|" before
    Lines log;
};

// Runs one row: one fetch, then its result, text and log. The text starts as "prefix|", which
// tells three outcomes apart: appended to ("prefix|" and a body), left alone ("prefix|") and
// replaced (no prefix).
void Check(const Case& c, LogCapture& log) {
    SCOPED_TRACE(c.name);
    CTxt text("prefix|");
    EXPECT_EQ(HttpGet(c.url.c_str(), text), c.result);
    // Built from the length and not from the C string, so bytes behind an embedded NUL would show
    // up as a difference.
    EXPECT_EQ(std::string(text.Text(), static_cast<size_t>(text.Length())), c.text);
    // The lists must be equal, so a row with an empty list also requires that the call logged
    // nothing under "HTTP".
    EXPECT_EQ(log.Take("HTTP"), c.log);
}

// Results do not simply follow the status: 500 counts as success and its page is appended, 401 is
// also 0 but appends nothing, 404 is -1 with the text untouched, and 503 is -2 with the text
// replaced by the headers.
TEST_F(HttpGetTest, FirstAnswers) {
    server.Answer("/ok", Page(200, "hello, world\n"));
    server.Answer("/broken", Page(500, "<h1>the server broke</h1>\n"));
    server.Answer("/missing", Page(404, "not here\n"));
    server.Answer("/login", Page(401, "log in first\n"));
    // Kept in a variable because the expected text is made from this same answer's HeaderBlock(),
    // closed by one more CR LF for the blank line.
    HttpAnswer busy = Page(503, "try later\n", {"Retry-After: 30", "X-Why: maintenance"});
    server.Answer("/busy", busy);
    // The answer is registered under the bare path, while the log line must carry the full URL,
    // query included.
    std::string busyUrl = server.Url("/busy?wait=1");
    const Case cases[] = {
        {"200 appends the body", server.Url("/ok"), 0, "prefix|hello, world\n", {}},
        {"500 appends its page",
         server.Url("/broken"),
         0,
         "prefix|<h1>the server broke</h1>\n",
         {}},
        {"404", server.Url("/missing"), -1, "prefix|", {}},
        {"401 reads nothing", server.Url("/login"), 0, "prefix|", {}},
        {"503 gives the raw header block",
         busyUrl,
         -2,
         busy.HeaderBlock() + "\r\n",
         {"Error503: Service unavailable: " + busyUrl}},
    };
    for (const Case& c : cases) Check(c, *log);
}

TEST_F(HttpGetTest, SendsTheClientsHeadersAndTheWholeObject) {
    server.Answer("/search", Page(200, "found\n"));
    CTxt text;
    ASSERT_EQ(HttpGet(server.Url("/search?q=a%20b&n=2").c_str(), text), 0);
    auto seen = server.Requests("/search");
    // Fatal because the lines below index the first request. It also pins that one call sends
    // exactly one request.
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].method, "GET");
    // The target must arrive as it was written: "%20" stays encoded and "&n=2" is kept.
    EXPECT_EQ(seen[0].target, "/search?q=a%20b&n=2");
    EXPECT_EQ(seen[0].Header("Accept"), "text/*");
    EXPECT_EQ(seen[0].Header("User-Agent"), "HTTP_GET");
    EXPECT_EQ(seen[0].Header("Host"), server.Host());
}

TEST_F(HttpGetTest, LoopbackNeverGoesThroughAProxy) {
    // Nothing listens on this port, so a fetch that went through the proxy would fail instead of
    // returning the page.
    std::string deadProxy = "http://127.0.0.1:" + std::to_string(LoopbackHttpServer::UnusedPort());
    const char* names[] = {"http_proxy", "HTTP_PROXY", "all_proxy",
                           "ALL_PROXY",  "no_proxy",   "NO_PROXY"};
    std::vector<std::pair<std::string, std::string>> saved;
    for (const char* name : names) {
        const char* old = nsvc::platform::GetEnvVar(name);
        if (old != nullptr) saved.emplace_back(name, old);
        // The two bypass variables are removed and not pointed at the proxy. A no_proxy entry
        // naming loopback would let the fetch succeed for the wrong reason.
        bool isBypass = std::string(name).find("no_") == 0 || std::string(name).find("NO_") == 0;
        nsvc::platform::SetEnvVar(name, isBypass ? nullptr : deadProxy.c_str());
    }
    server.Answer("/ok", Page(200, "direct\n"));
    CTxt text;
    // Not fatal on purpose: an ASSERT would return from the test here, with the dead proxy still
    // set for whatever runs next in the process.
    EXPECT_EQ(HttpGet(server.Url("/ok").c_str(), text), 0) << text.Text();
    EXPECT_STREQ(text.Text(), "direct\n");
    for (const char* name : names) nsvc::platform::SetEnvVar(name, nullptr);
    for (const auto& [name, value] : saved) nsvc::platform::SetEnvVar(name.c_str(), value.c_str());
}

TEST_F(HttpGetTest, LargeBodyArrivesWholeAndANulByteCutsItsChunk) {
    HttpAnswer big = Page(200, "abcdefghijklmnopqrstuvwxyz0123456789\n");
    // The server repeats the 37-character body up to this size, and the loop below builds the same
    // text: 1892 copies make 70004 characters, cut to 70001. As 20000 is no multiple of 37, a lost
    // or swapped chunk would shift the pattern and be noticed.
    big.bodySize = 70001;
    server.Answer("/big", big);
    std::string body;
    while (body.size() < big.bodySize) body += big.body;
    body.resize(big.bodySize);

    // 45000 bytes arrive as chunks of 20000, 20000 and 5000. The NUL at index 100 leaves 100 bytes
    // of the first chunk, and the later two stay whole, so 25100 bytes follow the prefix.
    std::string withNul(45000, 'x');
    for (size_t i = 0; i < withNul.size(); ++i) withNul[i] = static_cast<char>('a' + i % 26);
    withNul[100] = '\0'; // in the first 20000-byte chunk: the rest of that chunk is dropped
    server.Answer("/nul", Page(200, withNul));

    const Case cases[] = {
        {"over 20000 bytes, in order", server.Url("/big"), 0, "prefix|" + body, {}},
        {"NUL byte",
         server.Url("/nul"),
         0,
         "prefix|" + withNul.substr(0, 100) + withNul.substr(20000),
         {}},
    };
    for (const Case& c : cases) Check(c, *log);
}

// Each row changes the settings file (the largest body, the key removed or made no number) and
// fetches a body of 2,000 bytes at once: the call keeps the bound just written, however soon
// after the last call and whatever size the file keeps, and writes a missing key's default.
TEST_F(HttpGetTest, TheBoundsFollowEveryChangeOfTheSettingsFile) {
    server.Answer("/body", Page(200, std::string(2000, 'x')));
    const std::string url = server.Url("/body");
    // The number in the marker is the size of the refused body, not the bound that refused it.
    const std::string refused = "*ERR:BODYSIZE:2000\r\n";
    struct {
        const char* name;
        const char* written; ///< MaxBodyBytes before the call; null removes the key
        int result;
        const char* stored; ///< MaxBodyBytes after the call
    } cases[] = {
        {"below the body", "1000", 2, "1000"},
        {"the body's size, the file's size kept", "2000", 0, "2000"},
        {"below again, the file's size kept", "1999", 2, "1999"},
        {"the key removed: its default, written back", nullptr, 0, "268435456"},
        {"below again", "1000", 2, "1000"},
        {"no number: the default", "many", 0, "many"},
        {"below again, the file's size kept", "1000", 2, "1000"},
        {"empty: the default, written back", "", 0, "268435456"},
        {"zero: the default", "0", 0, "0"},
        {"one byte short", "1999", 2, "1999"},
    };
    // The rows build on each other and their order matters. "1000", "2000", "1999" and "many" are
    // all four characters long, so going from one to another leaves the file's size as it was, and
    // a change check that looked at size alone would miss it.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A null value removes the key. The write has to succeed, or the row would be testing the
        // bound of the row before it.
        ASSERT_NE(WriteSetting("INTERNET", "MaxBodyBytes", c.written), 0);
        CTxt text;
        EXPECT_EQ(HttpGet(url.c_str(), text), c.result);
        EXPECT_EQ(std::string(text.Text(), static_cast<size_t>(text.Length())),
                  c.result == 0 ? std::string(2000, 'x') : refused);
        char stored[100];
        // The fallback "(none)" would expose a key that is still missing. After a removed or empty
        // key the default 268435456 must be in the file, while "many" and "0" stay as written even
        // though the default applied.
        ReadSetting("INTERNET", "MaxBodyBytes", "(none)", stored, sizeof stored);
        EXPECT_STREQ(stored, c.stored);
    }
    // Takes the last row's bound of 1999 out again, so that it does not limit later fetches.
    WriteSetting("INTERNET", "MaxBodyBytes", nullptr);
}

TEST_F(HttpGetTest, RefusesUrlsThatAreNotPlainHttp) {
    // A refused URL gives result 1, leaves the text alone and logs these two lines in this order:
    // the reason, then the exit with the same code 1.
    Lines refused = {"Error: can only use URLs beginning with http://",
                     "Error: Exiting with CHttpGetException(1)"};
    const Case cases[] = {
        {"https", "https://127.0.0.1/", 1, "prefix|", refused},
        {"ftp", "ftp://127.0.0.1/file", 1, "prefix|", refused},
        {"no scheme", "127.0.0.1/page", 1, "prefix|", refused},
        {"empty", "", 1, "prefix|", refused},
    };
    for (const Case& c : cases) Check(c, *log);
}

// One hop is followed. When the second answer has a bad status or the second server cannot be
// reached, the text is replaced by a marker. When the new location itself is unusable, the text
// stays as it was and the reason is found in the log.
TEST_F(HttpGetTest, FollowsOneRedirect) {
    int down = LoopbackHttpServer::UnusedPort();
    server.Answer("/ok", Page(200, "second body\n"));
    server.Answer("/to-ok", Page(302, "moved\n", {"Location: " + server.Url("/ok")}));
    server.Answer("/see-other", Page(303, "", {"Location: " + server.Url("/ok?from=303")}));
    server.Answer("/to-missing", Page(301, "", {"Location: " + server.Url("/nothing")}));
    server.Answer("/twice", Page(302, "", {"Location: " + server.Url("/to-ok")}));
    server.Answer("/to-https", Page(301, "", {"Location: https://127.0.0.1/secure"}));
    // The header name merely ends in "Location", so this counts as a redirect without a target.
    server.Answer("/nowhere", Page(302, "", {"X-Location: " + server.Url("/ok")}));
    server.Answer("/garbled", Page(302, "", {"Location: not a url"}));
    server.Answer("/to-down",
                  Page(302, "", {"Location: http://127.0.0.1:" + std::to_string(down) + "/"}));
    Lines exiting = {"Error: Exiting with CHttpGetException(2)"};
    // Puts the line with the specific reason in front of the shared exit line. The unreachable row
    // does not use it, because that failure logs a single line with the error code.
    auto with = [&](const char* first) {
        Lines lines = {first};
        lines.insert(lines.end(), exiting.begin(), exiting.end());
        return lines;
    };
    const Case cases[] = {
        {"302 to a page", server.Url("/to-ok"), 0, "prefix|second body\n", {}},
        {"303 to a page", server.Url("/see-other"), 0, "prefix|second body\n", {}},
        {"301 to a 404", server.Url("/to-missing"), 2, "*ERR:HTTPSTATUS:404\r\n",
         with("Error: Got status code 404")},
        {"a second redirect", server.Url("/twice"), 2, "*ERR:HTTPSTATUS:302\r\n",
         with("Error: Got status code 302")},
        {"to https", server.Url("/to-https"), 2, "prefix|",
         with("Error: the redirected URL does not reference a HTTP resource.")},
        {"no Location", server.Url("/nowhere"), 2, "prefix|",
         with("Error: Site redirects with no new location")},
        {"Location not a URL", server.Url("/garbled"), 2, "prefix|",
         with("Error: the redirected URL could not be parsed.")},
        {"to an unreachable server",
         server.Url("/to-down"),
         2,
         Marker(inet::kErrorCannotConnect),
         {"Error: (12029) " + Message(inet::kErrorCannotConnect)}},
    };
    for (const Case& c : cases) Check(c, *log);
    // The two requests come from the 302 and the 303 row. The "/twice" row stops at the 302 of
    // "/to-ok" and must not add a third.
    EXPECT_EQ(server.Requests("/ok").size(), 2u) << "the second redirect was not followed";
    EXPECT_EQ(server.Requests("/ok")[1].target, "/ok?from=303");
}

TEST_F(HttpGetTest, UnreachableServerFailsWithTheInternetError) {
    int down = LoopbackHttpServer::UnusedPort();
    ASSERT_NE(down, 0);
    std::string message = Message(inet::kErrorCannotConnect);
    // A first connection that fails logs the message twice, plain and then with its code. After a
    // redirect the same error logs just the line with the code.
    Check({"connection refused",
           "http://127.0.0.1:" + std::to_string(down) + "/page",
           2,
           Marker(inet::kErrorCannotConnect),
           {"Error: " + message, "Error: (12029) " + message}},
          *log);
}

TEST_F(HttpGetTest, StallingServerEndsWithATimeOutMarker) {
    // A receive bound of 300 ms is far below the time the server holds a stall, so the client is
    // the one that gives up.
    SetTimeouts(2000, 300);
    HttpAnswer before, middle = Page(200, std::string(60000, 'm'));
    before.stall = HttpAnswer::Stall::BeforeHeaders;
    middle.stall = HttpAnswer::Stall::MidBody;
    // Of these 30000 bytes the first 20000 fill a chunk, and the other 10000 leave the second one
    // unfinished when the server falls silent.
    middle.stallAfterBytes = 30000; // one chunk is appended before the stall
    server.Answer("/before", before);
    server.Answer("/middle", middle);

    auto started = std::chrono::steady_clock::now();
    for (const char* path : {"/before", "/middle"}) {
        SCOPED_TRACE(path);
        CTxt text("prefix|");
        EXPECT_EQ(HttpGet(server.Url(path).c_str(), text), 2);
        // Compared as a whole below, so both the prefix and the chunk appended before the stall
        // must have been replaced by the marker.
        std::string marker = text.Text();
        // Wine's WinINet ends a send whose answer never comes with "connection aborted".
        bool timeOut =
            marker == Marker(inet::kErrorTimeout) ||
            (std::string(path) == "/before" && marker == Marker(inet::kErrorConnectionAborted));
        EXPECT_TRUE(timeOut) << marker;
        Lines lines = log->Take("HTTP");
        // Fatal because lines.back() on an empty list would be undefined.
        ASSERT_FALSE(lines.empty());
        // Finding the text at position 0 means that the line starts with it. Just the last line is
        // checked, as the error code differs between platforms.
        EXPECT_EQ(lines.back().rfind("Error: (", 0), 0u) << lines.back();
    }
    // Covers both stalls together. Staying under half the server's stall limit shows that the
    // client's timeout ended the calls and not the server letting go.
    EXPECT_LT(std::chrono::steady_clock::now() - started,
              std::chrono::milliseconds(LoopbackHttpServer::kStallLimitMs / 2));
}

TEST(HttpGetExceptionTest, IsDynamicallyCreatableWithCodeZero) {
    const CRuntimeClass* cls = RUNTIME_CLASS(CHttpGetException);
    EXPECT_STREQ(cls->m_lpszClassName, "CHttpGetException");
    // MFC gives schema 0xFFFF to classes that can be created dynamically but not serialized.
    EXPECT_EQ(cls->m_wSchema, 0xFFFFu);
    EXPECT_TRUE(cls->IsDerivedFrom(RUNTIME_CLASS(CException)));
    CObject* made = cls->CreateObject();
    // Fatal, as is the class check after it: the cast below is valid just for an object that
    // exists and is of this class.
    ASSERT_NE(made, nullptr);
    ASSERT_TRUE(made->IsKindOf(RUNTIME_CLASS(CHttpGetException)));
    EXPECT_EQ(static_cast<CHttpGetException*>(made)->m_errorCode, 0);
    delete made;

    try {
        ThrowHttpGetException(7);
    } catch (CHttpGetException* e) {
        EXPECT_EQ(e->m_errorCode, 7);
        // MFC exceptions are thrown as pointers, and the handler that does not pass one on has to
        // free it through Delete().
        e->Delete();
    }
}

TEST(HttpGetSessionTest, CarriesTheRequestFlagsAndHeaderBlock) {
    CHttpGet session("HTTP_GET", inet::kOpenTypePreconfig);
    EXPECT_EQ(session.m_requestFlags, 0xA4200000u);
    // Each header line ends in CR LF, the last one too, so the block can be joined to others
    // without a separator.
    EXPECT_STREQ(session.m_headers, "Accept: text/*\r\nUser-Agent: HTTP_GET\r\n");
    // The constructor alone opens the session: there is a handle before any URL is given.
    EXPECT_NE(session.Handle(), nullptr);
}

TEST(HttpGetSessionTest, AFailureToOpenReachesTheCallerAsAnInternetException) {
    if (nsvc::test::OnWindows())
        GTEST_SKIP() << "WinINet opens a session for any access type, so none can be made to fail";
    // Zero stands for "nothing was thrown". The final comparison then fails by itself, since
    // ERROR_INVALID_PARAMETER is not zero.
    DWORD error = 0;
    try {
        CHttpGet session("HTTP_GET", 99);
    } catch (CInternetException* e) {
        error = e->m_dwError;
        e->Delete();
    }
    EXPECT_EQ(error, static_cast<DWORD>(ERROR_INVALID_PARAMETER));
}

// The match is exact: "Location: " with this case and its blank, at the start of a line. The value
// runs to the CR, the LF or the end of the block, and the first match wins. An empty value still
// counts as found.
TEST(FindRedirectLocationTest, TakesTheRestOfTheFirstLocationLine) {
    struct {
        const char* headers;
        bool found;
        const char* location;
    } cases[] = {
        {"HTTP/1.1 302 Found\r\nLocation: http://a/b\r\nX: 1\r\n\r\n", true, "http://a/b"},
        {"HTTP/1.1 302 Found\r\nLocation: http://first/\r\nLocation: http://second/\r\n", true,
         "http://first/"},
        {"HTTP/1.1 302 Found\r\nLocation: http://end", true, "http://end"},
        {"HTTP/1.1 302 Found\nLocation: http://lf/only\nX: 1\n", true, "http://lf/only"},
        {"HTTP/1.1 302 Found\r\nLocation: \r\n", true, ""},
        {"HTTP/1.1 302 Found\r\nlocation: http://lower/\r\n", false, "kept"},
        {"HTTP/1.1 302 Found\r\nLocation:http://noblank/\r\n", false, "kept"},
        {"HTTP/1.1 302 Found\r\nContent-Location: /doc\r\nLocation: http://real/\r\n", true,
         "http://real/"},
        {"HTTP/1.1 302 Found\r\nX-Location: http://other/\r\n", false, "kept"},
        {"", false, "kept"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.headers);
        // Seeded so that a failed search can be told from an empty value: "kept" must survive the
        // first and be replaced by "" in the second.
        CTxt location("kept");
        EXPECT_EQ(FindRedirectLocation(c.headers, location), c.found);
        EXPECT_STREQ(location.Text(), c.location);
    }
}

} // namespace
