// HttpGet: one GET with at most one redirect over the internet classes, its results, marker
// lines and log lines. Exceptions are thrown by pointer inside and never leave, except the
// session's own failure to open.
#include <nativesvc/httpget.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstring>

#include <nativesvc/log.h>
#include "net/httpbody.h"
#include "net/netsettings.h"
#include "platform/internet.h"

namespace inet = nsvc::platform::inet;

IMPLEMENT_DYNCREATE(CHttpGetException, CException)

namespace {

constexpr const char* kTag = "HTTP";
constexpr unsigned kChunk = nsvc::net::kPieceBytes;
constexpr DWORD kContext = 1;
constexpr DWORD kFlags = inet::kFlagReload | inet::kFlagExistingConnect | inet::kFlagNoCacheWrite |
                         inet::kFlagNoAutoRedirect;
static_assert(kFlags == 0xA4200000);
constexpr char kHeaderBlock[] = "Accept: text/*\r\nUser-Agent: HTTP_GET\r\n";
static_assert(sizeof kHeaderBlock == 39);

// The connection and request of the call, deleted on every way out, the time-outs that every
// connection and request of the call is given, and the call's deadline, shared by the first
// request and the redirected one.
struct Transfer {
    CHttpConnection* connection = nullptr;
    CHttpFile* file = nullptr;
    nsvc::net::NetTimeoutSettings timeouts = nsvc::net::ReadTimeoutSettings();
    std::chrono::steady_clock::time_point deadline =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(timeouts.transferMs);

    void Close() {
        if (file != nullptr) file->Close();
        delete file;
        file = nullptr;
        if (connection != nullptr) connection->Close();
        delete connection;
        connection = nullptr;
    }
    ~Transfer() { Close(); }
};

// A URL cut into the parts a request needs.
struct Target {
    DWORD service = 0;
    CTxt server, object;
    WORD port = 0;
    bool Parse(const char* url) { return AfxParseURL(url, service, server, object, port); }
};

[[noreturn]] void Fail(int code, const char* message) {
    LOGTRACE(kTag, 0, "%s", message);
    ThrowHttpGetException(code);
}

// Where a call puts what it gets: the caller's text (HttpGet), or a sink (HttpGetTo), which
// takes every byte and has no text for marker lines.
class Delivery {
  public:
    virtual ~Delivery() = default;
    /// The text that marker lines replace, or null when the call has none.
    virtual CTxt* MarkerText() = 0;
    /// A first answer 503: its raw header block in place of a body.
    virtual void HeaderBlock(DWORD status, const CTxt& headers) = 0;
    /// The body of the answer read from \p file; \p firstStatus the first answer's status.
    virtual void Body(CHttpFile& file, DWORD firstStatus) = 0;
};

// Opens the connection and the GET request for a target, both with the configured bounds.
void OpenRequest(CHttpGet& session, Transfer& t, Target& target) {
    auto options = nsvc::net::TransferOptions(t.timeouts, nsvc::net::MsLeft(t.deadline));
    t.connection = session.GetHttpConnection(target.server.Text(), target.port);
    for (const nsvc::net::NetOption& o : options) t.connection->SetOption(o.option, o.value);
    session.m_requestFlags |= inet::kFlagExistingConnect | inet::kFlagNoAutoRedirect;
    t.file =
        t.connection->OpenRequest("GET", target.object.Text(), kContext, session.m_requestFlags);
    if (t.file == nullptr) Fail(2, "Error: Cannot open file");
    for (const nsvc::net::NetOption& o : options) t.file->SetOption(o.option, o.value);
}

void AddHeadersAndSend(CHttpGet& session, CHttpFile& file) {
    file.AddRequestHeaders(session.m_headers, inet::kAddReqFlagAddIfNew,
                           static_cast<int>(std::strlen(session.m_headers)));
    file.SendRequest();
}

// The first send: a failure is logged and, having no answer to go on with, ends the call as
// the internet error it was.
void SendFirst(CHttpGet& session, CHttpFile& file) {
    try {
        AddHeadersAndSend(session, file);
    } catch (CException* e) {
        char message[1001];
        e->GetErrorMessage(message, sizeof message);
        LOGTRACE(kTag, 0, "Error: %s", message);
        CInternetException* internet = dynamic_cast<CInternetException*>(e);
        DWORD error = internet != nullptr ? internet->m_dwError : inet::kErrorInternalError;
        e->Delete();
        AfxThrowInternetException(kContext, error);
    }
}

// Steps 7 to 10: the one redirect. Leaves the second request ready to read, or throws.
void FollowRedirect(CHttpGet& session, Transfer& t, Delivery& out) {
    CTxt headers, location;
    t.file->QueryInfo(inet::kQueryRawHeadersCrlf, headers);
    if (!FindRedirectLocation(headers.Text(), location))
        Fail(2, "Error: Site redirects with no new location");
    t.Close();
    Target target;
    if (!target.Parse(location.Text())) Fail(2, "Error: the redirected URL could not be parsed.");
    if (target.service != AFX_INET_SERVICE_HTTP)
        Fail(2, "Error: the redirected URL does not reference a HTTP resource.");
    OpenRequest(session, t, target);
    AddHeadersAndSend(session, *t.file);
    DWORD status = 0;
    t.file->QueryInfoStatusCode(status);
    if (status == 200) return;
    if (CTxt* text = out.MarkerText())
        text->Format("*ERR:HTTPSTATUS:%ld\r\n", static_cast<long>(status));
    LOGTRACE(kTag, 0, "Error: Got status code %d", static_cast<int>(status));
    ThrowHttpGetException(2);
}

class TextDelivery : public Delivery {
  public:
    TextDelivery(CTxt& text, CHttpBodySink* watcher) : m_text(text), m_watcher(watcher) {}
    CTxt* MarkerText() override { return &m_text; }
    void HeaderBlock(DWORD, const CTxt& headers) override { m_text.Assign(headers.Text()); }
    void Body(CHttpFile& file, DWORD firstStatus) override {
        nsvc::net::ReceiveText(file, m_text, m_watcher, firstStatus);
    }

  private:
    CTxt& m_text;
    CHttpBodySink* m_watcher;
};

class SinkDelivery : public Delivery {
  public:
    explicit SinkDelivery(CHttpBodySink& sink) : m_sink(sink) {}
    CTxt* MarkerText() override { return nullptr; }
    void HeaderBlock(DWORD status, const CTxt& headers) override {
        if (!m_sink.Begin(status, headers.Length())) nsvc::net::StopTransfer();
        // In pieces of a body's size, as every piece is.
        for (int at = 0; at < headers.Length(); at += static_cast<int>(kChunk)) {
            int size = std::min(headers.Length() - at, static_cast<int>(kChunk));
            if (!m_sink.Piece(headers.Text() + at, static_cast<unsigned>(size)))
                nsvc::net::StopTransfer();
        }
    }
    void Body(CHttpFile& file, DWORD firstStatus) override {
        nsvc::net::ReceiveTo(file, m_sink, firstStatus);
    }

  private:
    CHttpBodySink& m_sink;
};

// Steps 2 to 12 inside the handlers. \returns the result.
int Fetch(CHttpGet& session, Transfer& t, const char* url, Delivery& out, DWORD& firstStatus) {
    Target target;
    if (!target.Parse(url) || target.service != AFX_INET_SERVICE_HTTP)
        Fail(1, "Error: can only use URLs beginning with http://");
    OpenRequest(session, t, target);
    SendFirst(session, *t.file);
    DWORD status = 0;
    t.file->QueryInfoStatusCode(status);
    firstStatus = status;
    if (status == 404) return -1;
    if (status == 401) return 0;
    CTxt headers;
    t.file->QueryInfo(inet::kQueryRawHeadersCrlf, headers);
    if (status == 503) {
        LOGTRACE(kTag, 0, "Error%d: Service unavailable: %s", static_cast<int>(status), url);
        out.HeaderBlock(status, headers);
        return -2;
    }
    if (status == 301 || status == 302 || status == 303) FollowRedirect(session, t, out);
    out.Body(*t.file, status);
    t.Close();
    return 0;
}

} // namespace

CHttpGet::CHttpGet(const char* agent, DWORD accessType)
    : CInternetSession(agent, kContext, accessType, inet::kFlagDontCache), m_requestFlags(kFlags) {
    std::memcpy(m_headers, kHeaderBlock, sizeof kHeaderBlock);
}

CHttpGet::~CHttpGet() {
    Close();
}

CHttpGetException::CHttpGetException(int code) : m_errorCode(code) {}

CHttpGetException::~CHttpGetException() = default;

void ThrowHttpGetException(int code) {
    throw new CHttpGetException(code);
}

bool FindRedirectLocation(const char* rawHeaders, CTxt& location) {
    static constexpr char kLocation[] = "Location: ";
    if (rawHeaders == nullptr) return false;
    // Only at the start of a line: "Content-Location: " and the like name other things.
    for (const char* at = std::strstr(rawHeaders, kLocation); at != nullptr;
         at = std::strstr(at + 1, kLocation)) {
        if (at != rawHeaders && at[-1] != '\n') continue;
        const char* start = at + sizeof kLocation - 1;
        location.Assign(start, static_cast<int>(std::strcspn(start, "\r\n")));
        return true;
    }
    return false;
}

CHttpBodySink::~CHttpBodySink() = default;

namespace {

// One call of either kind: the session, the handlers and their log lines, the result.
int Run(const char* url, Delivery& out, DWORD& status) {
    status = 0;
    CHttpGet session("HTTP_GET", inet::kOpenTypePreconfig);
    Transfer transfer;
    int result = 0;
    try {
        result = Fetch(session, transfer, url, out, status);
    } catch (CInternetException* e) {
        char message[1025];
        e->GetErrorMessage(message, sizeof message);
        if (CTxt* text = out.MarkerText())
            text->Format("*ERR:%ld:%s\r\n", static_cast<long>(e->m_dwError), message);
        LOGTRACE(kTag, 0, "Error: (%d) %s", static_cast<int>(e->m_dwError), message);
        e->Delete();
        result = 2;
    } catch (CHttpGetException* e) {
        // A stop is the receiver's wish, already logged as such, not the client's failure.
        if (e->m_errorCode != kHttpGetStopped)
            LOGTRACE(kTag, 0, "Error: Exiting with CHttpGetException(%d)", e->m_errorCode);
        result = e->m_errorCode;
        e->Delete();
    }
    transfer.Close();
    session.Close();
    return result;
}

} // namespace

int HttpGet(const char* url, CTxt& text) {
    DWORD status = 0;
    return HttpGet(url, text, status);
}

int HttpGet(const char* url, CTxt& text, DWORD& status, CHttpBodySink* watcher) {
    TextDelivery out(text, watcher);
    return Run(url, out, status);
}

int HttpGetTo(const char* url, CHttpBodySink& sink, DWORD& status) {
    SinkDelivery out(sink);
    return Run(url, out, status);
}
