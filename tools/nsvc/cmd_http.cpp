// nsvc http: fetches a URL with HttpGet (the body on standard output, the result and any marker
// line on standard error). Also the tour's stop for the HTTP GET client, against a loopback
// server that nsvc starts itself.
#include <cstdio>
#include <cstring>
#include <string>

#include "command.h"
#include <nativesvc/httpget.h>
#include <nativesvc/settings.h>
#include "loopback/httpserver.h"
#include <nativesvc/ctxt.h>

namespace nsvc::tool {
namespace {

int RunHttp(int argc, char** argv);

const Command kHttp{"http", "fetch an http:// URL with the HTTP GET client",
                    "nsvc http get URL   the body on standard output; the result and any marker "
                    "line on standard error",
                    RunHttp};

// HttpGet, with the one exception it lets out (the session cannot be opened) turned into a
// message. \returns the result, or 3 for that failure.
int Fetch(const char* url, CTxt& text) {
    try {
        return HttpGet(url, text);
    } catch (CInternetException* e) {
        CTxt message;
        e->GetErrorMessage(message);
        Fail("cannot open an internet session: (%lu) %s", static_cast<unsigned long>(e->m_dwError),
             message.Text());
        e->Delete();
        return 3;
    }
}

const char* Meaning(int result) {
    switch (result) {
    case 0:
        return "body appended";
    case -1:
        return "404: not found";
    case -2:
        return "503: service unavailable (the text is the answer's header block)";
    case 1:
        return "not a plain http:// URL";
    case 2:
        return "failed";
    default:
        return "session could not be opened";
    }
}

int RunHttp(int argc, char** argv) {
    if (argc != 2 || std::strcmp(argv[0], "get") != 0) return UsageError(kHttp);
    CTxt text;
    int result = Fetch(argv[1], text);
    if (result == 0) {
        std::fwrite(text.Text(), 1, static_cast<size_t>(text.Length()), stdout);
    } else if (!text.IsEmpty()) {
        std::fwrite(text.Text(), 1, static_cast<size_t>(text.Length()), stderr);
    }
    std::fprintf(stderr, "nsvc: HttpGet result %d (%s)\n", result, Meaning(result));
    return result == 0 ? 0 : 1;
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
