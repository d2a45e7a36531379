// nsvc http: fetches a URL with HttpGet, or every byte with HttpGetTo (--binary, --out FILE),
// the body on standard output or in FILE, a failure in words on standard error, the bytes so far
// on a terminal. Also the tour's stop for the HTTP GET client, against a loopback server.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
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

// The last string lists the options RunHttp accepts. The one ending in an equals sign carries a
// value and is read with args.Value, while --binary is a bare flag asked for with args.Has.
const Command kHttp{
    "http",
    "fetch an http:// URL with the HTTP GET client",
    "nsvc http get [--binary] [--out FILE] URL   the body on standard output (or in FILE); a\n"
    "                                            failure in words on standard error",
    RunHttp,
    "URL is a plain http:// URL (https and other schemes are refused). One redirect (301, 302,\n"
    "303) is followed. The bounds come from the settings file, section [INTERNET]:\n"
    "ConnectTimeoutMs (default 60000), ReceiveTimeoutMs (default 30000, the longest wait for\n"
    "any byte), HeaderTimeoutMs (default 30000, until the end of the answer's headers),\n"
    "MaxHeaderBytes (default 65536), MinBodyRate (default 500 bytes a second over each\n"
    "BodyRateWindowMs, default 10000), TransferTimeoutMs (default 300000, the whole call) and\n"
    "MaxBodyBytes (default 268435456). nsvc says on standard error that it is waiting when\n"
    "the fetch takes longer than a second, and on a terminal shows the bytes received so far.\n"
    "\n"
    "HttpGet is a text fetch: each piece of the body is kept up to its first NUL byte, so a\n"
    "binary file arrives cut. --binary fetches with HttpGetTo instead, which keeps every byte;\n"
    "--out FILE (which implies --binary) writes the body into FILE, made anew and removed\n"
    "again when the fetch fails, instead of standard output.\n"
    "\n"
    "results of HttpGet (and HttpGetTo):\n"
    "   0  the body was fetched and is on standard output (exit 0)\n"
    "   0  with nothing appended after a first answer 401, which HttpGet does not tell from an\n"
    "      empty body; nsvc reads the first answer's status and reports it as a failure (exit 1)\n"
    "  -1  the first answer was 404 Not Found (exit 1)\n"
    "  -2  the first answer was 503 Service Unavailable; its header block follows the\n"
    "      failure line on standard error (exit 1)\n"
    "   1  not a plain http:// URL (exit 1)\n"
    "   2  any other failure: the server could not be reached, a time-out, a body cut off or\n"
    "      beyond MaxBodyBytes, a second redirect or a redirected request not answered 200; the\n"
    "      failure line ends with the marker *ERR:... (not with --binary) (exit 1)\n"
    "   3  (--binary) the body could not be written, so the fetch was stopped (exit 1)\n"
    "The library logs the reason of results 1 and 2 (tag HTTP); the failure line then says\n"
    "where the log file is.\n",
    "--binary --out="};

// HttpGet, with the one exception it lets out (the session cannot be opened) turned into a
// message. \returns the result, or kSessionFailed for that failure.
constexpr int kSessionFailed = 3;

// The fetch comes in as a callable, so HttpGet and HttpGetTo, whose arguments differ, share this
// one catch. The call's own result passes through untouched. After an exception sessionError
// begins with a bracketed error number, so it is not empty, and GetBinary relies on that to
// recognise this case.
template <class Call>
int Fetch(Call call, std::string& sessionError) {
    try {
        return call();
    } catch (CInternetException* e) {
        // The message and the error number are copied into sessionError before Delete, because the
        // exception object must not be used after it.
        CTxt message;
        e->GetErrorMessage(message);
        sessionError = "(" + std::to_string(e->m_dwError) + ") " + message.Text();
        e->Delete();
        return kSessionFailed;
    }
}

// The tour's short form, without a status or a sink. The inner call has two arguments and so picks
// the template above, not this function again.
int Fetch(const char* url, CTxt& text, std::string& sessionError) {
    return Fetch([&] { return HttpGet(url, text); }, sessionError);
}

// Words for the results that HttpGet and HttpGetTo share. The default case speaks of the session,
// so GetBinary must deal with a stopped fetch before it comes here, as that result would otherwise
// get the wrong words.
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

// The marker line of result 2 without its line break.
std::string MarkerLine(const CTxt& text) {
    // The stored length bounds the copy. A text without a line break is returned whole, because
    // substr accepts npos as a count, and an empty text gives an empty marker, which Failed leaves
    // out together with its colon.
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

// Turns a result other than 0 into the failure line and hands back what Fail returned. GetText
// passes the marker line and the text, while GetBinary passes an empty marker and the bytes its
// sink kept. The header block is used for result -2 alone, so callers may pass whatever they hold
// for the other results.
int Failed(int result, const std::string& marker, std::string_view headerBlock,
           const std::string& sessionError) {
    const char* words = Meaning(result);
    // Tested first because the library's own message, held in sessionError, says more than the
    // general words of Meaning.
    if (result == kSessionFailed)
        return Fail("cannot open an internet session: %s", sessionError.c_str());
    if (result == 1) return Fail("HttpGet result 1 (%s)%s", words, LogPointer().c_str());
    // With a marker the line reads like "HttpGet result 2 (failed: ...): *ERR:HTTPSTATUS:302",
    // followed by the pointer to the log. Without one, the separator is left out too.
    if (result == 2)
        return Fail("HttpGet result 2 (%s)%s%s%s", words, marker.empty() ? "" : ": ",
                    marker.c_str(), LogPointer().c_str());
    int rc = Fail("HttpGet result %d (%s)", result, words);
    // Written after Fail so that the block follows the failure line, and by its size because a
    // string_view need not end in a NUL.
    if (result == -2) std::fwrite(headerBlock.data(), 1, headerBlock.size(), stderr);
    return rc;
}

// Takes the place of Meaning's words for a stopped fetch, in both the recorded result and the
// failure line.
constexpr const char* kWriteFailed =
    "failed: the body could not be written, so the fetch was stopped";

// HttpGet gives 0 with nothing appended both for an empty body and for a 401; the first
// answer's status tells the two apart. \returns true when it was a 401 (reported as a failure).
bool Unauthorized(int result, DWORD status, int& rc) {
    // Both conditions are needed, as status belongs to the first answer and 0 is also the result
    // of a good fetch. When this returns false, rc is left as it was.
    if (result != 0 || status != 401) return false;
    const char* words =
        "failed: the server answered 401 Unauthorized; nothing appended, as "
        "HttpGet sends no credentials";
    // The recorded result stays 0, the number the library gave, although the command itself ends
    // as a failure.
    SetResult(0, words);
    rc = Fail("HttpGet result 0 (%s)", words);
    return true;
}

// Shows each piece's bytes to the wait notice, for the terminal's progress line.
class Progress : public CHttpBodySink {
  public:
    // The notice is held by reference and must outlive the sink, so callers declare the WaitNotice
    // first and the sink after it.
    explicit Progress(WaitNotice& notice) : m_notice(notice) {}
    // Keeps the announced length for the later calls and puts a count of 0 on the notice before a
    // piece has arrived.
    bool Begin(DWORD, int64_t length) override {
        m_total = length;
        m_notice.Received(0, m_total);
        return true;
    }
    // Adds up the sizes and passes the running sum on: pieces of 1000 and 500 bytes show as 1000
    // and then 1500. It returns true in all cases, so this sink does not stop a fetch.
    bool Piece(const char*, unsigned size) override {
        m_bytes += size;
        m_notice.Received(m_bytes, m_total);
        return true;
    }

  private:
    WaitNotice& m_notice;
    uint64_t m_bytes = 0;
    int64_t m_total = -1;
};

// Text fetch: the whole body is gathered in memory and printed after the fetch has succeeded, so a
// failed fetch puts no part of a body on standard output.
int GetText(const char* url) {
    CTxt text;
    std::string sessionError;
    DWORD status = 0;
    int result;
    {
        // The inner block ends the notice before anything is printed, so that its progress line
        // and the body or failure line do not mix on a terminal.
        WaitNotice notice(FetchWaitText(url));
        Progress progress(notice);
        result = Fetch([&] { return HttpGet(url, text, status, &progress); }, sessionError);
    }
    // A view into text, not a copy, so text must stay alive and unchanged until the last use of
    // body below.
    std::string_view body(text.Text(), static_cast<size_t>(text.Length()));
    Values()["url"] = JsonText(url);
    Values()["status"] = status;
    // Has to run before the result is judged: a 401 comes back as 0 with an empty text and would
    // otherwise be reported as a successful fetch of an empty page.
    if (int rc = 0; Unauthorized(result, status, rc)) return rc;
    SetResult(result, Meaning(result));
    if (result != 0) {
        // After a failure the text holds the error marker or the 503 header block and not a page,
        // so it is stored as "text" and "body" stays absent.
        Values()["text"] = JsonText(body);
        return Failed(result, MarkerLine(text), body, sessionError);
    }
    SayBytes(body);
    Values()["body"] = JsonText(body);
    Values()["bytes"] = body.size();
    return kExitOk;
}

// Where --binary puts the body: standard output or FILE as it comes (a 503's header block
// aside, for the failure line), or, with --json and no FILE, kept for the JSON object.
class BinaryOut : public CHttpBodySink {
  public:
    // Pass a null file only together with keep, since Piece writes to the file whenever keep is
    // false and the answer is not a 503.
    BinaryOut(WaitNotice& notice, std::FILE* file, bool keep)
        : m_progress(notice), m_file(file), m_keep(keep) {}
    bool Begin(DWORD status, int64_t length) override {
        // Must be settled before the first piece: after a 503 the pieces are the answer's header
        // block, and Piece sends them elsewhere than a body.
        m_headerBlock = status == 503;
        return m_progress.Begin(status, length);
    }
    bool Piece(const char* data, unsigned size) override {
        // A 503 header block is kept in memory even when a FILE is open, so it does not end up
        // there as if it were the body. Failed prints it later from Kept.
        if (m_headerBlock || m_keep) {
            m_kept.append(data, size);
        } else if (std::fwrite(data, 1, size, m_file) != size) {
            // errno is saved at once, because later library calls, such as the one closing the
            // file, may change it. Returning false asks the fetch to stop, and GetBinary then
            // expects kHttpGetStopped. A short write counts as a failure just like one that writes
            // nothing.
            m_writeError = errno;
            return false;
        }
        // Bytes() counts body bytes, written or kept. The 503 header block is left out of that
        // sum, though the progress line below still counts it.
        if (!m_headerBlock) m_bytes += size;
        return m_progress.Piece(data, size);
    }
    // Holds the body under --json without FILE, or the header block after a 503, and is empty when
    // the body went to a file or to standard output.
    const std::string& Kept() const { return m_kept; }
    uint64_t Bytes() const { return m_bytes; }
    int WriteError() const { return m_writeError; }

  private:
    Progress m_progress;
    std::FILE* m_file;
    bool m_keep;
    bool m_headerBlock = false;
    std::string m_kept;
    uint64_t m_bytes = 0;
    int m_writeError = 0;
};

// FILE of --out, made anew, or standard output in binary mode.
std::FILE* OpenOut(const char* path) {
    if (path == nullptr) {
        // Text already buffered has to leave under the old mode before the stream is switched to
        // binary.
        std::fflush(stdout);
#ifdef O_BINARY
        // Without binary mode Windows would write each LF of the body as CR LF and so change the
        // bytes. Platforms that do not define O_BINARY make no such translation.
        setmode(fileno(stdout), O_BINARY);
#endif
        return stdout;
    }
    // Opening with "wb" empties an existing FILE before the fetch has begun, so its old content is
    // gone whatever the fetch brings.
    return std::fopen(path, "wb");
}

// Closes FILE of --out; a failed fetch or close leaves no partial file behind.
bool CloseOut(std::FILE* file, const char* path, bool keep, int& error) {
    // Standard output is flushed and left open, as the program still uses it. The comma expression
    // stores errno and then yields false, so a failed flush is reported like a failed close.
    if (path == nullptr) return std::fflush(file) == 0 || ((error = errno), false);
    // Closing writes out what is still buffered, so a full disk may show up here for the first
    // time. The file is closed before std::remove, since Windows does not normally remove an open
    // file, and errno is read before remove can change it.
    bool closed = std::fclose(file) == 0;
    if (!closed) error = errno;
    if (!keep || !closed) std::remove(path);
    return closed;
}

int GetBinary(const char* url, const char* outPath) {
    Values()["url"] = JsonText(url);
    if (outPath != nullptr) Values()["file"] = JsonText(outPath);
    // With --json and no FILE the body becomes a field of the JSON object, so raw bytes must not
    // go to standard output as well. With a FILE the body goes there even under --json.
    bool keep = JsonOutput() && outPath == nullptr;
    std::FILE* file = keep ? nullptr : OpenOut(outPath);
    // A null file is expected when keep is set. Otherwise it means that FILE could not be opened,
    // and outPath is then not null, because OpenOut returns stdout for a null path.
    if (!keep && file == nullptr)
        return Fail("cannot write '%s': %s", outPath, std::strerror(errno));
    std::string sessionError;
    DWORD status = 0;
    uint64_t bytes = 0;
    int result;
    int writeError = 0;
    std::string kept;
    {
        // What the sink learned is copied out inside this block, as sink and notice both end with
        // it, before anything is reported.
        WaitNotice notice(FetchWaitText(url));
        BinaryOut out(notice, file, keep);
        result = Fetch([&] { return HttpGetTo(url, out, status); }, sessionError);
        writeError = out.WriteError();
        kept = out.Kept();
        bytes = out.Bytes();
    }
    // A failed session and a stopped fetch both come back as 3, so the number alone cannot tell
    // them apart. An empty sessionError rules out the session failure.
    bool stopped = sessionError.empty() && result == kHttpGetStopped;
    // CloseOut runs whenever there is a file, also after a failed fetch, because the test of the
    // result comes last. A failed close turns a fetch that gave 0 into a stopped one, while a
    // fetch that failed by itself keeps its own result as the reason.
    if (file != nullptr && !CloseOut(file, outPath, result == 0, writeError) && result == 0)
        stopped = true;
    Values()["status"] = status;
    if (int rc = 0; Unauthorized(result, status, rc)) return rc;
    if (stopped) {
        SetResult(kHttpGetStopped, kWriteFailed);
        return Fail("HttpGetTo result %d (%s): cannot write '%s': %s", kHttpGetStopped,
                    kWriteFailed, outPath != nullptr ? outPath : "standard output",
                    std::strerror(writeError));
    }
    SetResult(result, Meaning(result));
    // No marker is passed, as this path gathers no error text. For a 503, kept holds the header
    // block that Failed prints.
    if (result != 0) return Failed(result, "", kept, sessionError);
    if (keep) Values()["body"] = JsonText(kept);
    Values()["bytes"] = bytes;
    return kExitOk;
}

int RunHttp(const Args& args) {
    if (args.Count() < 1) return BadUsage("missing get");
    if (std::strcmp(args[0], "get") != 0) return BadUsage("unknown subcommand '%s' (get)", args[0]);
    if (int rc = ExpectOperands(args, 1, {"URL"}); rc != kExitOk) return rc;
    const char* out = args.Value("--out");
    // An absent --out gives a null pointer and "--out=" an empty string. The empty name is refused
    // here, before GetBinary would try to open it.
    if (out != nullptr && *out == '\0') return BadUsage("--out needs a file name");
    // Either option chooses the byte-exact path. With --binary alone out is null, which GetBinary
    // takes as standard output.
    if (args.Has("--binary") || out != nullptr) return GetBinary(args[1], out);
    return GetText(args[1]);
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
    // rfind with position 0 tests whether the text starts with expectedStart. An empty
    // expectedStart matches any text, so the 404 and https stops check the result number alone.
    bool ok = result == expected && got.rfind(expectedStart, 0) == 0;
    Say("   %-30s result %2d  %s%s\n", what, result, first.c_str(),
        ok ? "" : "   !! expected another outcome");
    return ok;
}

// The receive time-out of the settings file, shortened for the stalling page and put back.
class ShortReceiveTimeout {
  public:
    // The old value is read before it is overwritten. If the setting was absent, the default 30000
    // is what the destructor writes back.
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
    // Leads to /moved, which leads on to /hello. HttpGet follows the first redirect and meets a
    // second one, the 302 of /moved, which is why the tour expects result 2 with the marker
    // *ERR:HTTPSTATUS:302.
    server.Answer("/twice", Answer(301, "", {"Location: " + server.Url("/moved")}));
    server.Answer("/busy", Answer(503, "", {"Retry-After: 30"}));
    HttpAnswer stall;
    // The page holds its answer back before the headers, so no byte arrives and a time-out has to
    // end the fetch.
    stall.stall = HttpAnswer::Stall::BeforeHeaders;
    server.Answer("/stall", stall);
    Say("   (a server of nsvc's own at %s)\n", server.Host().c_str());
    bool ok = Show("a page", server.Url("/hello"), 0, "Hello from the loopback server");
    // The &= operator, unlike &&, still calls Show after an earlier mismatch, so the tour shows
    // all its outcomes and one mismatch is enough to fail it.
    ok &= Show("a redirect to it", server.Url("/moved"), 0, "Hello");
    ok &= Show("two redirects", server.Url("/twice"), 2, "*ERR:HTTPSTATUS:302");
    // No answer was set up for /nothing, and the tour counts on the server to give a 404 for it.
    ok &= Show("404", server.Url("/nothing"), -1, "");
    ok &= Show("503", server.Url("/busy"), -2, "HTTP/1.1 503");
    ok &= Show("https", "https://" + server.Host() + "/", 1, "");
    {
        // Lives just for this block: the 500 ms limit keeps the wait short, and the old setting is
        // back in place before the tour step returns.
        ShortReceiveTimeout shortly;
        ok &= Show("a server that never answers", server.Url("/stall"), 2, "*ERR:");
    }
    return ok ? 0 : 1;
}

} // namespace

NSVC_COMMAND(kHttp);
NSVC_TOUR_STEP(40, "HTTP GET client: pages, redirects, failures (loopback server)", TourHttp);

} // namespace nsvc::tool
