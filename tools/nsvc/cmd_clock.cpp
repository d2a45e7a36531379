// nsvc clock: reads the time page (SyncTime, optionally waiting for its clock to tick), shows US
// Eastern time and its offset, and reads clock keywords and written dates. Also the tour's stop
// for the internet clock, against a time page that nsvc serves itself.
#include <atomic>
#include <cstdio>
#include <cstring>
#include <string>

#include "command.h"
#include <nativesvc/clock.h>
#include <nativesvc/settings.h>
#include "loopback/httpserver.h"
#include "net/netsettings.h"

namespace nsvc::tool {
namespace {

// Reads the internet clock, Eastern time and typed dates for the command line, and checks the same
// library calls in a tour step. RunClock picks Sync, Eastern or Parse by the first operand; each
// of them checks its operands, calls the library, prints through Say and stores its data in
// Values(). TourClock calls SyncTime against a loopback server instead, with the TimeHost setting
// pointed there for just that part. RunClock is declared ahead because kClock stores its address.
int RunClock(const Args& args);

// The last string lists the options ParseArgs accepts for this command. "--tick" has no "=" at its
// end, so it is a plain switch and "--tick=1" is refused.
const Command kClock{
    "clock",
    "internet clock: read the time page, Eastern time, clock keywords",
    "nsvc clock sync [--tick]   read the time page (--tick: wait for a change)\n"
    "       nsvc clock est             US Eastern time and its offset\n"
    "       nsvc clock parse TEXT      read a keyword (Now, Today, NowEST,\n"
    "                                  TodayEST, LIVE) or a date and time",
    RunClock,
    "sync fetches http://HOST/New_York, HOST being \"TimeHost\" in section [INTERNET] of the\n"
    "settings file (default localhost, written there on first use; it may carry :PORT).\n"
    "While a page gives no reading it fetches again, 25 ms later, until \"SyncTimeLimitMs\"\n"
    "(default 5000) have passed since sync began. The limit is looked at only between\n"
    "fetches: one fetch is bounded by the transfer settings of [INTERNET] instead, so a host\n"
    "that accepts the connection and stays silent holds sync for up to HeaderTimeoutMs\n"
    "(default 30000), and one that cannot be reached for up to ConnectTimeoutMs (default\n"
    "60000); ReceiveTimeoutMs (default 30000) bounds the wait for any byte.\n"
    "nsvc says on standard error that it is waiting when sync takes longer than a second.\n"
    "results of SyncTime:\n"
    "   0  a reading was accepted (printed as yyyymmdd hh:mm:ss)\n"
    "  -1  no internet session could be opened\n"
    "  -2  the time page could not be opened (no server at HOST, or it refused)\n"
    "  -3  the time page could not be read\n"
    "  -5  no reading was accepted within the limit: the page carries no time of day and\n"
    "      date, or (with --tick) its clock did not move on\n"
    "est gives the computer's clock in UTC shifted to US Eastern time, -18000 s or, while the\n"
    "local zone keeps daylight-saving time, -14400 s.\n"
    "results of DateTimeFromText (parse):\n"
    "   0  the text was read (an empty text gives the empty value)\n"
    "  -1  bad date   -2  bad time   -3  neither a keyword nor a number\n",
    "--tick"};

// Style 0 is the yyyymmdd hh:mm:ss form, such as 20240105 10:42:07, and the tour compares against
// exactly that text.
std::string TextOf(const DateTime& t) {
    CTxt text;
    t.ToText(text, 0);
    return text.Text();
}

// Codes without a case of their own, -4 among them, get the bare "failed".
const char* SyncMeaning(int result) {
    switch (result) {
        case 0:
            return "success: a reading was accepted";
        case -1:
            return "failed: no internet session could be opened";
        case -2:
            return "failed: the time page could not be opened";
        case -3:
            return "failed: the time page could not be read";
        case -5:
            return "failed: no reading was accepted within the time limit";
        default:
            return "failed";
    }
}

// The time page's URL as SyncTime builds it, for the failure message.
std::string TimePageUrl() {
    char host[260];
    ReadSetting("INTERNET", "TimeHost", "localhost", host, sizeof host);
    return std::string("http://") + host + "/New_York";
}

// What sync waits for and how long it may take, from the settings it reads.
std::string SyncWaitText(const std::string& url) {
    nsvc::net::NetTimeoutSettings limits = nsvc::net::ReadTimeoutSettings();
    return url + " (at least " + std::to_string(nsvc::net::ReadSyncTimeLimitMs()) +
           " ms while no reading is accepted; one silent fetch up to " +
           std::to_string(limits.headerMs) + " ms, HeaderTimeoutMs in [INTERNET])";
}

int Sync(const Args& args) {
    // The 1 skips the verb in args[0], so "clock sync extra" is refused as an unexpected argument.
    if (int rc = ExpectOperands(args, 1, {}); rc != kExitOk) return rc;
    DateTime value;
    CTxt message;
    std::string url = TimePageUrl();
    int result;
    {
        // The notice lives in its own block so that it ends when SyncTime returns, before the
        // outcome is printed.
        WaitNotice notice(SyncWaitText(url));
        result = SyncTime(value, message, args.Has("--tick") ? 1 : 0);
    }
    // Result, URL and message are stored before the failure check, so a failed sync still carries
    // them; "time" is added only after success.
    SetResult(result, SyncMeaning(result));
    Values()["url"] = JsonText(url);
    Values()["message"] = JsonText(message.Text());
    if (result != 0)
        return Fail("SyncTime result %d (%s) from %s (\"TimeHost\" in [INTERNET]): %s", result,
                    SyncMeaning(result), url.c_str(), message.Text());
    Say("%s\n", message.Text());
    Values()["time"] = JsonText(TextOf(value));
    return kExitOk;
}

int Eastern(const Args& args) {
    if (int rc = ExpectOperands(args, 1, {}); rc != kExitOk) return rc;
    DateTime now;
    GetNowEST(now);
    int offset = GetESTOffset();
    // The offset is in seconds and the plus flag prints its sign: -18000 / 3600 gives "UTC-5 h",
    // and -14400 gives "UTC-4 h".
    Say("%s  (UTC%+d h)\n", TextOf(now).c_str(), offset / 3600);
    Values()["time"] = JsonText(TextOf(now));
    Values()["offsetSeconds"] = offset;
    return kExitOk;
}

int Parse(const Args& args) {
    if (int rc = ExpectOperands(args, 1, {"TEXT"}); rc != kExitOk) return rc;
    DateTime value;
    int result = DateTimeFromText(value, args[1]);
    static const char* const kMeaning[] = {"success: the text was read", "failed: bad date",
                                           "failed: bad time",
                                           "failed: neither a keyword nor a number"};
    // The range test comes before the index, since the code is negated to find its words: -2 picks
    // kMeaning[2], "failed: bad time". A code outside 0 to -3 gets the bare "failed" instead of
    // reading past the table.
    const char* words = result <= 0 && result >= -3 ? kMeaning[-result] : "failed";
    SetResult(result, words);
    if (result < 0) return Fail("DateTimeFromText result %d (%s)", result, words);
    // An empty text is a success with an empty value. It prints as "(empty)", while the stored
    // "time" is an empty string and "empty" is true.
    std::string text = value.IsEmpty() ? "" : TextOf(value);
    Say("%s\n", value.IsEmpty() ? "(empty)" : text.c_str());
    Values()["time"] = JsonText(text);
    Values()["empty"] = value.IsEmpty();
    return kExitOk;
}

int RunClock(const Args& args) {
    if (args.Count() < 1) return BadUsage("missing sync, est or parse");
    std::string verb = args[0];
    // ParseArgs accepts --tick for the whole command, so the pairing with a verb is checked here:
    // "clock est --tick" ends as a usage error.
    if (args.Has("--tick") && verb != "sync") return BadUsage("--tick belongs to sync");
    if (verb == "sync") return Sync(args);
    if (verb == "est") return Eastern(args);
    if (verb == "parse") return Parse(args);
    return BadUsage("unknown subcommand '%s' (sync, est or parse)", args[0]);
}

// The time page's host in the settings file, pointed at nsvc's own server and put back.
class TimeHostOf {
  public:
    // The old host is read before the new one is written, or there would be nothing to put back.
    // When the setting was absent, the default "localhost" is what gets saved and later written.
    explicit TimeHostOf(const std::string& host) {
        ReadSetting("INTERNET", "TimeHost", "localhost", m_old, sizeof m_old);
        WriteSetting("INTERNET", "TimeHost", host.c_str());
    }
    // Restoring in the destructor covers each way out of the enclosing block, an exception
    // included.
    ~TimeHostOf() { WriteSetting("INTERNET", "TimeHost", m_old); }

  private:
    char m_old[260];
};

// Passes only when the result is 0 and the message, which holds the accepted reading, equals the
// expected text. Mode 1 waits for the page's clock to change, mode 0 does not.
bool ShowSync(const char* what, int mode, const char* expected) {
    DateTime value;
    CTxt message;
    int result = SyncTime(value, message, mode);
    bool ok = result == 0 && std::strcmp(message.Text(), expected) == 0;
    Say("   %-34s result %d  %s%s\n", what, result, message.Text(),
        ok ? "" : "   !! expected another outcome");
    return ok;
}

// Success and failure are folded into one string, so a refusal can be expected too: "abc" must
// give "result -3".
bool ShowParse(const char* text, const char* expected) {
    DateTime value;
    int result = DateTimeFromText(value, text);
    std::string got = result == 0 ? TextOf(value) : "result " + std::to_string(result);
    bool ok = got == expected;
    Say("   %-34s %s%s\n", (std::string("DateTimeFromText(\"") + text + "\")").c_str(), got.c_str(),
        ok ? "" : "   !! expected another outcome");
    return ok;
}

int TourClock() {
    nsvc::loopback::LoopbackHttpServer server;
    if (!server.Ok()) return Fail("%s", server.Error().c_str());
    // Atomic because the handler that advances it runs on a server thread, not on the one running
    // the tour.
    std::atomic<int> second{7};
    server.Handle("/New_York", [&second](const nsvc::loopback::HttpRequestSeen&) {
        nsvc::loopback::HttpAnswer page;
        char time[16];
        // The increment yields the old value, so the first page shows 10:42:07 and the next
        // 10:42:08. The remainder keeps the seconds within 0 to 59.
        std::snprintf(time, sizeof time, "10:42:%02d", second++ % 60);
        page.body = "<html><body><table><tr>\n" +
                    nsvc::loopback::ClockPageLine(time, "Monday, January 5, 2024") +
                    "\n</tr></table></body></html>\n";
        return page;
    });
    Say("   (a time page of nsvc's own at %s, its clock one second on each fetch)\n",
        server.Host().c_str());
    bool ok;
    {
        // The inner block limits the redirected setting to the two syncs; it is restored while the
        // server is still running.
        TimeHostOf host(server.Host());
        ok = ShowSync("SyncTime, first reading", 0, "20240105 10:42:07");
        // The first sync used up :07, so the expected :09 means this one fetched :08 as its
        // starting point and then :09 as the change. An extra fetch anywhere before this would
        // shift the expected text. Using &= instead of && keeps the later checks running after a
        // failed one.
        ok &= ShowSync("SyncTime, waiting for a tick", 1, "20240105 10:42:09");
    }
    ok &= ShowParse("2024-01-05 10:30", "20240105 10:30:00");
    ok &= ShowParse("1/5/2024 2:30 PM", "20240105 14:30:00");
    ok &= ShowParse("abc", "result -3");
    DateTime eastern;
    GetNowEST(eastern);
    // Printed without a check, because the value depends on the moment the tour runs.
    Say("   %-34s %s (offset %d s)\n", "Eastern time now", TextOf(eastern).c_str(), GetESTOffset());
    return ok ? 0 : 1;
}

} // namespace

NSVC_COMMAND(kClock);
NSVC_TOUR_STEP(50, "Internet clock: time page, keywords, Eastern time (loopback page)", TourClock);

} // namespace nsvc::tool
