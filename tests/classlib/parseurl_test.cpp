// AfxParseURL: service types by scheme, servers, objects and ports, and the texts it refuses.
#include <gtest/gtest.h>

#include <nativesvc/internet.h>
#include <nativesvc/ctxt.h>

namespace {

TEST(AfxParseURLTest, SplitsUrls) {
    struct Case {
        const char* url;
        DWORD service;
        const char* server;
        const char* object;
        WORD port;
    } cases[] = {
        {"http://example.org", AFX_INET_SERVICE_HTTP, "example.org", "/", 80},
        {"http://example.org/", AFX_INET_SERVICE_HTTP, "example.org", "/", 80},
        {"HTTP://Example.org/A/b.html", AFX_INET_SERVICE_HTTP, "Example.org", "/A/b.html", 80},
        {"http://127.0.0.1:8080/x?y=1&z=2", AFX_INET_SERVICE_HTTP, "127.0.0.1", "/x?y=1&z=2", 8080},
        {"http://host?q=1", AFX_INET_SERVICE_HTTP, "host", "/?q=1", 80},
        {"http://host/page#part", AFX_INET_SERVICE_HTTP, "host", "/page", 80},
        {"http://user:secret@host:81/p", AFX_INET_SERVICE_HTTP, "host", "/p", 81},
        {"http://[::1]:8000/v6", AFX_INET_SERVICE_HTTP, "::1", "/v6", 8000},
        {"https://secure.example/", AFX_INET_SERVICE_HTTPS, "secure.example", "/", 443},
        {"ftp://files.example/pub", AFX_INET_SERVICE_FTP, "files.example", "/pub", 21},
        {"gopher://old.example/", AFX_INET_SERVICE_GOPHER, "old.example", "/", 70},
        {"news://server/group", AFX_INET_SERVICE_UNK, "server", "/group", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        DWORD service = 0;
        CTxt server, object;
        WORD port = 0;
        ASSERT_TRUE(AfxParseURL(c.url, service, server, object, port));
        EXPECT_EQ(service, c.service);
        EXPECT_STREQ(server.Text(), c.server);
        EXPECT_STREQ(object.Text(), c.object);
        EXPECT_EQ(port, c.port);
    }
}

TEST(AfxParseURLTest, RefusesWhatIsNotAUrl) {
    const char* cases[] = {
        "",
        "example.org/page",
        "/New_York",
        "://host/",
        "1http://host/",
        "ht tp://host/",
        "http://",
        "http:///path",
        "http://host:/",
        "http://host:0/",
        "http://host:65536/",
        "http://host:80x/",
        "http://[::1/",
        "http://host/a b",
        "http://host/a\r\nX-Injected: 1",
        "http://host/\t",
    };
    for (const char* url : cases) {
        SCOPED_TRACE(url);
        DWORD service = 0;
        CTxt server("kept"), object("kept");
        WORD port = 7;
        EXPECT_FALSE(AfxParseURL(url, service, server, object, port));
        EXPECT_STREQ(server.Text(), "kept");
        EXPECT_EQ(port, 7);
    }
    DWORD service = 0;
    CTxt server, object;
    WORD port = 0;
    EXPECT_FALSE(AfxParseURL(nullptr, service, server, object, port));
}

} // namespace
