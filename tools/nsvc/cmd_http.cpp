// nsvc http: fetches a URL with HttpGet (the body on standard output; a failure, with its
// result, marker line and header block, on standard error). Also the tour's stop for the HTTP GET
// client, against a loopback server that nsvc starts itself.
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "command.h"
#include <nativesvc/httpget.h>
#include <nativesvc/internet.h>
#include <nativesvc/settings.h>
#include "loopback/httpserver.h"
#include "net/netsettings.h"
#include <nativesvc/ctxt.h>

namespace nsvc::tool {
namespace {

int RunHttp(const Args& args);

const Command kHttp{
    "http", "fetch an http:// URL with the HTTP GET client",
    "nsvc http get URL   the body on standard output; a failure in words on standard error",
    RunHttp,
    "URL is a plain http:// URL (https and other schemes are refused). One redirect (301, 302,\n"
    "303) is followed. The bounds come from the settings file, section [INTERNET]:\n"
    "ConnectTimeoutMs (default 60000), ReceiveTimeoutMs (default 30000, the longest wait for\n"
    "any byte), HeaderTimeoutMs (default 30000, until the end of the answer's headers),\n"
    "MaxHeaderBytes (default 65536) and MinBodyRate (default 500 bytes a second over each\n"
    "BodyRateWindowMs, default 10000). nsvc says on standard error that it is waiting when\n"
    "the fetch takes longer than a second.\n"
    "\n"
    "results of HttpGet:\n"
    "   0  the body was fetched and is on standard output (exit 0)\n"
    "   0  with nothing appended: either an empty body (exit 0) or a first answer 401, which\n"
    "      nsvc tells apart by asking once more and reports as a failure (exit 1)\n"
    "  -1  the first answer was 404 Not Found (exit 1)\n"
    "  -2  the first answer was 503 Service Unavailable; its header block follows the\n"
    "      failure line on standard error (exit 1)\n"
    "   1  not a plain http:// URL (exit 1)\n"
    "   2  any other failure: the server could not be reached, a time-out, a second redirect\n"
    "      or a redirected request not answered 200; the failure line ends with the marker\n"
    "      *ERR:... (exit 1)\n"
    "The library logs the reason of results 1 and 2 (tag HTTP); the failure line then says\n"
    "where the log file is.\n"};

// HttpGet, with the one exception it lets out (the session cannot be opened) turned into a
// message. \returns the result, or kSessionFailed for that failure.
constexpr int kSessionFailed = 3;

int Fetch(const char* url, CTxt& text, std::string& sessionError) {
    try {
        return HttpGet(url, text);
    } catch (CInternetException* e) {
        CTxt message;
        e->GetErrorMessage(message);
        sessionError = "(" + std::to_string(e->m_dwError) + ") " + message.Text();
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
            return "failed: the server answered 503 Service Unavailable; its header block follows";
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

// The marker line of result 2 without its line break.
std::string MarkerLine(const CTxt& text) {
    std::string marker(text.Text(), static_cast<size_t>(text.Length()));
    return marker.substr(0, marker.find_first_of("\r\n"));
}

// What nsvc waits for while fetching \p url and how long it may take.
std::string FetchWaitText(const char* url) {
    nsvc::net::NetTimeoutSettings limits = nsvc::net::ReadTimeoutSettings();
    return std::string(url) + " (up to " + std::to_string(limits.connectMs) + " ms to connect, " +
           std::to_string(limits.headerMs) + " ms for the answer's headers: ConnectTimeoutMs, " +
           "HeaderTimeoutMs in [INTERNET])";
}

int Failed(int result, const CTxt& text, const std::string& sessionError) {
    const char* words = Meaning(result);
    if (result == kSessionFailed)
        return Fail("cannot open an internet session: %s", sessionError.c_str());
    if (result == 1) return Fail("HttpGet result 1 (%s)%s", words, LogPointer().c_str());
    if (result == 2) {
        std::string marker = MarkerLine(text);
        return Fail("HttpGet result 2 (%s)%s%s%s", words, marker.empty() ? "" : ": ",
                    marker.c_str(), LogPointer().c_str());
    }
    int rc = Fail("HttpGet result %d (%s)", result, words);
    if (result == -2) std::fwrite(text.Text(), 1, static_cast<size_t>(text.Length()), stderr);
    return rc;
}

int RunHttp(const Args& args) {
    if (args.Count() < 1) return BadUsage("missing get");
    if (std::strcmp(args[0], "get") != 0) return BadUsage("unknown subcommand '%s' (get)", args[0]);
    if (int rc = ExpectOperands(args, 1, {"URL"}); rc != kExitOk) return rc;
    const char* url = args[1];
    CTxt text;
    std::string sessionError;
    int result;
    {
        WaitNotice notice(FetchWaitText(url));
        result = Fetch(url, text, sessionError);
    }
    std::string_view body(text.Text(), static_cast<size_t>(text.Length()));
    Values()["url"] = JsonText(url);
    if (result == 0 && text.IsEmpty() && FirstStatus(url) == 401) {
        const char* words =
            "failed: the server answered 401 Unauthorized; nothing appended, as "
            "HttpGet sends no credentials";
        SetResult(0, words);
        return Fail("HttpGet result 0 (%s)", words);
    }
    SetResult(result, Meaning(result));
    if (result != 0) {
        Values()["text"] = JsonText(body);
        return Failed(result, text, sessionError);
    }
    SayBytes(body);
    Values()["body"] = JsonText(body);
    Values()["bytes"] = body.size();
    return kExitOk;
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
    std::string sessionError;
    int result = Fetch(url.c_str(), text, sessionError);
    std::string got = text.Text();
    std::string first = got.substr(0, got.find_first_of("\r\n"));
    bool ok = result == expected && got.rfind(expectedStart, 0) == 0;
    Say("   %-30s result %2d  %s%s\n", what, result, first.c_str(),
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
    Say("   (a server of nsvc's own at %s)\n", server.Host().c_str());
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
