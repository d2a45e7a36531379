// CHttpFile: one request on a connection, its header lines until it is sent, then its answer's
// status and headers, and its body (read piecewise, or handed whole to a sink), over one
// transfer of the internet layer.
#include <nativesvc/internet.h>

#include <cstring>
#include <string>
#include <string_view>

#include <nativesvc/ctxt.h>
#include "classlib/httpfilebody.h"
#include "classlib/internetobject.h"
#include "platform/internet_answer.h"

namespace net = nsvc::platform;
namespace inet = nsvc::inet;

// Takes one HTTP request through two states, told apart by whether its handle has a transfer.
// Before SendRequest, header lines and options can be changed; afterwards those changes are
// refused, and status, headers and body can be read. AddRequestHeaders and SetOption report misuse
// by returning false, while sending and reading throw a CInternetException pointer. The file owns
// its handle, and ReadTo works on that same handle from outside the class.
IMPLEMENT_DYNAMIC(CHttpFile, CObject)

namespace {

// A line without a colon comes back whole, which AddHeaderLine recognises by its unchanged size.
std::string_view HeaderName(std::string_view line) {
    size_t colon = line.find(':');
    return colon == std::string_view::npos ? line : line.substr(0, colon);
}

// Adds, replaces or refuses one header line by the modifiers, as WinINet does.
// \returns false when refused (the thread's error set).
bool AddHeaderLine(std::vector<std::string>& headers, std::string_view line, DWORD modifiers) {
    std::string_view name = HeaderName(line);
    if (name.empty() || name.size() == line.size()) return net::NetFail(ERROR_INVALID_PARAMETER);
    for (std::string& existing : headers) {
        if (!net::SameLetters(HeaderName(existing), name)) continue;
        // Tested before the plain add flag, so when both are set an existing name is refused and
        // not doubled.
        if (modifiers & inet::kAddReqFlagAddIfNew)
            return net::NetFail(inet::kErrorHeaderAlreadyExists);
        // Leaves the loop to append the line below, so the request then carries two headers of
        // this name.
        if (modifiers & inet::kAddReqFlagAdd) break;
        // With neither flag the first header of this name is replaced where it stands. A name not
        // found in the list is appended, whatever the flags.
        existing.assign(line);
        return true;
    }
    headers.emplace_back(line);
    return true;
}

} // namespace

CHttpFile::CHttpFile(nsvc::InternetHandle request, DWORD context)
    : m_handle(request), m_context(context) {
    // Kept on the handle too, because ReadTo is outside the class and takes the context for its
    // exceptions from there.
    if (m_handle != nullptr) m_handle->context = context;
    // The session's agent is a header of every request from the start, as with WinINet.
    if (m_handle != nullptr && !m_handle->agent.empty())
        m_handle->request.headers.push_back("User-Agent: " + m_handle->agent);
}

CHttpFile::~CHttpFile() {
    CHttpFile::Close();
}

void CHttpFile::Close() {
    // Deleting the object also closes its transfer, but leaves the session open, which a request
    // only borrows. The null that follows makes a second Close harmless and marks the file as
    // closed for the other methods.
    delete m_handle;
    m_handle = nullptr;
}

bool CHttpFile::AddRequestHeaders(const char* headers, DWORD modifiers, int length) {
    if (m_handle == nullptr) return net::NetFail(ERROR_INVALID_HANDLE);
    if (m_handle->transfer != nullptr) return net::NetFail(inet::kErrorIncorrectHandleState);
    if (headers == nullptr) return net::NetFail(ERROR_INVALID_PARAMETER);
    // A negative length means the text ends at its NUL.
    std::string_view all(headers, length < 0 ? std::strlen(headers) : static_cast<size_t>(length));
    bool ok = true;
    while (!all.empty()) {
        size_t end = all.find('\n');
        // Without a line break, end is npos and the rest is taken as the last line. "A: 1\r\nB: 2"
        // is split into "A: 1\r" and "B: 2", and the loop below strips the '\r'.
        std::string_view line = all.substr(0, end);
        all = end == std::string_view::npos ? std::string_view() : all.substr(end + 1);
        while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.remove_suffix(1);
        // Blank lines are skipped. A refused line does not stop the loop, so a false result can
        // still mean that other lines were added.
        if (!line.empty() && !AddHeaderLine(m_handle->request.headers, line, modifiers)) ok = false;
    }
    return ok;
}

bool CHttpFile::SendRequest() {
    if (m_handle == nullptr) AfxThrowInternetException(m_context, ERROR_INVALID_HANDLE);
    // A file sends once: a second call would overwrite the pointer to the first transfer, so it
    // throws instead.
    if (m_handle->transfer != nullptr)
        AfxThrowInternetException(m_context, inet::kErrorIncorrectHandleState);
    m_handle->transfer = net::NetSend(*m_handle->session, m_handle->request, m_handle->bounds);
    if (m_handle->transfer == nullptr) AfxThrowInternetException(m_context);
    return true;
}

// The transfer of a request that was sent; throws for one that was not.
static net::NetTransfer& SentTransfer(nsvc::InternetHandle handle, DWORD context) {
    // Both tests throw, so the reference returned below always refers to an existing transfer.
    if (handle == nullptr) AfxThrowInternetException(context, ERROR_INVALID_HANDLE);
    if (handle->transfer == nullptr)
        AfxThrowInternetException(context, inet::kErrorIncorrectHandleState);
    return *handle->transfer;
}

bool CHttpFile::QueryInfoStatusCode(DWORD& status) {
    status = net::NetStatus(SentTransfer(m_handle, m_context));
    return true;
}

bool CHttpFile::QueryInfo(DWORD level, CTxt& out) {
    net::NetTransfer& transfer = SentTransfer(m_handle, m_context);
    // The number flag is dropped before comparing; this overload answers in text with or without
    // it.
    DWORD what = level & ~inet::kQueryFlagNumber;
    if (what == inet::kQueryRawHeadersCrlf) {
        const std::string& raw = net::NetRawHeaders(transfer);
        out.Assign(raw.data(), static_cast<int>(raw.size()));
        return true;
    }
    if (what == inet::kQueryStatusCode) {
        out.Format("%lu", static_cast<unsigned long>(net::NetStatus(transfer)));
        return true;
    }
    // Any level other than the two above ends here, with out left unchanged.
    AfxThrowInternetException(m_context, inet::kErrorHeaderNotFound);
}

unsigned CHttpFile::Read(void* buffer, unsigned size) {
    DWORD read = 0;
    if (!net::NetRead(SentTransfer(m_handle, m_context), buffer, size, read))
        AfxThrowInternetException(m_context);
    return read;
}

nsvc::platform::NetReceived ReadTo(CHttpFile& file, const nsvc::platform::NetBodySink& sink,
                                   unsigned pieceBytes) {
    nsvc::InternetHandle handle = file.Handle();
    // A closed file has no context to offer, so 1 is used, the value an InternetObject starts
    // with; SentTransfer then throws with it.
    DWORD context = handle != nullptr ? handle->context : 1;
    net::NetReceived got = net::NetReceive(SentTransfer(handle, context), sink, pieceBytes);
    // Only a failed transfer throws, with the error number from the result itself. A stopped or
    // too large body is returned for the caller to examine.
    if (got.end == net::NetReceiveEnd::Failed) AfxThrowInternetException(context, got.error);
    return got;
}

bool CHttpFile::SetOption(DWORD option, DWORD value) {
    // Options are taken only until the request is sent, as SendRequest passes the bounds to
    // NetSend. The null test has to come first.
    return m_handle != nullptr && m_handle->transfer == nullptr &&
           m_handle->bounds.Set(option, value);
}
