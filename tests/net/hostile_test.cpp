// HttpGet and SyncTime against hostile loopback servers: a dripped body, dripped headers, an
// endless header block, a full accept queue, a garbage answer and a close without an answer.
// Each transfer must end within its bound with the client's usual failure.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "platform/internet.h"
#include "support/httpserver.h"
#include "support/platform_info.h"
#include "support/tempdir.h"
#include <nativesvc/clock.h>
#include <nativesvc/httpget.h>
#include <nativesvc/settings.h>

namespace {

namespace inet = nsvc::platform::inet;
using nsvc::test::FullAcceptQueue;
using nsvc::test::HttpAnswer;
using nsvc::test::LoopbackHttpServer;
using Hostile = HttpAnswer::Hostile;
using Clock = std::chrono::steady_clock;

// Tight bounds, so that each case ends in a second or two; the receive time-out is longer than
// any of them and than a drip's pause, so that it is never what ends a case.
constexpr int kConnectMs = 1500;
constexpr int kHeaderMs = 1500;
constexpr int kRateWindowMs = 1500;
constexpr int kMaxHeaderBytes = 16 * 1024;
// What a busy machine (or Wine) may add to a bound.
constexpr int kSlackMs = 2500;

const char* const kBoundKeys[] = {"ConnectTimeoutMs", "ReceiveTimeoutMs", "MaxHeaderBytes",
                                  "HeaderTimeoutMs",  "MinBodyRate",      "BodyRateWindowMs"};

std::string Marker(DWORD error) {
    char text[1025];
    nsvc::platform::NetErrorMessage(error, text, sizeof text);
    return "*ERR:" + std::to_string(error) + ":" + text + "\r\n";
}

struct HostileCase {
    const char* name;
    Hostile mode;     ///< None: the full accept queue
    size_t fastBytes; ///< body bytes sent at once before a drip
    DWORD error;      ///< the internet error in HttpGet's marker line
    int syncResult;   ///< SyncTime's result
    int boundMs;      ///< the bound that must end it
};

void PrintTo(const HostileCase& c, std::ostream* out) {
    *out << c.name;
}

const HostileCase kCases[] = {
    {"dripped body", Hostile::DripBody, 0, inet::kErrorTimeout, -3, kRateWindowMs},
    // A fast start earns no credit: the window after it must keep the rate as well.
    {"fast start then dripped body", Hostile::DripBody, 60000, inet::kErrorTimeout, -3,
     2 * kRateWindowMs},
    {"dripped headers", Hostile::DripHeaders, 0, inet::kErrorTimeout, -2, kHeaderMs},
    // libcurl hands each header line over, so the size bound ends it; WinINet tells nothing of
    // a header block until it is whole, so the header deadline does.
    {"endless header", Hostile::EndlessHeader, 0,
     nsvc::test::OnWindows() ? inet::kErrorTimeout : inet::kErrorInvalidServerResponse, -2,
     kHeaderMs},
    {"garbage answer", Hostile::Garbage, 0, inet::kErrorInvalidServerResponse, -2, 0},
    {"closed at once", Hostile::CloseAtOnce, 0, inet::kErrorInvalidServerResponse, -2, 0},
    {"full accept queue", Hostile::None, 0, inet::kErrorTimeout, -2, kConnectMs},
};

// The tight bounds above in the settings file, or (\p set false) the defaults back.
void WriteTightBounds(bool set = true) {
    const int values[] = {kConnectMs, 10000, kMaxHeaderBytes, kHeaderMs, 1000, kRateWindowMs};
    for (size_t i = 0; i < std::size(kBoundKeys); ++i) {
        if (set)
            WriteSettingInt("INTERNET", kBoundKeys[i], values[i]);
        else
            WriteSetting("INTERNET", kBoundKeys[i], nullptr);
    }
}

class HostileServerTest : public nsvc::test::TempDirTest,
                          public ::testing::WithParamInterface<HostileCase> {
  protected:
    void SetUp() override {
        TempDirTest::SetUp();
        ASSERT_TRUE(server.Ok()) << server.Error();
        WriteTightBounds();
        HttpAnswer answer;
        answer.hostile = GetParam().mode;
        // 5 bytes a second when dripped: far too slow.
        answer.body = std::string(GetParam().fastBytes + 200, 'b');
        answer.stallAfterBytes = GetParam().fastBytes;
        answer.dripIntervalMs = 200;
        server.Answer("/page", answer);
        server.Answer("/New_York", answer);
    }
    void TearDown() override {
        WriteTightBounds(false);
        WriteSetting("INTERNET", "TimeHost", nullptr);
        TempDirTest::TearDown();
    }
    // The host to ask: the hostile server, or the listener whose queue is full.
    std::string Host() {
        if (GetParam().mode != Hostile::None) return server.Host();
        if (!queue) queue = std::make_unique<FullAcceptQueue>();
        return "127.0.0.1:" + std::to_string(queue->Port());
    }
    void ExpectWithinBound(Clock::time_point started) {
        auto waited = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - started);
        EXPECT_LT(waited.count(), GetParam().boundMs + kSlackMs);
    }

    LoopbackHttpServer server;
    std::unique_ptr<FullAcceptQueue> queue;
};

TEST_P(HostileServerTest, HttpGetEndsWithinItsBound) {
    std::string url = "http://" + Host() + "/page";
    ASSERT_TRUE(!queue || queue->Ok()) << "the accept queue could not be filled";
    CTxt text("prefix|");
    auto started = Clock::now();
    EXPECT_EQ(HttpGet(url.c_str(), text), 2);
    ExpectWithinBound(started);
    EXPECT_EQ(std::string(text.Text()), Marker(GetParam().error));
}

TEST_P(HostileServerTest, SyncTimeEndsWithinItsBound) {
    WriteSetting("INTERNET", "TimeHost", Host().c_str());
    ASSERT_TRUE(!queue || queue->Ok()) << "the accept queue could not be filled";
    WriteSettingInt("INTERNET", "SyncTimeLimitMs", 1000);
    DateTime value;
    CTxt message;
    auto started = Clock::now();
    EXPECT_EQ(SyncTime(value, message, 0), GetParam().syncResult) << message.Text();
    ExpectWithinBound(started);
    WriteSetting("INTERNET", "SyncTimeLimitMs", nullptr);
}

// A body slower than the loopback's usual, over several rate windows, yet above the lowest
// rate (3000 bytes a second against 1000): it must arrive whole.
TEST(SlowBodyTest, AboveTheLowestRateArrivesWhole) {
    LoopbackHttpServer server;
    ASSERT_TRUE(server.Ok()) << server.Error();
    WriteTightBounds();
    HttpAnswer answer;
    answer.hostile = Hostile::DripBody;
    for (int i = 0; answer.body.size() < 12000; ++i) answer.body += static_cast<char>('a' + i % 26);
    answer.dripBytes = 300;
    answer.dripIntervalMs = 100;
    server.Answer("/slow", answer);
    CTxt text;
    auto started = Clock::now();
    EXPECT_EQ(HttpGet(server.Url("/slow").c_str(), text), 0) << text.Text();
    EXPECT_EQ(std::string(text.Text()), answer.body);
    EXPECT_GT(Clock::now() - started, std::chrono::milliseconds(2 * kRateWindowMs))
        << "the body must take more than two windows";
    WriteTightBounds(false);
}

INSTANTIATE_TEST_SUITE_P(Cases, HostileServerTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<HostileCase>& info) {
                             std::string name = info.param.name;
                             for (char& c : name)
                                 if (c == ' ') c = '_';
                             return name;
                         });

} // namespace
