// The C interface over the HTTP GET client and the clock services. The client's one escaping
// failure (its session could not be opened) is caught here and reported as a marker line.
#include "capi/guard.h"

#include <nativesvc/clock.h>
#include <nativesvc/httpget.h>

using nsvc::capi::FromDateTime;
using nsvc::capi::Guard;
using nsvc::capi::ToDateTime;

namespace {

/// Appends "*ERR:%lu:%s\r\n" for the session failure \p e, in the client's marker form.
void AppendSessionMarker(CInternetException& e, CTxt& text) {
    char message[512];
    e.GetErrorMessage(message, sizeof message);
    CTxt line;
    line.Format("*ERR:%lu:%s\r\n", static_cast<unsigned long>(e.m_dwError), message);
    text.Append(line.Text());
}

/// Runs one fetch; its escaping session failure becomes NSVC_E_HTTP_SESSION, with the marker
/// line appended to \p text when there is one.
template <class Fetch>
int32_t SessionGuarded(CTxt* text, Fetch&& fetch) {
    return Guard([&]() -> int32_t {
        try {
            return fetch();
        } catch (CInternetException* e) {
            if (text != nullptr) AppendSessionMarker(*e, *text);
            e->Delete();
            return NSVC_E_HTTP_SESSION;
        }
    });
}

/// A C caller's sink as the client's: its nonzero answers stop the transfer.
class CallerSink : public CHttpBodySink {
  public:
    explicit CallerSink(const nsvc_http_sink& sink) : m_sink(sink) {}
    bool Begin(DWORD status, int64_t length) override {
        return m_sink.begin(m_sink.context, static_cast<int32_t>(status), length) == 0;
    }
    bool Piece(const char* data, unsigned size) override {
        return m_sink.piece(m_sink.context, data, static_cast<int32_t>(size)) == 0;
    }

  private:
    nsvc_http_sink m_sink; // a copy: the caller's may change while the call runs
};

} // namespace

extern "C" {

int32_t nsvc_http_get(const char* url, nsvc_text* text) {
    if (url == nullptr || text == nullptr) return NSVC_E_ARGUMENT;
    return SessionGuarded(&text->txt, [&] { return HttpGet(url, text->txt); });
}

int32_t nsvc_http_get_status(const char* url, nsvc_text* text, int32_t* status) {
    if (url == nullptr || text == nullptr || status == nullptr) return NSVC_E_ARGUMENT;
    DWORD got = 0;
    int32_t result = SessionGuarded(&text->txt, [&] { return HttpGet(url, text->txt, got); });
    *status = static_cast<int32_t>(got);
    return result;
}

int32_t nsvc_http_get_to(const char* url, const nsvc_http_sink* sink, int32_t* status) {
    if (url == nullptr || sink == nullptr || sink->begin == nullptr || sink->piece == nullptr ||
        status == nullptr)
        return NSVC_E_ARGUMENT;
    CallerSink caller(*sink);
    DWORD got = 0;
    int32_t result = SessionGuarded(nullptr, [&] { return HttpGetTo(url, caller, got); });
    *status = static_cast<int32_t>(got);
    return result;
}

int32_t nsvc_http_find_redirect_location(const char* raw_headers, nsvc_text* location) {
    if (raw_headers == nullptr || location == nullptr) return NSVC_E_ARGUMENT;
    return Guard([&] { return FindRedirectLocation(raw_headers, location->txt) ? 1 : 0; });
}

int32_t nsvc_clock_sync_time(nsvc_datetime* value, nsvc_text* message, int32_t mode) {
    if (value == nullptr || message == nullptr) return NSVC_E_ARGUMENT;
    return Guard([&] {
        DateTime d = ToDateTime(*value);
        int32_t result = SyncTime(d, message->txt, mode);
        FromDateTime(d, *value);
        return result;
    });
}

int32_t nsvc_clock_scan_page(const char* page, int32_t length, nsvc_datetime* value,
                             nsvc_datetime* first, nsvc_text* message, int32_t mode) {
    if (page == nullptr || length < 0 || value == nullptr || first == nullptr || message == nullptr)
        return NSVC_E_ARGUMENT;
    return Guard([&] {
        DateTime d = ToDateTime(*value);
        DateTime f = ToDateTime(*first);
        int32_t result = ScanClockPage(page, length, d, f, message->txt, mode);
        FromDateTime(d, *value);
        FromDateTime(f, *first);
        return result;
    });
}

int32_t nsvc_clock_from_text(nsvc_datetime* value, const char* text) {
    if (value == nullptr || text == nullptr) return NSVC_E_ARGUMENT;
    return Guard([&] {
        DateTime d = ToDateTime(*value);
        int32_t result = DateTimeFromText(d, text);
        FromDateTime(d, *value);
        return result;
    });
}

int32_t nsvc_clock_now_est(nsvc_datetime* value) {
    if (value == nullptr) return NSVC_E_ARGUMENT;
    return Guard([&] {
        DateTime d;
        GetNowEST(d);
        FromDateTime(d, *value);
        return 0;
    });
}

int32_t nsvc_clock_est_offset(void) {
    return Guard([] { return GetESTOffset(); });
}

} // extern "C"
