// HttpGet and SyncTime against hostile loopback servers: drips, endless bodies and header
// blocks, bodies beyond the largest allowed, a short body, header blocks at the cap, a full
// accept queue, a garbage answer and a close without an answer. Each transfer must end within
// its bound with the client's usual failure, its memory bounded.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdlib>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "platform/internet.h"
#include "support/httpserver.h"
#include "support/platform_info.h"
#include "support/resident.h"
#include "support/tempdir.h"
#include <nativesvc/clock.h>
#include <nativesvc/httpget.h>
#include <nativesvc/settings.h>

namespace {

namespace inet = nsvc::platform::inet;
using nsvc::test::FullAcceptQueue;
using nsvc::test::HttpAnswer;
using nsvc::test::LoopbackHttpServer;
using nsvc::test::ResidentGrowth;
using Hostile = HttpAnswer::Hostile;
using Clock = std::chrono::steady_clock;

// Tight bounds, so that each case ends in a second or three; the receive time-out is longer than
// any of them and than a drip's pause, so that it is never what ends a case.
constexpr int kConnectMs = 1500;
constexpr int kHeaderMs = 1500;
constexpr int kRateWindowMs = 1500;
constexpr int kMinBodyRate = 1000;
constexpr int kMaxHeaderBytes = 16 * 1024;
constexpr int kTransferMs = 3000;
constexpr int kMaxBodyBytes = 4 << 20;
// Below the transfer's deadline, so that the clock's own limit is what bounds its fetches.
constexpr int kSyncLimitMs = 2000;
// What a busy machine (or Wine) may add to a bound.
constexpr int kSlackMs = 2500;
// Far above the largest body and header block allowed, far below what an unbounded transfer
// takes in its first second.
constexpr uint64_t kMemoryBound = 64ull << 20;
constexpr uint64_t kTenGiB = 10ull << 30;

const char* const kBoundKeys[] = {"ConnectTimeoutMs",  "ReceiveTimeoutMs", "MaxHeaderBytes",
                                  "HeaderTimeoutMs",   "MinBodyRate",      "BodyRateWindowMs",
                                  "TransferTimeoutMs", "MaxBodyBytes",     "SyncTimeLimitMs"};

std::string Marker(DWORD error) {
    char text[1025];
    nsvc::platform::NetErrorMessage(error, text, sizeof text);
    return "*ERR:" + std::to_string(error) + ":" + text + "\r\n";
}

/// What HttpGet leaves: an internet error's marker, the body-size marker (with the announced
/// size, or any size beyond the largest body), or the body itself after the text's prefix.
enum class Outcome { Error, AnnouncedTooLarge, GrewTooLarge, Body };

struct HostileCase {
    const char* name;
    HttpAnswer answer;
    Outcome outcome;
    DWORD error;            ///< Error: the internet error of the marker line
    int boundMs;            ///< the bound that must end HttpGet
    int syncResult;         ///< SyncTime's result
    int syncBoundMs;        ///< the bound that must end SyncTime
    bool fullQueue = false; ///< ask the listener whose accept queue is full instead
};

void PrintTo(const HostileCase& c, std::ostream* out) {
    *out << c.name;
}

HttpAnswer HostileAnswer(Hostile mode, size_t dripBytes = 1, int dripMs = 200, size_t fast = 0) {
    HttpAnswer a;
    a.hostile = mode;
    a.body = std::string(fast + 200, 'b'); // 5 bytes a second when dripped: far too slow
    a.stallAfterBytes = fast;
    a.dripBytes = dripBytes;
    a.dripIntervalMs = dripMs;
    return a;
}

HttpAnswer ShortBody(uint64_t announced, Hostile end = Hostile::ShortBody) {
    HttpAnswer a = HostileAnswer(end);
    a.body = std::string(100, 's');
    a.announcedLength = announced;
    return a;
}

HttpAnswer Generated(uint64_t size, bool withLength) {
    HttpAnswer a;
    a.body = "0123456789abcdefghijklmnopqrstuvwxyz\n";
    a.bodySize = static_cast<size_t>(size);
    a.contentLength = withLength;
    return a;
}

// An answer whose header block (status line to the empty line) is exactly \p bytes long, made
// up with header lines of at most 1000 bytes, as real blocks are.
HttpAnswer HeaderBlockOf(size_t bytes) {
    HttpAnswer a;
    a.body = "small body";
    for (int line = 0;; ++line) {
        size_t now = a.HeaderBlock().size() + 2;
        std::string name = "X-Pad-" + std::to_string(line) + ": ";
        if (now + name.size() + 2 + 1000 < bytes) {
            a.headers.push_back(name + std::string(998 - name.size(), 'p'));
            continue;
        }
        a.headers.push_back(name + std::string(bytes - now - name.size() - 2, 'p'));
        return a;
    }
}

// One header line longer than any a client keeps whole.
HttpAnswer LongHeaderLine() {
    HttpAnswer a;
    a.body = "small body";
    a.headers.push_back("X-Long: " + std::string(200 * 1024, 'l'));
    return a;
}

const HostileCase kCases[] = {
    {"dripped body", HostileAnswer(Hostile::DripBody), Outcome::Error, inet::kErrorTimeout,
     kRateWindowMs, -3, kRateWindowMs},
    // A fast start earns no credit: the window after it must keep the rate as well.
    {"fast start then dripped body", HostileAnswer(Hostile::DripBody, 1, 200, 60000),
     Outcome::Error, inet::kErrorTimeout, 2 * kRateWindowMs, -3, kSyncLimitMs},
    {"dripped headers", HostileAnswer(Hostile::DripHeaders), Outcome::Error, inet::kErrorTimeout,
     kHeaderMs, -2, kHeaderMs},
    {"endless header block", HostileAnswer(Hostile::EndlessHeader), Outcome::Error,
     inet::kErrorInvalidServerResponse, 0, -2, 0},
    {"over-long header line", LongHeaderLine(), Outcome::Error, inet::kErrorInvalidServerResponse,
     0, -2, 0},
    {"header block of the cap", HeaderBlockOf(kMaxHeaderBytes), Outcome::Body, 0, 0, -5,
     kSyncLimitMs},
    {"header block of the cap and one byte", HeaderBlockOf(kMaxHeaderBytes + 1), Outcome::Error,
     inet::kErrorInvalidServerResponse, 0, -2, 0},
    // As fast as it is taken: the largest body ends HttpGet; the clock reads its page's first
    // part and closes, again and again until its limit.
    {"chunked without end, fast", HostileAnswer(Hostile::EndlessChunked, 0, 0),
     Outcome::GrewTooLarge, 0, 0, -5, kSyncLimitMs},
    // Above the lowest rate: only the deadline ends it (the clock's limit for the clock).
    {"chunked without end, slow", HostileAnswer(Hostile::EndlessChunked, 300, 100), Outcome::Error,
     inet::kErrorTimeout, kTransferMs, -3, kSyncLimitMs},
    {"exactly the lowest rate", HostileAnswer(Hostile::EndlessChunked, kMinBodyRate / 10, 100),
     Outcome::Error, inet::kErrorTimeout, kTransferMs, -3, kSyncLimitMs},
    {"huge Content-Length then close", ShortBody(1000000000), Outcome::AnnouncedTooLarge, 0, 0, -5,
     kSyncLimitMs},
    {"short body then close", ShortBody(1000000), Outcome::Error, inet::kErrorConnectionAborted, 0,
     -5, kSyncLimitMs},
    {"short body then reset", ShortBody(1000000, Hostile::ResetMidBody), Outcome::Error,
     inet::kErrorConnectionAborted, 0, -5, kSyncLimitMs},
    {"10 GiB body", Generated(kTenGiB, true), Outcome::AnnouncedTooLarge, 0, 0, -5, kSyncLimitMs},
    {"10 GiB body without a length", Generated(kTenGiB, false), Outcome::GrewTooLarge, 0, 0, -5,
     kSyncLimitMs},
    {"garbage answer", HostileAnswer(Hostile::Garbage), Outcome::Error,
     inet::kErrorInvalidServerResponse, 0, -2, 0},
    {"closed at once", HostileAnswer(Hostile::CloseAtOnce), Outcome::Error,
     inet::kErrorInvalidServerResponse, 0, -2, 0},
    {"full accept queue", HttpAnswer(), Outcome::Error, inet::kErrorTimeout, kConnectMs, -2,
     kConnectMs, true},
};

// The tight bounds above in the settings file, or (\p set false) the defaults back.
void WriteTightBounds(bool set = true) {
    const int values[] = {kConnectMs,    10000,       kMaxHeaderBytes, kHeaderMs,   kMinBodyRate,
                          kRateWindowMs, kTransferMs, kMaxBodyBytes,   kSyncLimitMs};
    static_assert(std::size(values) == std::size(kBoundKeys));
    for (size_t i = 0; i < std::size(kBoundKeys); ++i) {
        if (set)
            WriteSettingInt("INTERNET", kBoundKeys[i], values[i]);
        else
            WriteSetting("INTERNET", kBoundKeys[i], nullptr);
    }
}

// Only the tight bounds named in \p subject, every other bound at its default (far off), for a
// test about those: a loaded machine (Wine, many tests on two cores) can starve the server's
// thread past a tight bound that is not the test's subject (the header block's time, a rate
// window, the transfer's deadline) while the subject holds.
void WriteOnlyTheTightBoundsOf(std::initializer_list<const char*> subject) {
    WriteTightBounds();
    for (const char* key : kBoundKeys) {
        bool named = std::any_of(subject.begin(), subject.end(),
                                 [&](const char* s) { return std::string_view(s) == key; });
        if (!named) WriteSetting("INTERNET", key, nullptr);
    }
}

// The size a body-size marker names, or -1 when the text is no such marker.
long long BodySizeOf(const std::string& text) {
    const std::string head = "*ERR:BODYSIZE:";
    if (text.rfind(head, 0) != 0 || text.size() < head.size() + 3 ||
        text.compare(text.size() - 2, 2, "\r\n") != 0)
        return -1;
    std::string digits = text.substr(head.size(), text.size() - head.size() - 2);
    if (digits.find_first_not_of("0123456789") != std::string::npos) return -1;
    return std::strtoll(digits.c_str(), nullptr, 10);
}

class HostileServerTest : public nsvc::test::TempDirTest,
                          public ::testing::WithParamInterface<HostileCase> {
  protected:
    void SetUp() override {
        TempDirTest::SetUp();
        ASSERT_TRUE(server.Ok()) << server.Error();
        WriteTightBounds();
        server.Answer("/page", GetParam().answer);
        server.Answer("/New_York", GetParam().answer);
    }
    void TearDown() override {
        WriteTightBounds(false);
        WriteSetting("INTERNET", "TimeHost", nullptr);
        TempDirTest::TearDown();
    }
    // The host to ask: the hostile server, or the listener whose queue is full.
    std::string Host() {
        if (!GetParam().fullQueue) return server.Host();
        if (!queue) queue = std::make_unique<FullAcceptQueue>();
        return "127.0.0.1:" + std::to_string(queue->Port());
    }
    static void ExpectWithin(Clock::time_point started, int boundMs, const char* what) {
        auto waited = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - started);
        EXPECT_LT(waited.count(), boundMs + kSlackMs)
            << what << " took " << waited.count() << " ms";
        std::printf("[ figures  ] %s %s: %lld ms", GetParam().name, what,
                    static_cast<long long>(waited.count()));
    }
    static void ExpectBoundedMemory(ResidentGrowth& growth) {
        uint64_t grew = growth.Stop();
        std::printf(", resident growth %.1f MiB\n", static_cast<double>(grew) / (1 << 20));
        if (growth.Readable()) {
            EXPECT_LT(grew, kMemoryBound) << "resident memory grew by " << grew;
        }
    }

    LoopbackHttpServer server;
    std::unique_ptr<FullAcceptQueue> queue;
};

TEST_P(HostileServerTest, HttpGetEndsWithinItsBound) {
    const HostileCase& c = GetParam();
    std::string url = "http://" + Host() + "/page";
    ASSERT_TRUE(!queue || queue->Ok()) << "the accept queue could not be filled";
    CTxt text("prefix|");
    ResidentGrowth growth;
    auto started = Clock::now();
    int result = HttpGet(url.c_str(), text);
    ExpectWithin(started, c.boundMs, "HttpGet");
    ExpectBoundedMemory(growth);
    std::string got(text.Text(), static_cast<size_t>(text.Length()));
    switch (c.outcome) {
        case Outcome::Error:
            EXPECT_EQ(result, 2);
            EXPECT_EQ(got, Marker(c.error));
            break;
        case Outcome::AnnouncedTooLarge:
            EXPECT_EQ(result, 2);
            EXPECT_EQ(got, "*ERR:BODYSIZE:" +
                               std::to_string(c.answer.hostile == Hostile::ShortBody
                                                  ? c.answer.announcedLength
                                                  : c.answer.bodySize) +
                               "\r\n");
            break;
        case Outcome::GrewTooLarge:
            EXPECT_EQ(result, 2);
            EXPECT_EQ(BodySizeOf(got), kMaxBodyBytes + 1) << got.substr(0, 100);
            break;
        case Outcome::Body:
            EXPECT_EQ(result, 0) << got.substr(0, 200);
            EXPECT_EQ(got, "prefix|" + c.answer.body);
            break;
    }
}

TEST_P(HostileServerTest, SyncTimeEndsWithinItsBound) {
    const HostileCase& c = GetParam();
    WriteSetting("INTERNET", "TimeHost", Host().c_str());
    ASSERT_TRUE(!queue || queue->Ok()) << "the accept queue could not be filled";
    DateTime value;
    CTxt message;
    ResidentGrowth growth;
    auto started = Clock::now();
    EXPECT_EQ(SyncTime(value, message, 0), c.syncResult) << message.Text();
    ExpectWithin(started, c.syncBoundMs, "SyncTime");
    ExpectBoundedMemory(growth);
}

// A body slower than the loopback's usual, over several rate windows, yet above the lowest
// rate (3000 bytes a second against 300): it must arrive whole. The wide margin lets a loaded
// machine (Wine) slow the sender to a tenth of its pace in a window.
TEST(SlowBodyTest, AboveTheLowestRateArrivesWhole) {
    LoopbackHttpServer server;
    ASSERT_TRUE(server.Ok()) << server.Error();
    // The body takes some 2.3 s at its pace, close to the tight deadline: only the rate's bound
    // is set.
    WriteOnlyTheTightBoundsOf({"MinBodyRate", "BodyRateWindowMs"});
    WriteSettingInt("INTERNET", "MinBodyRate", 300);
    HttpAnswer answer;
    answer.hostile = Hostile::DripBody;
    for (int i = 0; answer.body.size() < 7000; ++i) answer.body += static_cast<char>('a' + i % 26);
    answer.dripBytes = 300;
    answer.dripIntervalMs = 100;
    server.Answer("/slow", answer);
    CTxt text;
    auto started = Clock::now();
    EXPECT_EQ(HttpGet(server.Url("/slow").c_str(), text), 0) << text.Text();
    EXPECT_EQ(std::string(text.Text()), answer.body);
    EXPECT_GT(Clock::now() - started, std::chrono::milliseconds(kRateWindowMs + 500))
        << "the body must take more than one window";
    WriteTightBounds(false);
}

// A body of exactly the largest size arrives whole; one byte more is refused.
TEST(LargestBodyTest, ExactlyTheLargestArrivesOneByteMoreIsRefused) {
    LoopbackHttpServer server;
    ASSERT_TRUE(server.Ok()) << server.Error();
    WriteOnlyTheTightBoundsOf({"MaxBodyBytes"});
    struct {
        uint64_t size;
        bool withLength;
        int result;
    } cases[] = {{kMaxBodyBytes, true, 0},
                 {kMaxBodyBytes, false, 0},
                 {kMaxBodyBytes + 1, true, 2},
                 {kMaxBodyBytes + 1, false, 2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.size) + (c.withLength ? " with length" : " without"));
        server.Answer("/body", Generated(c.size, c.withLength));
        CTxt text;
        EXPECT_EQ(HttpGet(server.Url("/body").c_str(), text), c.result);
        if (c.result == 0) {
            EXPECT_EQ(static_cast<uint64_t>(text.Length()), c.size);
        } else {
            EXPECT_EQ(std::string(text.Text()), "*ERR:BODYSIZE:" + std::to_string(c.size) + "\r\n");
        }
    }
    WriteTightBounds(false);
}

INSTANTIATE_TEST_SUITE_P(Cases, HostileServerTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<HostileCase>& info) {
                             std::string name = info.param.name;
                             for (char& c : name)
                                 if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                             return name;
                         });

} // namespace
