// DateTimeFromText with its keywords and written dates and times, GetNowEST, and the Eastern
// offset under time zones on and off daylight-saving time.
#include <gtest/gtest.h>

#include <string>

#include <nativesvc/clock.h>
#include "platform/clock.h"
#include "support/datetime_reference.h"
#include "support/zonestate.h"

namespace {

// Gives the date and time as one style 0 string, such as "20240105 10:30:00", so that a single
// comparison covers every field and a failure message shows the whole value.
std::string Fields(const DateTime& v) {
    CTxt t;
    v.ToText(t, 0);
    return t.Text();
}

DateTime UtcNow() {
    return nsvc::test::PlatformNow(true);
}

// The result tells which part was refused: -1 for the date, -2 for the time, -3 for text that
// gives neither. A refusal leaves the value as it was, while empty or blank text succeeds and
// clears it to "19000000 00:00:00".
TEST(DateTimeFromTextTest, ReadsWrittenDatesAndTimes) {
    struct {
        const char* text;
        int result;
        const char* value; ///< style 0 after the call; it held 2000-01-01 12:00:00 before
    } cases[] = {
        {"2024-01-05 10:30", 0, "20240105 10:30:00"},
        {"1/5/2024 2:30 PM", 0, "20240105 14:30:00"},
        {"20240105", 0, "20240105 00:00:00"},
        {" \t2024-01-05 10:30:15\t ", 0, "20240105 10:30:15"},
        {"24-02-29 9", 0, "20240229 09:00:00"},
        {"2024-13-05 10:00", -1, "20000101 12:00:00"},
        {"2/30/2024", -1, "20000101 12:00:00"},
        {"2024-01-05 25:00", -2, "20000101 12:00:00"},
        {"2024-01-05 10:60", -2, "20000101 12:00:00"},
        {"abc", -3, "20000101 12:00:00"},
        {"0 10:00", -3, "20000101 12:00:00"},
        {"-", -3, "20000101 12:00:00"},
        {"", 0, "19000000 00:00:00"},
        {" \t ", 0, "19000000 00:00:00"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        DateTime v;
        // The preset differs from every value a successful case expects, so a value left alone
        // can't pass for one that was written.
        ASSERT_EQ(v.Set(20000101, 120000), 0);
        EXPECT_EQ(DateTimeFromText(v, c.text), c.result);
        EXPECT_EQ(Fields(v), c.value);
    }
}

TEST(DateTimeFromTextTest, TimeAloneIsTakenOnTodaysDate) {
    struct {
        const char* text;
        int result;
        int time;
    } cases[] = {{"14:30", 0, 143000}, {"2:30:05 PM", 0, 143005}, {"25:00", -2, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // The clock is read on both sides of the call, because midnight may pass in between and
        // either date is then right.
        DateTime before, v, after;
        before.SetNow();
        EXPECT_EQ(DateTimeFromText(v, c.text), c.result);
        after.SetNow();
        if (c.result != 0) continue;
        EXPECT_EQ(v.TimeAsInt(), c.time);
        EXPECT_TRUE(v.DateAsInt() == before.DateAsInt() || v.DateAsInt() == after.DateAsInt());
    }
}

// Checks that `v` lies between `before` and `after`, give or take two seconds; with `dateOnly`,
// that it is the date of one of them at 00:00:00.
void ExpectNear(const DateTime& v, const DateTime& before, const DateTime& after, bool dateOnly) {
    // A date at 00:00:00 can lie many hours before both readings, so the two-second margin can't
    // apply to it.
    if (dateOnly) {
        EXPECT_EQ(v.TimeAsInt(), 0) << Fields(v);
        EXPECT_TRUE(v.DateAsInt() == before.DateAsInt() || v.DateAsInt() == after.DateAsInt())
            << Fields(v) << " vs " << Fields(before);
        return;
    }
    // SecondsTo is negative when its argument is the earlier one: with `before` at 10:00:00, a
    // value of 09:59:58 gives -2 and passes, 09:59:57 gives -3 and fails.
    EXPECT_GE(before.SecondsTo(&v), -2) << Fields(v) << " vs " << Fields(before);
    EXPECT_LE(after.SecondsTo(&v), 2) << Fields(v) << " vs " << Fields(after);
}

TEST(DateTimeFromTextTest, KeywordsGiveLocalAndEasternTimes) {
    struct {
        const char* text;
        bool eastern;
        bool dateOnly;
    } cases[] = {
        {"Now", false, false},   {" now ", false, false},  {"NOW", false, false},
        {"today", false, true},  {"Today", false, true},   {"NowEST", true, false},
        {"nowest", true, false}, {"TodayEST", true, true}, {"LIVE", true, true},
        {"live", true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        DateTime before, v, after;
        // The bracket comes from the same clock as the keyword, since local and Eastern time can
        // be hours apart.
        c.eastern ? GetNowEST(before) : before.SetNow();
        EXPECT_EQ(DateTimeFromText(v, c.text), 0);
        c.eastern ? GetNowEST(after) : after.SetNow();
        ExpectNear(v, before, after, c.dateOnly);
    }
}

TEST(EasternTimeTest, IsUtcShiftedByTheEasternOffset) {
    int offset = GetESTOffset();
    EXPECT_TRUE(offset == -18000 || offset == -14400) << offset;
    int shift = -1;
    ASSERT_TRUE(nsvc::platform::LocalDaylightShiftMinutes(shift))
        << "the zone's state is known here";
    // Any shift other than 0 counts as daylight-saving time and gives four hours behind UTC
    // (-14400 seconds) instead of five (-18000).
    EXPECT_EQ(offset, shift == 0 ? -18000 : -14400);

    DateTime before = UtcNow(), eastern, after = UtcNow();
    GetNowEST(eastern);
    after = UtcNow();
    // Moves the UTC bracket to Eastern time: with -14400, 12:00:00 becomes 08:00:00.
    before.AddSeconds(offset);
    after.AddSeconds(offset);
    ExpectNear(eastern, before, after, false);
}

// Only the daylight flag decides the offset, not the bias: 300 and -60 both give -14400 while the
// flag is set.
TEST(EasternTimeTest, FollowsTheLocalZonesDaylightSavingState) {
    struct {
        const char* name;
        int bias;
        bool daylight;
        int offset;
    } cases[] = {
        {"Eastern on daylight-saving time", 300, true, -14400},
        {"Eastern on standard time", 300, false, -18000},
        {"another zone on daylight-saving time", -60, true, -14400},
        {"another zone on standard time", -180, false, -18000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Built anew in each round, so one case's zone state ends before the next begins.
        nsvc::test::ScopedZoneState zone(c.bias, c.daylight);
        ASSERT_TRUE(zone.Ok()) << zone.Error();
        EXPECT_EQ(GetESTOffset(), c.offset);
    }
}

} // namespace
