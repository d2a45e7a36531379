// The date-time value: the empty value, validity, the integer forms, Set and SetDate with
// their partial updates, the platform's broken-down time both ways, the current time,
// comparison and differences.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <string>

#include <nativesvc/datetime.h>
#include <nativesvc/log.h>
#include "platform/clock.h"
#include "support/datetime_reference.h"
#include "support/tempdir.h"

namespace {

using nsvc::test::Describe;
using nsvc::test::MakeDateTime;

TEST(DateTime, NewValueIsEmptyAndInvalid) {
    DateTime t;
    EXPECT_TRUE(t.IsEmpty());
    EXPECT_FALSE(t.IsValid());
    EXPECT_EQ(t.DateAsInt(0), 0);
    EXPECT_EQ(t.AsInt64(), 0u);
    EXPECT_EQ(t.Year(), 1900);
    t = MakeDateTime(2024, 1, 5, 9, 30, 5);
    EXPECT_FALSE(t.IsEmpty());
    t.Clear();
    EXPECT_TRUE(t.IsEmpty());
    EXPECT_FALSE(MakeDateTime(1900, 0, 0, 0, 0, 1).IsEmpty());
}

TEST(DateTime, IsValidChecksEveryFieldAgainstTheCalendar) {
    struct {
        DateTime value;
        bool valid;
    } cases[] = {
        {MakeDateTime(2024, 2, 29, 23, 59, 59), true},
        {MakeDateTime(2023, 2, 29), false},
        {MakeDateTime(1900, 2, 29), false},
        {MakeDateTime(2000, 2, 29), true},
        {MakeDateTime(1900, 1, 1), true},
        {MakeDateTime(2155, 12, 31), true},
        {MakeDateTime(2024, 4, 31), false},
        {MakeDateTime(2024, 0, 1), false},
        {MakeDateTime(2024, 13, 1), false},
        {MakeDateTime(2024, 1, 0), false},
        {MakeDateTime(2024, 1, 1, 24, 0, 0), false},
        {MakeDateTime(2024, 1, 1, 0, 60, 0), false},
        {MakeDateTime(2024, 1, 1, 0, 0, 60), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(Describe(c.value));
        EXPECT_EQ(c.value.IsValid(), c.valid);
    }
}

TEST(DateTime, RangeTestsOfTheIntegerForms) {
    struct {
        int value;
        bool date, time;
    } cases[] = {
        {19000101, true, false},  {19000100, false, false}, {29991231, true, false},
        {29991232, false, false}, {20230231, true, false},  {0, false, true},
        {-1, false, false},       {240000, false, true},    {240001, false, false},
        {95999, false, true},     {INT_MIN, false, false},  {INT_MAX, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(IsValidDateInt(c.value), c.date);
        EXPECT_EQ(IsValidTimeInt(c.value), c.time);
    }
}

TEST(DateTime, IntegerForms) {
    struct {
        DateTime value;
        int form0, form1, formMinus1, formMinus2, time, seconds;
        uint64_t stamp;
    } cases[] = {
        {MakeDateTime(2024, 1, 5, 9, 30, 5), 20240105, 1240105, 1240105, 20240105, 93005, 34205,
         20240105093005u},
        {MakeDateTime(1900, 1, 1), 19000101, 101, 101, 19000101, 0, 0, 19000101000000u},
        {MakeDateTime(2155, 12, 31, 23, 59, 59), 21551231, 2551231, 2551231, 21551231, 235959,
         86399, 21551231235959u},
        // Invalid: the checking forms give 0 and the stamp is the time alone.
        {MakeDateTime(2023, 2, 31, 12, 0, 0), 0, 0, 1230231, 20230231, 120000, 43200, 120000u},
        {MakeDateTime(2024, 1, 5, 24, 0, 0), 0, 0, 1240105, 20240105, 240000, 86400, 240000u},
        {DateTime(), 0, 0, 0, 19000000, 0, 0, 0u},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(Describe(c.value));
        EXPECT_EQ(c.value.DateAsInt(0), c.form0);
        EXPECT_EQ(c.value.DateAsInt(7), c.form0);
        EXPECT_EQ(c.value.DateAsInt(1), c.form1);
        EXPECT_EQ(c.value.DateAsInt(-1), c.formMinus1);
        EXPECT_EQ(c.value.DateAsInt(-2), c.formMinus2);
        EXPECT_EQ(c.value.DateAsInt(INT_MIN), c.formMinus2);
        EXPECT_EQ(c.value.TimeAsInt(), c.time);
        EXPECT_EQ(c.value.SecondsOfDay(), c.seconds);
        EXPECT_EQ(c.value.AsInt64(), c.stamp);
    }
}

TEST(DateTime, SetStoresRangeCheckedFieldsAndUpdatesPartially) {
    const DateTime before = MakeDateTime(2024, 1, 5, 9, 30, 5);
    struct {
        int date, time, result;
        DateTime after;
    } cases[] = {
        {20240105, 93005, 0, MakeDateTime(2024, 1, 5, 9, 30, 5)},
        {20230231, 120000, 0, MakeDateTime(2023, 2, 31, 12, 0, 0)},
        {20240105, 240000, 0, MakeDateTime(2024, 1, 5, 24, 0, 0)},
        {21551231, 235959, 0, MakeDateTime(2155, 12, 31, 23, 59, 59)},
        {19000101, 0, 0, MakeDateTime(1900, 1, 1, 0, 0, 0)},
        {20241399, 95999, 0, MakeDateTime(2024, 13, 99, 9, 59, 99)},
        // A bad time changes nothing.
        {20240105, 240001, -2, before},
        {20240105, -1, -2, before},
        {18991231, 999999, -2, before},
        // A bad date keeps the old date with the new time.
        {18991231, 100000, -1, MakeDateTime(2024, 1, 5, 10, 0, 0)},
        {30000101, 0, -1, MakeDateTime(2024, 1, 5, 0, 0, 0)},
        // Years that a value cannot hold are bad dates, not wrapped into the 1900s.
        {21560101, 120000, -1, MakeDateTime(2024, 1, 5, 12, 0, 0)},
        {29991231, 120000, -1, MakeDateTime(2024, 1, 5, 12, 0, 0)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.date) + " " + std::to_string(c.time));
        DateTime t = before;
        EXPECT_EQ(t.Set(c.date, c.time), c.result);
        EXPECT_EQ(Describe(t), Describe(c.after));
    }
}

// Sends the log to a file of the test's own for the test's length.
class SetLogTest : public nsvc::test::TempDirTest {
  protected:
    void SetUp() override {
        TempDirTest::SetUp();
        m_path = File("datetime.log");
        LogWrite("*CLOSE", nullptr, 0);
        ASSERT_EQ(LogWrite("*OPENLOG", m_path.data(), 1), 1);
    }
    void TearDown() override {
        LogWrite("*CLOSE", nullptr, 0);
        TempDirTest::TearDown();
    }
    /// The messages of the log's "DateTime" lines so far, one per line.
    std::string DateTimeLines() {
        LogWrite("*FLUSH", nullptr, 0);
        std::string log = nsvc::test::ReadFileBytes(m_path), found;
        for (size_t at = 0; (at = log.find("DateTime        |", at)) != std::string::npos;) {
            size_t end = log.find("\r\n", at);
            size_t message = log.rfind('|', end) + 1;
            found += log.substr(message, end - message) + "\n";
            at = end;
        }
        return found;
    }

  private:
    std::string m_path;
};

TEST_F(SetLogTest, BadTimesAndDatesAreLoggedWithTheirIntegers) {
    DateTime t = MakeDateTime(2024, 1, 5, 9, 30, 5);
    EXPECT_EQ(t.Set(20240105, 93005), 0);
    EXPECT_EQ(t.Set(20230231, 120000), 0);
    EXPECT_EQ(DateTimeLines(), "");
    EXPECT_EQ(t.Set(20240105, 240001), -2);
    EXPECT_EQ(t.Set(18991231, 100000), -1);
    EXPECT_EQ(t.SetDate(21560101), -1);
    EXPECT_EQ(t.Set(20240105, -7), -2);
    EXPECT_EQ(DateTimeLines(),
              "Invalid Time: 240001\nInvalid Date: 18991231\n"
              "Invalid Date: 21560101\nInvalid Time: -7\n");
}

TEST(DateTime, SetDateKeepsTheTimeOfDay) {
    DateTime t = MakeDateTime(2024, 1, 5, 9, 30, 5);
    EXPECT_EQ(t.SetDate(20231231), 0);
    EXPECT_EQ(Describe(t), "2023-12-31 09:30:05");
    EXPECT_EQ(t.SetDate(21560101), -1);
    EXPECT_EQ(Describe(t), "2023-12-31 09:30:05");
    // An hour of 24 stored earlier is a valid time integer and passes through.
    t = MakeDateTime(2024, 1, 5, 24, 0, 0);
    EXPECT_EQ(t.SetDate(20240106), 0);
    EXPECT_EQ(Describe(t), "2024-01-06 24:00:00");
    // A time beyond 24:00:00 cannot be passed through: nothing changes.
    t = MakeDateTime(2024, 1, 5, 25, 0, 0);
    EXPECT_EQ(t.SetDate(20240106), -2);
    EXPECT_EQ(Describe(t), "2024-01-05 25:00:00");
}

SYSTEMTIME MakeSystemTime(int y, int mo, int d, int h, int mi, int s, int weekday = 3,
                          int ms = 999) {
    SYSTEMTIME st{};
    st.wYear = static_cast<WORD>(y);
    st.wMonth = static_cast<WORD>(mo);
    st.wDayOfWeek = static_cast<WORD>(weekday);
    st.wDay = static_cast<WORD>(d);
    st.wHour = static_cast<WORD>(h);
    st.wMinute = static_cast<WORD>(mi);
    st.wSecond = static_cast<WORD>(s);
    st.wMilliseconds = static_cast<WORD>(ms);
    return st;
}

TEST(DateTime, FromSystemTimeStoresWhatFitsAndRefusesTheRest) {
    const DateTime before = MakeDateTime(2001, 2, 3, 4, 5, 6);
    struct {
        SYSTEMTIME st;
        int result;
        DateTime after;
    } cases[] = {
        {MakeSystemTime(2024, 1, 5, 9, 30, 5), 0, MakeDateTime(2024, 1, 5, 9, 30, 5)},
        {MakeSystemTime(1900, 1, 1, 0, 0, 0), 0, MakeDateTime(1900, 1, 1, 0, 0, 0)},
        {MakeSystemTime(2155, 12, 31, 23, 59, 59), 0, MakeDateTime(2155, 12, 31, 23, 59, 59)},
        // Stored although invalid.
        {MakeSystemTime(2024, 2, 30, 0, 0, 0), -1, MakeDateTime(2024, 2, 30, 0, 0, 0)},
        {MakeSystemTime(2024, 1, 1, 24, 0, 0), -1, MakeDateTime(2024, 1, 1, 24, 0, 0)},
        // Cannot be held: a year outside 1900..2155 or a field above 255 changes nothing.
        {MakeSystemTime(1899, 12, 31, 0, 0, 0), -1, before},
        {MakeSystemTime(2156, 1, 1, 0, 0, 0), -1, before},
        {MakeSystemTime(60000, 1, 1, 0, 0, 0), -1, before},
        {MakeSystemTime(2024, 1, 257, 0, 0, 0), -1, before},
        {MakeSystemTime(2024, 1, 1, 0, 0, 316), -1, before},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(Describe(c.after));
        DateTime t = before;
        EXPECT_EQ(t.FromSystemTime(c.st), c.result);
        EXPECT_EQ(Describe(t), Describe(c.after));
    }
}

TEST(DateTime, ToSystemTimeGivesTheWeekdayAndNoMilliseconds) {
    SYSTEMTIME st = MakeSystemTime(1, 1, 1, 1, 1, 1, 1, 500);
    MakeDateTime(2024, 1, 5, 9, 30, 5).ToSystemTime(st);
    EXPECT_EQ(st.wYear, 2024);
    EXPECT_EQ(st.wMonth, 1);
    EXPECT_EQ(st.wDayOfWeek, 5); // a Friday
    EXPECT_EQ(st.wDay, 5);
    EXPECT_EQ(st.wHour, 9);
    EXPECT_EQ(st.wMinute, 30);
    EXPECT_EQ(st.wSecond, 5);
    EXPECT_EQ(st.wMilliseconds, 0);
    DateTime back;
    EXPECT_EQ(back.FromSystemTime(st), 0);
    EXPECT_EQ(Describe(back), "2024-01-05 09:30:05");
    MakeDateTime(2023, 1, 1).ToSystemTime(st);
    EXPECT_EQ(st.wDayOfWeek, 0); // a Sunday
}

DateTime LocalNow() {
    return nsvc::test::PlatformNow();
}

TEST(DateTime, SetNowIsTheLocalWallClock) {
    // Read the clock around SetNow until both readings fall in the same second. A try fails only
    // when a second turns between the readings, or when a loaded machine stops the thread
    // between them: many tries, as each takes microseconds.
    for (int attempt = 0; attempt < 100; ++attempt) {
        DateTime first = LocalNow(), now;
        now.SetNow();
        DateTime last = LocalNow();
        if (Describe(first) != Describe(last)) continue;
        EXPECT_TRUE(now.IsValid());
        EXPECT_EQ(Describe(now), Describe(first));
        return;
    }
    FAIL() << "the clock never stood still for a second";
}

TEST(DateTime, CompareFieldByFieldUpToTheCount) {
    struct {
        DateTime a, b;
        int fieldCount, result;
    } cases[] = {
        {MakeDateTime(2024, 1, 5, 10), MakeDateTime(2024, 1, 5, 9), 6, 1},
        {MakeDateTime(2024, 1, 5, 10), MakeDateTime(2024, 1, 5, 9), 3, 0},
        {MakeDateTime(2024, 1, 5, 10), MakeDateTime(2024, 1, 5, 9), 4, 1},
        {MakeDateTime(2023, 12, 31), MakeDateTime(2024, 1, 1), 1, -1},
        {MakeDateTime(2024, 3, 31), MakeDateTime(2024, 3, 1), 2, 0},
        {MakeDateTime(2024, 3, 1, 1, 2, 3), MakeDateTime(2024, 3, 1, 1, 2, 4), 5, 0},
        {MakeDateTime(2024, 3, 1, 1, 2, 3), MakeDateTime(2024, 3, 1, 1, 2, 4), 6, -1},
        {MakeDateTime(2024, 3, 1, 1, 2, 3), MakeDateTime(2024, 3, 1, 1, 2, 4), 0, -1},
        {MakeDateTime(2024, 3, 1, 1, 2, 3), MakeDateTime(2024, 3, 1, 1, 2, 4), -3, -1},
        {MakeDateTime(2024, 3, 1, 1, 2, 3), MakeDateTime(2024, 3, 1, 1, 2, 4), 99, -1},
        {MakeDateTime(2024, 3, 1, 1, 2, 3), MakeDateTime(2024, 3, 1, 1, 2, 3), 6, 0},
        // Fields compare as unsigned bytes; an empty value is an ordinary one.
        {MakeDateTime(2024, 200, 1), MakeDateTime(2024, 12, 1), 6, 1},
        {DateTime(), MakeDateTime(1900, 1, 1), 6, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(Describe(c.a) + " vs " + Describe(c.b) + " fields " +
                     std::to_string(c.fieldCount));
        EXPECT_EQ(c.a.Compare(&c.b, c.fieldCount), c.result);
        EXPECT_EQ(c.b.Compare(&c.a, c.fieldCount), -c.result);
    }
}

TEST(DateTime, CompareWithoutOtherUsesTheCurrentTime) {
    EXPECT_EQ(MakeDateTime(1900, 1, 1).Compare(nullptr, 6), -1);
    EXPECT_EQ(MakeDateTime(2155, 12, 31).Compare(nullptr, 6), 1);
    EXPECT_EQ(LocalNow().Compare(nullptr, 1), 0);
}

TEST(DateTime, SecondsAndDaysBetweenValues) {
    struct {
        DateTime from, to;
        int64_t seconds;
        float days;
    } cases[] = {
        {MakeDateTime(2024, 1, 5), MakeDateTime(2024, 1, 6, 12), 129600, 1.5f},
        {MakeDateTime(2024, 1, 6, 12), MakeDateTime(2024, 1, 5), -129600, -1.5f},
        {MakeDateTime(2024, 2, 28), MakeDateTime(2024, 2, 29), 86400, 1.0f},
        {MakeDateTime(2023, 3, 1), MakeDateTime(2024, 3, 1), 366 * 86400, 366.0f},
        {MakeDateTime(2024, 1, 5, 12), MakeDateTime(2024, 1, 5), -43200, -0.5f},
        {MakeDateTime(1900, 1, 1), MakeDateTime(2155, 12, 31, 23, 59, 59), 93501LL * 86400 + 86399,
         93501.99999f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(Describe(c.from) + " to " + Describe(c.to));
        EXPECT_EQ(c.from.SecondsTo(&c.to), c.seconds);
        EXPECT_FLOAT_EQ(c.from.DaysTo(&c.to), c.days);
    }
}

TEST(DateTime, SecondsToAnEmptyOrMissingValueMeansToNow) {
    DateTime hourAgo = LocalNow();
    hourAgo.AddSeconds(-3600);
    const DateTime empty;
    for (const DateTime* other : {static_cast<const DateTime*>(nullptr), &empty}) {
        int64_t seconds = hourAgo.SecondsTo(other);
        EXPECT_GE(seconds, 3600);
        // A minute's room: a loaded machine can stop this thread for seconds between the two
        // readings of the clock.
        EXPECT_LE(seconds, 3660);
        EXPECT_NEAR(hourAgo.DaysTo(other), 1.0 / 24, 0.001);
    }
}

} // namespace
