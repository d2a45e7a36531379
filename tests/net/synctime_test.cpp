// The internet clock's page scan on fixed pages, and SyncTime against a loopback time page
// whose clock the test controls: readings, both modes, the fetch limits and the failures.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <string>

#include <nativesvc/clock.h>
#include <nativesvc/settings.h>
#include "support/httpserver.h"
#include "support/logcapture.h"
#include "support/tempdir.h"

namespace {

using nsvc::test::ClockPageLine;
using nsvc::test::HttpAnswer;
using nsvc::test::LogCapture;
using nsvc::test::LoopbackHttpServer;

constexpr const char* kNotFound = "SetGMT:  Clould not find Universal time";

std::string Page(const std::string& markerLines) {
    return "<html><head><title>New York</title></head>\r\n<body>\r\n<table><tr>\r\n" + markerLines +
           "\r\n</tr></table>\r\n</body></html>\r\n";
}

std::string Upper(std::string s) {
    for (char& c : s)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return s;
}

std::string Fields(const DateTime& v) {
    CTxt t;
    v.ToText(t, 0);
    return t.Text();
}

struct ScanResult {
    int result;
    std::string value;
    std::string message;
};

ScanResult Scan(const std::string& page, int mode) {
    DateTime value, first;
    CTxt message;
    int result =
        ScanClockPage(page.data(), static_cast<int>(page.size()), value, first, message, mode);
    return {result, result == 0 ? Fields(value) : "", message.Text()};
}

TEST(ScanClockPageTest, ReadsTheMarkerLine) {
    const std::string reading = ClockPageLine("10:42:07", "Monday, January 5, 2024");
    const std::string feb30 = ClockPageLine("10:42:07", "Friday, February 30, 2024");
    const std::string odd = ClockPageLine("1074", "Monday, January 5, 2024");
    struct {
        const char* name;
        std::string page;
        int mode;
        ScanResult expected;
    } cases[] = {
        {"lower-case markers", Page(reading), 0, {0, "20240105 10:42:07", "20240105 10:42:07"}},
        {"upper-case markers",
         Page(ClockPageLine("10:42:07", "MONDAY, JANUARY 5, 2024", true)),
         0,
         {0, "20240105 10:42:07", "20240105 10:42:07"}},
        {"decimal hours",
         Page(ClockPageLine("9.5", "Monday, Jan 5, 2024")),
         0,
         {0, "20240105 09:30:00", "20240105 09:30:00"}},
        {"no marker", Page("<td>10:42:07 Monday, January 5, 2024</td>"), 0, {-5, "", kNotFound}},
        {"midnight is skipped",
         Page(ClockPageLine("00:00:00", "Monday, January 5, 2024")),
         0,
         {-5, "", kNotFound}},
        {"midnight, then a reading",
         Page(ClockPageLine("00:00:00", "x, January 5, 2024") + "\n" + reading),
         0,
         {0, "20240105 10:42:07", "20240105 10:42:07"}},
        {"February 30",
         Page(feb30),
         0,
         {-5, "", "Invalid date/time in " + Upper(feb30) + " (3, 104207)"}},
        {"February 30, then a reading",
         Page(feb30 + "\n" + reading),
         0,
         {0, "20240105 10:42:07", "20240105 10:42:07"}},
        {"time without a date",
         Page("<div id=\"twd\">10:42:07</div>"),
         0,
         {-5, "", "Invalid date/time in <DIV ID=\"TWD\">10:42:07</DIV> (3, 104207)"}},
        {"bad time",
         Page(ClockPageLine("25:61:00", "Monday, January 5, 2024")),
         0,
         {-5, "", kNotFound}},
        {"empty page", "", 0, {-5, "", kNotFound}},
        {"mode 1: one reading is only remembered", Page(reading), 1, {-5, "", kNotFound}},
        {"mode 1: the same reading twice",
         Page(reading + "\n" + reading),
         1,
         {-5, "", "20240105 10:42:07"}},
        {"mode 1: a later reading",
         Page(reading + "\n" + ClockPageLine("10:42:08", "Monday, January 5, 2024")),
         1,
         {0, "20240105 10:42:08", "20240105 10:42:08"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ScanResult got = Scan(c.page, c.mode);
        EXPECT_EQ(got.result, c.expected.result);
        EXPECT_EQ(got.value, c.expected.value);
        EXPECT_EQ(got.message, c.expected.message);
    }
}

TEST(ScanClockPageTest, LooksAtTheFirst999CharactersOfALine) {
    std::string line = ClockPageLine("10:42:07", "Monday, January 5, 2024");
    EXPECT_EQ(Scan(Page(std::string(999 - line.size(), ' ') + line), 0).result, 0);
    size_t markerEnd = line.find("calendar\">") + 10;
    EXPECT_EQ(Scan(Page(std::string(1000 - markerEnd, ' ') + line), 0).result, -5)
        << "the calendar marker's last character lies past the line buffer";
}

// The time page "/New_York" with a clock the test sets; each answer may move it on a second.
class TimePage {
  public:
    explicit TimePage(LoopbackHttpServer& server) {
        server.Handle("/New_York", [this](const nsvc::test::HttpRequestSeen&) {
            int s = seconds.load();
            if (ticking) seconds += 1;
            if (realTime) s += RealSeconds();
            HttpAnswer a;
            a.delayMs = delayMs;
            char time[16];
            std::snprintf(time, sizeof time, "%02d:%02d:%02d", s / 3600 % 24, s / 60 % 60, s % 60);
            a.body = Page(ClockPageLine(time, "Monday, January 5, 2024", (s & 1) != 0));
            return a;
        });
    }
    std::atomic<int> seconds{10 * 3600 + 42 * 60 + 7};
    std::atomic<bool> ticking{false};
    std::atomic<bool> realTime{false}; ///< the clock moves on with real seconds
    std::atomic<int> delayMs{0};

    /// The whole seconds the page's clock has moved on with real time so far.
    int RealSeconds() const {
        return static_cast<int>((std::chrono::steady_clock::now() - m_born) /
                                std::chrono::seconds(1));
    }

  private:
    std::chrono::steady_clock::time_point m_born = std::chrono::steady_clock::now();
};

class SyncTimeTest : public nsvc::test::TempDirTest {
  protected:
    void SetUp() override {
        TempDirTest::SetUp();
        ASSERT_TRUE(server.Ok()) << server.Error();
        WriteSetting("INTERNET", "TimeHost", server.Host().c_str());
        WriteSettingInt("INTERNET", "SyncTimeLimitMs", 5000);
        WriteSettingInt("INTERNET", "ConnectTimeoutMs", 5000);
        WriteSettingInt("INTERNET", "ReceiveTimeoutMs", 5000);
    }
    int Sync(int mode) {
        message.Free();
        return SyncTime(value, message, mode);
    }
    size_t Fetches() const { return server.Requests("/New_York").size(); }

    LoopbackHttpServer server;
    TimePage page{server};
    DateTime value;
    CTxt message;
};

TEST_F(SyncTimeTest, TakesTheFirstReading) {
    EXPECT_EQ(Sync(0), 0);
    EXPECT_EQ(Fields(value), "20240105 10:42:07");
    EXPECT_STREQ(message.Text(), "20240105 10:42:07");
    auto seen = server.Requests("/New_York");
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].Header("User-Agent"), "SetNowTimeGov");
}

TEST_F(SyncTimeTest, ModeOneReturnsTheFirstChangeOfThePagesClock) {
    page.ticking = true;
    EXPECT_EQ(Sync(1), 0);
    EXPECT_EQ(Fields(value), "20240105 10:42:08");
    EXPECT_STREQ(message.Text(), "20240105 10:42:08");
    EXPECT_EQ(Fetches(), 2u);
}

TEST_F(SyncTimeTest, ModeOneWaitsForTheNextRealSecondOfAFastPage) {
    // The page answers at once and its clock moves with real time: a tick comes only after up
    // to a second of fetches. The limit is far off, and the reading is judged by the page's
    // clock rather than by this test's pace: a loaded machine may hold the first fetch back
    // past the page's first second.
    page.realTime = true;
    WriteSettingInt("INTERNET", "SyncTimeLimitMs", 20000);
    auto started = std::chrono::steady_clock::now();
    ASSERT_EQ(Sync(1), 0) << message.Text();
    auto waited = std::chrono::steady_clock::now() - started;
    const int moved = page.RealSeconds();
    std::string got = Fields(value);
    ASSERT_EQ(got.rfind("20240105 10:42:", 0), 0u) << got;
    const int second = std::atoi(got.c_str() + got.size() - 2);
    EXPECT_GE(second, 8) << "a reading after the first: " << got;
    EXPECT_LE(second, 7 + moved) << "no reading the page has not shown: " << got;
    // A second for the tick, and what a busy machine (or Wine) adds.
    EXPECT_LT(waited, std::chrono::milliseconds(3500));
    // A sane rate: a pause between fetches, not thousands of them a second.
    double seconds = std::chrono::duration<double>(waited).count();
    EXPECT_LE(static_cast<double>(Fetches()), 2 + seconds * 60) << Fetches() << " in " << seconds;
}

// The limit of the tests that fetch until it passes. On a loaded machine (ASan, Wine, a
// parallel test run on two cores) one fetch can take a few hundred ms: within this limit a page
// is still read whole several times.
constexpr int kFetchesLimitMs = 1500;

// A frozen page is fetched, with pauses, until the time limit passes.
void ExpectEndsAtTheTimeLimit(std::chrono::steady_clock::duration waited, size_t fetches,
                              int limitMs) {
    EXPECT_GE(waited, std::chrono::milliseconds(limitMs));
    EXPECT_LT(waited, std::chrono::milliseconds(limitMs + 2000));
    EXPECT_GE(fetches, 2u);
    EXPECT_LE(fetches, static_cast<size_t>(limitMs / 20 + 2));
}

TEST_F(SyncTimeTest, FrozenPageEndsAtTheTimeLimit) {
    WriteSettingInt("INTERNET", "SyncTimeLimitMs", kFetchesLimitMs);
    auto started = std::chrono::steady_clock::now();
    EXPECT_EQ(Sync(1), -5);
    ExpectEndsAtTheTimeLimit(std::chrono::steady_clock::now() - started, Fetches(),
                             kFetchesLimitMs);
    EXPECT_STREQ(message.Text(), "20240105 10:42:07") << "the last message set: the reading";
}

TEST_F(SyncTimeTest, SlowFrozenPageEndsAtTheTimeLimit) {
    // A limit of ten page delays, so that a slow start (a loaded machine, Wine) still leaves room
    // for several fetches; at most limit / (delay + pause) of them fit. The first fetch must end
    // within the limit (one cut short is a reading error, not the limit): 2 s leave a starved
    // server thread room.
    WriteSettingInt("INTERNET", "SyncTimeLimitMs", 2000);
    page.delayMs = 200;
    auto started = std::chrono::steady_clock::now();
    EXPECT_EQ(Sync(1), -5);
    auto waited = std::chrono::steady_clock::now() - started;
    EXPECT_GE(Fetches(), 2u);
    EXPECT_LT(Fetches(), 10u);
    EXPECT_LT(waited, std::chrono::seconds(5));
}

TEST_F(SyncTimeTest, PageWithoutAReadingIsFetchedUpToTheLimit) {
    server.Answer("/New_York", HttpAnswer{200, "", {}, Page("<td>no clock here</td>")});
    WriteSettingInt("INTERNET", "SyncTimeLimitMs", kFetchesLimitMs);
    auto started = std::chrono::steady_clock::now();
    EXPECT_EQ(Sync(0), -5);
    ExpectEndsAtTheTimeLimit(std::chrono::steady_clock::now() - started, Fetches(),
                             kFetchesLimitMs);
    EXPECT_STREQ(message.Text(), kNotFound);
}

TEST_F(SyncTimeTest, InvalidDateLeavesItsMessageAndTheDateTimeLogLine) {
    LogCapture log(File("clock.log"));
    ASSERT_TRUE(log.Ok());
    std::string line = ClockPageLine("10:42:07", "Friday, February 30, 2024");
    server.Answer("/New_York", HttpAnswer{200, "", {}, Page(line)});
    WriteSettingInt("INTERNET", "SyncTimeLimitMs", kFetchesLimitMs);
    EXPECT_EQ(Sync(0), -5);
    EXPECT_EQ(message.Text(), "Invalid date/time in " + Upper(line) + " (3, 104207)");
    auto lines = log.Take("DateTime");
    // One line a fetch whose page was read; the limit may cut the last fetch before its page.
    ASSERT_LE(lines.size(), Fetches());
    ASSERT_GE(lines.size() + 1, Fetches()) << "one line a fetch read whole";
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines[0], "Invalid Date: 3");
}

TEST_F(SyncTimeTest, LooksOnlyAtTheFirst100000Bytes) {
    std::string filler;
    while (filler.size() < 100000) filler += "<p>filler line of the page</p>\r\n";
    server.Answer(
        "/New_York",
        HttpAnswer{
            200, "", {}, Page(filler + ClockPageLine("10:42:07", "Monday, January 5, 2024"))});
    EXPECT_EQ(Sync(0), -5);
    EXPECT_STREQ(message.Text(), kNotFound);
}

TEST_F(SyncTimeTest, FailuresToOpenOrReadThePage) {
    HttpAnswer stalled;
    stalled.stall = HttpAnswer::Stall::MidBody;
    stalled.body = Page(std::string(5000, 'x'));
    stalled.stallAfterBytes = 100;
    server.Answer("/New_York", stalled);
    WriteSettingInt("INTERNET", "ReceiveTimeoutMs", 300);
    auto started = std::chrono::steady_clock::now();
    EXPECT_EQ(Sync(0), -3);
    EXPECT_STREQ(message.Text(), "SyncTime: URL reading error!");

    HttpAnswer silent;
    silent.stall = HttpAnswer::Stall::BeforeHeaders;
    server.Answer("/New_York", silent);
    EXPECT_EQ(Sync(0), -2);
    EXPECT_STREQ(message.Text(), "SyncTime: URL open error!");
    EXPECT_LT(std::chrono::steady_clock::now() - started,
              std::chrono::milliseconds(LoopbackHttpServer::kStallLimitMs / 2));

    WriteSetting("INTERNET", "TimeHost",
                 ("127.0.0.1:" + std::to_string(LoopbackHttpServer::UnusedPort())).c_str());
    EXPECT_EQ(Sync(0), -2);
    EXPECT_STREQ(message.Text(), "SyncTime: URL open error!");
}

} // namespace
