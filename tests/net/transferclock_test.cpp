// The transfer clock, the one place where a transfer's moments are worked out from its bounds:
// each phase's bound, the earlier of the transfer's own end and its owner's deadline, the body's
// rate window by window, and the next moment to look again. Moments are made up, not waited for.
#include <gtest/gtest.h>

#include <chrono>

#include "platform/internet.h"

namespace {

using nsvc::platform::NetBounds;
using nsvc::platform::TransferClock;
using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;
// What Check answers once a bound has passed; a check that passes answers 0.
constexpr DWORD kTimeout = nsvc::inet::kErrorTimeout;

// Connection, receive and header bounds all differ, so the moment a case expects shows which bound
// gave it: 800 + 2000 is the header block's, 600 + 700 the silence's.
NetBounds Bounds() {
    NetBounds b;
    b.connectMs = 1000;
    b.receiveMs = 700;
    b.headerMs = 2000;
    b.minBodyRate = 100; // 100 bytes a second over windows of 1 s: 100 bytes a window
    b.bodyRateWindowMs = 1000;
    b.transferMs = 10000;
    return b;
}

// One thing that happens to the clock, or one question put to it. A check that passes needs its
// own nextMs, as the default -1 would stand for a moment before the send. A "bytes" step with no
// count still ends a silence.
struct Step {
    int atMs;           ///< from the send
    const char* event;  ///< "connected", "headers", "bytes", "check"
    uint64_t bytes = 0; ///< for "bytes"
    DWORD error = 0;    ///< for "check": what it gives
    int nextMs = -1;    ///< for "check" that passes: the next moment to look, from the send
};

// One transfer told as steps in order of time; each case runs on a clock of its own.
struct Case {
    const char* name;
    bool watchSilence;
    bool untold;
    int deadlineMs; ///< the owner's deadline from the send; -1 none
    std::vector<Step> steps;
};

// A bound's own moment already counts as passed: connecting passes at 999 and times out at 1000.
// Untold, the two waits add up to 1000 + 2000 = 3000.
TEST(TransferClockTest, EachPhaseHasItsBoundAndTheEarliestEndsIt) {
    // In the case of the fast start the first window runs from the headers at 200 to 1200, and the
    // 5000 bytes fill it. The check at 1200 opens the next, up to 2200, which gets only 99 bytes,
    // one short of 100, and so times out.
    const Case cases[] = {
        {"connecting: the connection's bound",
         false,
         false,
         -1,
         {{0, "check", 0, 0, 1000}, {999, "check", 0, 0, 1000}, {1000, "check", 0, kTimeout}}},
        {"connecting, the OS untold: connection and header block share one wait",
         false,
         true,
         -1,
         {{1500, "check", 0, 0, 3000}, {3000, "check", 0, kTimeout}}},
        {"the owner's deadline comes first",
         false,
         false,
         400,
         {{0, "check", 0, 0, 400}, {400, "check", 0, kTimeout}}},
        {"connected: the header block's bound counts from the connection",
         false,
         false,
         -1,
         {{800, "connected"}, {1500, "check", 0, 0, 2800}, {2800, "check", 0, kTimeout}}},
        {"connected, silence watched: the receive time-out since the last bytes",
         true,
         false,
         -1,
         {{100, "connected"},
          {500, "check", 0, 0, 800},
          {600, "bytes"},
          {1200, "check", 0, 0, 1300},
          {1300, "check", 0, kTimeout}}},
        {"the body: each window must bring its bytes, a fast start earns nothing later",
         false,
         false,
         -1,
         {{100, "connected"},
          {200, "headers"},
          {300, "bytes", 5000},
          {1200, "check", 0, 0, 2200},
          {1500, "bytes", 99},
          {2200, "check", 0, kTimeout}}},
        {"the body: a window that brings enough starts the next",
         false,
         false,
         -1,
         {{100, "connected"},
          {200, "headers"},
          {900, "bytes", 100},
          {1200, "check", 0, 0, 2200},
          {2100, "bytes", 100},
          {2200, "check", 0, 0, 3200}}},
        {"the transfer's own end, whatever the body does",
         false,
         false,
         -1,
         {{100, "connected"},
          {200, "headers"},
          {9500, "bytes", 1000},
          {9600, "check", 0, 0, 10000},
          {10000, "check", 0, kTimeout}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Taken anew for each case, because a case may write its deadline into it.
        NetBounds bounds = Bounds();
        // The only reading of the real clock: every other moment is an offset from it, so the
        // machine's pace cannot change a result.
        Clock::time_point sent = Clock::now();
        // With -1 the deadline keeps the value NetBounds gives it, and the phase bounds alone
        // decide.
        if (c.deadlineMs >= 0) bounds.deadline = sent + milliseconds(c.deadlineMs);
        TransferClock clock(bounds, sent, c.watchSilence);
        clock.ConnectUntold(c.untold);
        for (const Step& s : c.steps) {
            SCOPED_TRACE(std::string(s.event) + " at " + std::to_string(s.atMs));
            Clock::time_point at = sent + milliseconds(s.atMs);
            std::string event = s.event;
            if (event == "connected") clock.Connected(at);
            if (event == "headers") clock.HeadersDone(at);
            if (event == "bytes") clock.Progress(at, s.bytes);
            // The other events only feed the clock; what they did shows at the next check.
            if (event != "check") continue;
            // Starts at the far end of time, so a passing check that left it alone would fail the
            // comparison below.
            Clock::time_point next = Clock::time_point::max();
            EXPECT_EQ(clock.Check(at, next), s.error);
            // After a time-out there is no next moment to compare.
            if (s.error == 0) {
                EXPECT_EQ(next, sent + milliseconds(s.nextMs));
            }
        }
    }
}

// A single NetBounds takes the options one after another. A 0 is stored as 1 ms, shown on the send
// and header time-outs.
TEST(TransferClockTest, OptionsSetTheBoundsAndZeroCountsAsOne) {
    NetBounds b;
    struct {
        DWORD option;
        DWORD value;
        // A pointer to member, so that each row names the field its option must change and one
        // loop can read them all.
        DWORD NetBounds::*field;
        DWORD expected;
    } cases[] = {
        {nsvc::inet::kOptionConnectTimeout, 1500, &NetBounds::connectMs, 1500},
        {nsvc::inet::kOptionSendTimeout, 0, &NetBounds::sendMs, 1},
        {nsvc::inet::kOptionReceiveTimeout, 700, &NetBounds::receiveMs, 700},
        {nsvc::platform::kOptionMaxHeaderBytes, 4096, &NetBounds::maxHeaderBytes, 4096},
        {nsvc::platform::kOptionHeaderTimeout, 0, &NetBounds::headerMs, 1},
        {nsvc::platform::kOptionMinBodyRate, 50, &NetBounds::minBodyRate, 50},
        {nsvc::platform::kOptionBodyRateWindow, 3000, &NetBounds::bodyRateWindowMs, 3000},
        {nsvc::platform::kOptionTransferTimeout, 9000, &NetBounds::transferMs, 9000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.option);
        EXPECT_TRUE(b.Set(c.option, c.value));
        EXPECT_EQ(b.*c.field, c.expected);
    }
    // Set reports an option it does not know by its result.
    EXPECT_FALSE(b.Set(12345, 1)) << "an option of no bound is refused";
}

} // namespace
