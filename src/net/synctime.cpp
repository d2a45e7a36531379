// SyncTime: fetches the time page and scans it line by line for the time and date markers.
#include <algorithm>
#include <chrono>
#include <cstring>
#include <thread>
#include <vector>

#include <nativesvc/dateparse.h>
#include <nativesvc/clock.h>
#include <nativesvc/linereader.h>
#include "net/linereaderlock.h"
#include "net/netsettings.h"
#include "platform/internet.h"
#include <nativesvc/fields.h>
#include <nativesvc/internet.h>

namespace net = nsvc::platform;

namespace {

constexpr int kPageSize = 100000;
constexpr int kLineSize = 1000;
constexpr int kFieldSize = 100;
// Pause between fetches while no reading is accepted: a page that answers in a millisecond is
// asked some 40 times a second rather than thousands, and a tick of its clock is still seen
// within a few hundredths of a second.
constexpr int kFetchPauseMs = 25;
// A fetch cut by the limit ends this close to it (its deadline is given in whole ms).
constexpr auto kLimitSlack = std::chrono::milliseconds(50);
constexpr const char* kTimeMarker = "<div id=\"twd\">";
constexpr const char* kDateMarker = "title=\"Click for calendar\">";

void UpperCaseLetters(char* line) {
    for (char* c = line; *c != '\0'; ++c)
        if (*c >= 'a' && *c <= 'z') *c = static_cast<char>(*c - 'a' + 'A');
}

// The text between a marker and the next "<" or ">" after it; empty without the marker.
void TextAfterMarker(const char* line, const char* marker, char* out) {
    out[0] = '\0';
    int at = FindText(line, marker);
    if (at < 0) return;
    char field[kFieldSize];
    GetField(line + at, '>', 2, 2, field, kFieldSize);
    GetField(field, '<', 1, 1, out, kFieldSize);
}

// "MONDAY, JANUARY 5, 2024" becomes "JANUARY/5/2024".
void DateFieldsText(const char* calendarText, CTxt& date) {
    char afterWeekday[kFieldSize];
    GetField(calendarText, ',', 2, 9, afterWeekday, kFieldSize);
    date.Assign(afterWeekday);
    date.Trim(' ');
    date.Remove(',');
    date.Replace(' ', '/');
}

// One marker line. \returns true when it gave an accepted reading (value set).
bool ReadLine(char* line, DateTime& value, CTxt& message) {
    UpperCaseLetters(line);
    if (FindText(line, kTimeMarker) < 0) return false;
    char timeText[kFieldSize], calendarText[kFieldSize];
    TextAfterMarker(line, kTimeMarker, timeText);
    int t = ParseTimeDecimal(timeText);
    if (t <= 0) return false;
    TextAfterMarker(line, kDateMarker, calendarText);
    CTxt date;
    DateFieldsText(calendarText, date);
    int d = ParseDateFields(date.Text(), 3, 1, 2, '/');
    if (d <= 0) return false;
    // Set takes times such as 10:74:00 (a number without colons is not range-checked); the
    // clock never accepts a reading that is not a real moment.
    if (value.Set(d, t) < 0 || !value.IsValid()) {
        message.Format("Invalid date/time in %s (%d, %d)", line, d, t);
        return false;
    }
    return true;
}

struct Session {
    net::NetSession* handle = nullptr;
    ~Session() {
        if (handle != nullptr) net::NetClose(handle);
    }
};

using Clock = std::chrono::steady_clock;

// One fetch: one request, one read of at most kPageSize bytes, the whole of it within its own
// bound and the clock's limit (\p bounds carries both); the rest of the page is never read.
// \returns 0, -2 or -3.
int FetchPage(net::NetSession& session, const net::NetRequest& request,
              const net::NetBounds& bounds, std::vector<char>& page, int& length) {
    net::NetTransfer* transfer = net::NetSend(session, request, bounds);
    if (transfer == nullptr) return -2;
    DWORD read = 0;
    bool ok = net::NetRead(*transfer, page.data(), kPageSize, read);
    net::NetClose(transfer);
    length = static_cast<int>(read);
    return ok ? 0 : -3;
}

// The time page's request: its URL cut once, never answered from a cache.
net::NetRequest PageRequest(const char* url) {
    net::NetRequest request;
    request.flags = net::inet::kFlagReload;
    DWORD service = 0;
    CTxt server, object;
    WORD port = 0;
    if (AfxParseURL(url, service, server, object, port)) {
        request.target.server = server.Text();
        request.target.port = port;
        request.target.object = object.Text();
        request.target.secure = service == AFX_INET_SERVICE_HTTPS;
    }
    return request;
}

} // namespace

int ScanClockPage(const char* page, int length, DateTime& value, DateTime& first, CTxt& message,
                  int mode) {
    // The page is already fetched: the reader is held only while it is scanned, never during a
    // transfer. Closed first, so that an empty page gives no line whatever the reader held.
    auto hold = nsvc::net::HoldLineReader();
    LineReaderClose();
    LineReaderOpen(page, length);
    int result = -5;
    message.Assign("SetGMT:  Clould not find Universal time");
    char line[kLineSize];
    while (LineReaderGet(line, kLineSize) >= 0) {
        if (!ReadLine(line, value, message)) continue;
        if (mode == 1 && first.IsEmpty()) {
            first = value;
            continue;
        }
        if (mode != 1 || first.Compare(&value, 6) != 0) result = 0;
        value.ToText(message, 0);
        break;
    }
    LineReaderClose();
    return result;
}

int SyncTime(DateTime& value, CTxt& message, int mode) {
    Session session;
    session.handle = net::NetOpenSession("SetNowTimeGov", net::inet::kOpenTypePreconfig, 0);
    if (session.handle == nullptr) {
        message.Assign("SyncTime: Internet open error!");
        return -1;
    }
    net::NetBounds bounds = nsvc::net::TransferBounds(nsvc::net::ReadTimeoutSettings());
    char host[260];
    nsvc::net::ReadTimeHost(host, sizeof host);
    CTxt url;
    url.Format("http://%s/New_York", host);
    net::NetRequest request = PageRequest(url.Text());
    auto deadline = Clock::now() + std::chrono::milliseconds(nsvc::net::ReadSyncTimeLimitMs());
    bounds.deadline = deadline; // each fetch ends at its own bound or at the limit
    std::vector<char> page(kPageSize);
    DateTime first;
    bool scanned = false;
    for (;;) {
        int length = 0;
        int fetched = FetchPage(*session.handle, request, bounds, page, length);
        // A fetch the limit cut short after pages without a reading ends as the limit does,
        // with the last page's message; the first fetch's own failure is told as it is.
        if (fetched != 0 && scanned && Clock::now() + kLimitSlack >= deadline) return -5;
        if (fetched != 0) {
            message.Assign(fetched == -2 ? "SyncTime: URL open error!"
                                         : "SyncTime: URL reading error!");
            return fetched;
        }
        int result = ScanClockPage(page.data(), length, value, first, message, mode);
        scanned = true;
        if (result != -5) return result;
        // Bounded by time, not by a number of fetches: a fast page would use any number up
        // long before its clock moves on.
        auto now = Clock::now();
        if (now >= deadline) return -5;
        std::this_thread::sleep_for(
            std::min<Clock::duration>(std::chrono::milliseconds(kFetchPauseMs), deadline - now));
        if (Clock::now() >= deadline) return -5;
    }
}
