// HttpGet, SyncTime and the line reader from many threads, beside threads that log and use the
// registry store, all against a loopback server; and a transfer held up by its server that
// holds up no log line, settings read or registry call of another thread.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <nativesvc/clock.h>
#include <nativesvc/fields.h>
#include <nativesvc/httpget.h>
#include <nativesvc/linereader.h>
#include <nativesvc/log.h>
#include <nativesvc/regdb.h>
#include <nativesvc/settings.h>
#include "support/httpserver.h"
#include "support/logcapture.h"
#include "support/tempdir.h"
#include "support/threads.h"

namespace {

using nsvc::test::HttpAnswer;
using nsvc::test::LogCapture;
using nsvc::test::LoopbackHttpServer;
using nsvc::test::RunTogether;

const std::string kReading = "20240105 10:42:07";

std::string ClockPage() {
    return "<html><head><title>New York</title></head>\r\n<body>\r\n<table><tr>\r\n" +
           nsvc::test::ClockPageLine("10:42:07", "Monday, January 5, 2024") +
           "\r\n</tr></table>\r\n</body></html>\r\n";
}

std::string Fields(const DateTime& v) {
    CTxt t;
    v.ToText(t, 0);
    return t.Text();
}

/// A store call of its own: a key made and its value set and read back. \returns the value.
std::string StoreRound(CQMTRegDB& store, const std::string& path) {
    HKEY key = nullptr;
    DWORD disposition = 0;
    char data[100] = "";
    DWORD type = 0, length = sizeof data;
    store.Lock();
    store.CreateKey(HKEY_LOCAL_MACHINE, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                    &disposition);
    store.SetValue(key, "v", 0, REG_SZ, reinterpret_cast<const BYTE*>(path.c_str()),
                   static_cast<DWORD>(path.size() + 1));
    store.QueryValue(key, "v", nullptr, &type, reinterpret_cast<BYTE*>(data), &length);
    store.Unlock();
    return data;
}

class NetThreadsTest : public nsvc::test::TempDirTest {
  protected:
    void SetUp() override {
        TempDirTest::SetUp();
        ASSERT_TRUE(server->Ok()) << server->Error();
        server->Answer("/New_York", Page(ClockPage()));
        server->Answer("/body", Page(std::string(20000, 'b')));
        WriteSetting("INTERNET", "TimeHost", server->Host().c_str());
        WriteSettingInt("INTERNET", "SyncTimeLimitMs", 5000);
        WriteSettingInt("INTERNET", "ConnectTimeoutMs", 5000);
        WriteSettingInt("INTERNET", "ReceiveTimeoutMs", 20000);
        log = std::make_unique<LogCapture>(File("net.log"));
        ASSERT_TRUE(log->Ok());
        MakeDirPath(File("store/RDB.dat").c_str(), 1);
        store = std::make_unique<CQMTRegDB>(File("store/RDB.dat").c_str(), 1, 0);
    }
    void TearDown() override {
        store.reset();
        log.reset();
        TempDirTest::TearDown();
    }
    static HttpAnswer Page(std::string body) {
        HttpAnswer a;
        a.body = std::move(body);
        return a;
    }

    std::unique_ptr<LoopbackHttpServer> server = std::make_unique<LoopbackHttpServer>();
    std::unique_ptr<LogCapture> log;
    std::unique_ptr<CQMTRegDB> store;
};

TEST_F(NetThreadsTest, ClockAndDownloadsRunBesideLoggingAndTheStore) {
    constexpr int kRounds = 6;
    std::vector<std::string> faults[6];
    RunTogether(6, [&](int t) {
        for (int i = 0; i < kRounds; ++i) {
            if (t < 2) {
                DateTime value;
                CTxt message;
                int rc = SyncTime(value, message, 0);
                if (rc != 0 || Fields(value) != kReading)
                    faults[t].push_back("SyncTime " + std::to_string(rc) + " " + message.Text());
            } else if (t < 4) {
                CTxt text;
                int rc = HttpGet(server->Url("/body").c_str(), text);
                if (rc != 0 || std::string(text.Text()) != std::string(20000, 'b'))
                    faults[t].push_back("HttpGet " + std::to_string(rc));
            } else if (t == 4) {
                for (int n = 0; n < 20; ++n) LOGTRACE("NetThreads", 0, "line %d.%d", i, n);
            } else {
                std::string path = "Software\\Net\\K" + std::to_string(i);
                if (StoreRound(*store, path) != path) faults[t].push_back("store " + path);
            }
        }
    });
    for (const auto& list : faults)
        for (const std::string& f : list) ADD_FAILURE() << f;
    EXPECT_EQ(log->Take("NetThreads").size(), static_cast<size_t>(kRounds * 20));
    EXPECT_EQ(server->Requests("/New_York").size(), static_cast<size_t>(2 * kRounds));
}

TEST_F(NetThreadsTest, ALongTransferHoldsUpNoOtherThreadsCall) {
    HttpAnswer slow = Page(std::string(200000, 's'));
    slow.stall = HttpAnswer::Stall::MidBody; // until the server stops (15 s at most)
    slow.stallAfterBytes = 50000;
    server->Answer("/slow", slow);

    std::mutex eventsLock;
    std::vector<std::string> events;
    auto event = [&](const std::string& what) {
        std::lock_guard<std::mutex> hold(eventsLock);
        events.push_back(what);
    };
    std::atomic<bool> transferDone{false};
    std::thread transfer([&] {
        CTxt text;
        HttpGet(server->Url("/slow").c_str(), text);
        transferDone = true;
        event("transfer returned");
    });
    // The transfer is under way once the server has its request (bounded wait).
    for (int i = 0; i < 2000 && server->Requests("/slow").empty(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ASSERT_FALSE(server->Requests("/slow").empty());

    // Other threads' calls, each needing the state a transfer might have held.
    std::thread other([&] {
        LOGTRACE("NetThreads", 0, "while the transfer waits");
        event("log line written");
        char host[260];
        ReadSetting("INTERNET", "TimeHost", "", host, sizeof host);
        event("setting read");
        if (StoreRound(*store, "Software\\Net\\During") == "Software\\Net\\During")
            event("store call done");
        DateTime value;
        CTxt message;
        if (SyncTime(value, message, 0) == 0) event("clock read");
    });
    other.join();
    bool overtaken = !transferDone;
    event("server stopped");
    server.reset(); // ends the stall: the transfer returns now
    transfer.join();

    EXPECT_TRUE(overtaken);
    std::vector<std::string> want = {"log line written", "setting read",   "store call done",
                                     "clock read",       "server stopped", "transfer returned"};
    EXPECT_EQ(events, want);
    EXPECT_EQ(log->Take("NetThreads"), std::vector<std::string>{"while the transfer waits"});
}

TEST(LineReaderThreadsTest, TheClocksScanIsOneStepForOtherReaders) {
    const std::string page = std::string(300, '\n') + ClockPage(); // many lines to step through
    const std::string other = "noise\nnoise\nnoise\n";
    std::atomic<int> wrong{0};
    RunTogether(6, [&](int t) {
        for (int i = 0; i < 40; ++i) {
            if (t < 4) {
                DateTime value, first;
                CTxt message;
                if (ScanClockPage(page.data(), static_cast<int>(page.size()), value, first, message,
                                  0) != 0 ||
                    Fields(value) != kReading)
                    ++wrong;
            } else {
                // A direct user of the reader: a scan may close the reader between its calls
                // (its lines then end early), but a scan is never seen half-way: every line it
                // reads is its own.
                char line[100];
                LineReaderOpen(other.data(), static_cast<int>(other.size()));
                while (LineReaderGet(line, sizeof line) >= 0)
                    if (std::string(line) != "noise") ++wrong;
                LineReaderClose();
            }
        }
    });
    EXPECT_EQ(wrong.load(), 0);
}

} // namespace
