// nsvc http: fetches a URL with HttpGet (the body on standard output, the result and any marker
// line on standard error). Also the tour's stop for the HTTP GET client, against a loopback
// server that nsvc starts itself.
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "command.h"
#include <nativesvc/httpget.h>
#include <nativesvc/internet.h>
#include <nativesvc/settings.h>
#include "loopback/httpserver.h"
#include <nativesvc/ctxt.h>

namespace nsvc::tool {
namespace {

int RunHttp(int argc, char** argv);

const Command kHttp{
    "http", "fetch an http:// URL with the HTTP GET client",
    "nsvc http get URL   the body on standard output; the result in words on standard error",
    RunHttp,
    "URL is a plain http:// URL (https and other schemes are refused). One redirect (301, 302,\n"
    "303) is followed. The time-outs come from the settings file, section [INTERNET]:\n"
    "ConnectTimeoutMs (default 60000) and ReceiveTimeoutMs (default 30000).\n"
    "\n"
    "results of HttpGet, as printed on standard error:\n"
    "   0  the body was fetched and is on standard output (exit 0)\n"
    "   0  with nothing appended: either an empty body (exit 0) or a first answer 401, which\n"
    "      nsvc tells apart by asking once more and reports as a failure (exit 1)\n"
    "  -1  the first answer was 404 Not Found (exit 1)\n"
    "  -2  the first answer was 503 Service Unavailable; its header block goes to standard\n"
    "      error (exit 1)\n"
    "   1  not a plain http:// URL (exit 1)\n"
    "   2  any other failure: the server could not be reached, a time-out, a second redirect\n"
    "      or a redirected request not answered 200; the marker line *ERR:... goes to\n"
    "      standard error (exit 1)\n"
    "The library logs the reason of results 1 and 2 (tag HTTP); nsvc then says where the log\n"
    "file is.\n"};

// HttpGet, with the one exception it lets out (the session cannot be opened) turned into a
// message. \returns the result, or kSessionFailed for that failure.
constexpr int kSessionFailed = 3;

int Fetch(const char* url, CTxt& text) {
    try {
        return HttpGet(url, text);
    } catch (CInternetException* e) {
        CTxt message;
        e->GetErrorMessage(message);
        Fail("cannot open an internet session: (%lu) %s", static_cast<unsigned long>(e->m_dwError),
             message.Text());
        e->Delete();
        return kSessionFailed;
    }
}

const char* Meaning(int result) {
    switch (result) {
        case 0:
            return "success: the body was appended";
        case -1:
            return "failed: the server answered 404 Not Found; nothing appended";
        case -2:
            return "failed: the server answered 503 Service Unavailable; its header block above";
        case 1:
            return "failed: not a plain http:// URL";
        case 2:
            return "failed: the server could not be reached, did not answer in time, or redirected "
                   "more than once or to a page that did not answer 200";
        default:
            return "failed: no internet session could be opened";
    }
}

// The status of the first answer to a GET of \p url, asked for anew; 0 when there is none.
// HttpGet gives 0 with nothing appended both for an empty body and for a 401, and says
// nothing more, so this is how nsvc tells the two apart.
DWORD FirstStatus(const char* url) {
    DWORD service = 0, status = 0;
    CTxt server, object;
    WORD port = 0;
    if (!AfxParseURL(url, service, server, object, port)) return 0;
    try {
        CInternetSession session("nsvc", 1, inet::kOpenTypePreconfig, inet::kFlagDontCache);
        std::unique_ptr<CHttpConnection> connection(session.GetHttpConnection(server.Text(), port));
        std::unique_ptr<CHttpFile> request(connection->OpenRequest(
            "GET", object.Text(), 1, inet::kFlagReload | inet::kFlagNoAutoRedirect));
        if (request && request->SendRequest()) request->QueryInfoStatusCode(status);
    } catch (CInternetException* e) {
        e->Delete();
    }
    return status;
}

int RunHttp(int argc, char** argv) {
    if (argc != 2 || std::strcmp(argv[0], "get") != 0) return UsageError(kHttp);
    CTxt text;
    int result = Fetch(argv[1], text);
    if (result == 0 && text.IsEmpty() && FirstStatus(argv[1]) == 401) {
        std::fprintf(stderr,
                     "nsvc: HttpGet result 0 (failed: the server answered 401 "
                     "Unauthorized; nothing appended, as HttpGet sends no credentials)\n");
        return kExitFailed;
    }
    if (result == 0) {
        std::fwrite(text.Text(), 1, static_cast<size_t>(text.Length()), stdout);
    } else if (!text.IsEmpty()) {
        std::fwrite(text.Text(), 1, static_cast<size_t>(text.Length()), stderr);
    }
    std::fprintf(stderr, "nsvc: HttpGet result %d (%s)\n", result, Meaning(result));
    if (result == 1 || result == 2) PointToLog();
    return result == 0 ? kExitOk : kExitFailed;
}

using nsvc::loopback::HttpAnswer;
using nsvc::loopback::LoopbackHttpServer;

HttpAnswer Answer(int status, const char* body, std::vector<std::string> headers = {}) {
    HttpAnswer a;
    a.status = status;
    a.body = body;
    a.headers = std::move(headers);
    return a;
}

// One HttpGet of the tour: the result and the text's first line against what they should be.
bool Show(const char* what, const std::string& url, int expected, const char* expectedStart) {
    CTxt text;
    int result = Fetch(url.c_str(), text);
    std::string got = text.Text();
    std::string first = got.substr(0, got.find_first_of("\r\n"));
    bool ok = result == expected && got.rfind(expectedStart, 0) == 0;
    std::printf("   %-30s result %2d  %s%s\n", what, result, first.c_str(),
                ok ? "" : "   !! expected another outcome");
    return ok;
}

// The receive time-out of the settings file, shortened for the stalling page and put back.
class ShortReceiveTimeout {
  public:
    ShortReceiveTimeout() {
        ReadSetting("INTERNET", "ReceiveTimeoutMs", "30000", m_old, sizeof m_old);
        WriteSetting("INTERNET", "ReceiveTimeoutMs", "500");
    }
    ~ShortReceiveTimeout() { WriteSetting("INTERNET", "ReceiveTimeoutMs", m_old); }

  private:
    char m_old[100];
};

int TourHttp() {
    LoopbackHttpServer server;
    if (!server.Ok()) return Fail("%s", server.Error().c_str());
    server.Answer("/hello", Answer(200, "Hello from the loopback server\n"));
    server.Answer("/moved", Answer(302, "", {"Location: " + server.Url("/hello")}));
    server.Answer("/twice", Answer(301, "", {"Location: " + server.Url("/moved")}));
    server.Answer("/busy", Answer(503, "", {"Retry-After: 30"}));
    HttpAnswer stall;
    stall.stall = HttpAnswer::Stall::BeforeHeaders;
    server.Answer("/stall", stall);
    std::printf("   (a server of nsvc's own at %s)\n", server.Host().c_str());
    bool ok = Show("a page", server.Url("/hello"), 0, "Hello from the loopback server");
    ok &= Show("a redirect to it", server.Url("/moved"), 0, "Hello");
    ok &= Show("two redirects", server.Url("/twice"), 2, "*ERR:HTTPSTATUS:302");
    ok &= Show("404", server.Url("/nothing"), -1, "");
    ok &= Show("503", server.Url("/busy"), -2, "HTTP/1.1 503");
    ok &= Show("https", "https://" + server.Host() + "/", 1, "");
    {
        ShortReceiveTimeout shortly;
        ok &= Show("a server that never answers", server.Url("/stall"), 2, "*ERR:");
    }
    return ok ? 0 : 1;
}

} // namespace

NSVC_COMMAND(kHttp);
NSVC_TOUR_STEP(40, "HTTP GET client: pages, redirects, failures (loopback server)", TourHttp);

} // namespace nsvc::tool
