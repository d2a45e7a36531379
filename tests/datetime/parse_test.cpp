// The four parsers: tables of typed dates and times with their results and error codes,
// outside input (empty, blank, signed, overlong, missing fields, null), dates without a year,
// and round trips through the text styles the parsers read back.
#include <gtest/gtest.h>

#include <clocale>
#include <climits>
#include <cstdlib>
#include <string>

#include <nativesvc/datetime.h>
#include <nativesvc/dateparse.h>
#include "platform/clock.h"
#include "support/datetime_reference.h"
#include "support/platform_info.h"
#include "support/tempdir.h"

namespace {

using nsvc::test::DateTimeFromDays;
using nsvc::test::DaysFromCivil;
using nsvc::test::MakeDateTime;

// Stands for the current local year in the tables below.
constexpr int kThisYear = -10000;

int ThisYear() {
    SYSTEMTIME st{};
    nsvc::platform::LocalTimeNow(st);
    return st.wYear;
}

// Rows whose result is kThisYear * 10000 + mmdd mean mmdd of the current year.
int Expected(int result) {
    if (result > kThisYear * 10000 + 10000 || result < kThisYear * 10000) return result;
    return ThisYear() * 10000 + (result - kThisYear * 10000);
}

struct TextCase {
    const char* text;
    int result;
};

const std::string kLongZeros(200, '0');

TEST(ParseDate, TypedDates) {
    const std::string longYear = "1/5/" + kLongZeros + "2024";
    const TextCase cases[] = {
        {"20240105", 20240105},
        {"240105", 20240105},
        {"990105", 19990105},
        {"2024-1-5", 20240105},
        {"24-02-29", 20240229},
        {"23-02-29", -3},
        {"2024-13-01", -2},
        {"1/5/2024", 20240105},
        {"1/5/24", 20240105},
        {"13/5/2024", -2},
        {"2/30/2024", -3},
        {"1/5/1850", -1},
        {"x105", -1},
        {"5-Jan-2024", -2},
        {"2/29/2000", 20000229},
        {"2/29/1900", -3},
        {"12/31/69", 20691231},
        {"1/1/70", 19700101},
        {"1/5/0", 20000105},
        {"1/5/100", -1},
        {"1/5/2999", 29990105},
        {"1/5/3000", -1},
        {"1/5/2024/7", 20240105},
        {"2024-01-05T10:00", 20240105},
        // Numbers in 18000000..29991231 come back unchecked; yymmdd has no month or day check.
        {"18000000", 18000000},
        {"29991231", 29991231},
        {"20241399", 20241399},
        {"241399", 20241399},
        {"0105", 20000105},
        {"17999999", -1},
        {"30000101", -1},
        // Days and months outside their ranges, empty fields.
        {"1//2024", -3},
        {"/5/2024", -2},
        {"0/5/2024", -2},
        {"1/0/2024", -3},
        {"1/32/2024", -3},
        {"2024-0-5", -2},
        {"2024-1-0", -3},
        {"1899-1-5", -1},
        // Outside input: nothing, blanks, signs, overlong numbers and fields.
        {"", -2},
        {"   ", -2},
        {"+240105", -1},
        {"-240105", -1},
        {" 240105", -1},
        {"99999999999999999999", -1},
        {longYear.c_str(), 20000105},
        // No year: the current one.
        {"1/5", kThisYear * 10000 + 105},
        {"1/5/", kThisYear * 10000 + 105},
    };
    for (const TextCase& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(ParseDate(c.text), Expected(c.result));
    }
    EXPECT_EQ(ParseDate(nullptr), -2);
}

TEST(ParseTime, TypedTimes) {
    const TextCase cases[] = {
        {"9", 90000},
        {"0930", 93000},
        {"930", 93000},
        {"1430", 143000},
        {"143000", 143000},
        {"2400", 2400},
        {"23", 230000},
        {"24", 2400},
        {"14:30", 143000},
        {"2:30:15 PM", 143015},
        {"12:00PM", 120000},
        {"12:15AM", 121500},
        {"00:15AM", 1500},
        {"02:15PM", 141500},
        {"2:30pm", 143000},
        {"11:59:59 PM", 235959},
        {"24:00", -1},
        {"10:60", -2},
        {"10:30:60", -3},
        {"-1:00", -1},
        {"10:-1", -2},
        {":30", 3000},
        {"1:2:3:4", 10203},
        {"10:", 100000},
        // Outside input.
        {"", 0},
        {"   ", 0},
        {"PM", 0},
        {"abc", 0},
        {"-5", -50000},
        {"99999999999", INT_MAX},
        {"-99999999999", INT_MIN},
    };
    for (const TextCase& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(ParseTime(c.text), c.result);
    }
    EXPECT_EQ(ParseTime(nullptr), 0);
}

TEST(ParseTimeDecimal, DecimalHoursAndColonTimes) {
    const TextCase cases[] = {
        {"9.5", 93000},
        {"9.75", 94500},
        {"14", 140000},
        {"14.25", 141500},
        {"0.5", 3000},
        {"9.0", 90000},
        {"930", 93000},
        {"9.9999", 95959},
        {"25.5", 253000},
        {"-9.5", -93000},
        {"10:30", 103000},
        {"10:30PM", 103000},
        {"24:00", -1},
        {"10:60", -2},
        {"10:30:60", -3},
        {"1.5:30", 13000},
        // Outside input: whole numbers of any size read as in ParseTime.
        {"", 0},
        {"  ", 0},
        {"1e30", 10000},
        {"1e400", 10000},
        {"nan", 0},
        {"-inf", 0},
        {"5000000.5", INT_MAX},
        // As atof reads: white space and a sign first, hexadecimal too.
        {" \t+9.5", 93000},
        {"0x1.8", 13000},
        {"0x", 0},
        {"0x.8", 3000},
        {"9,5", 90000},
    };
    for (const TextCase& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(ParseTimeDecimal(c.text), c.result);
    }
    EXPECT_EQ(ParseTimeDecimal(nullptr), 0);
}

/// Sets the numbers' locale of the process to one whose decimal mark is a comma, as a host may
/// have done, and puts the old one back at the end. Active() is false where none is at hand.
class CommaLocale {
  public:
    CommaLocale() {
        m_old = std::setlocale(LC_NUMERIC, nullptr);
        if (!nsvc::test::OnWindows()) {
            // glibc reads locales from LOCPATH: one made here needs no installed locale.
            std::string made = m_dir.File("de_DE.UTF-8");
            std::string make = "localedef -i de_DE -f UTF-8 " + made + " >/dev/null 2>&1";
            if (std::system(make.c_str()) == 0) SetLocalePath(m_dir.Path());
        }
        for (const char* name : {"de_DE.UTF-8", "German_Germany.1252", "de-DE"})
            if (std::setlocale(LC_NUMERIC, name) != nullptr &&
                *std::localeconv()->decimal_point == ',') {
                m_active = true;
                return;
            }
        std::setlocale(LC_NUMERIC, m_old.c_str());
    }
    ~CommaLocale() { std::setlocale(LC_NUMERIC, m_old.c_str()); }
    bool Active() const { return m_active; }

  private:
    static void SetLocalePath(const std::string& path) {
#ifdef _WIN32
        (void)path;
#else
        setenv("LOCPATH", path.c_str(), 1);
#endif
    }
    nsvc::test::TempDir m_dir;
    std::string m_old;
    bool m_active = false;
};

TEST(ParseTimeDecimal, ReadsAPointWhateverTheHostsLocale) {
    CommaLocale comma;
    if (!comma.Active()) GTEST_SKIP() << "no locale with a decimal comma can be set here";
    ASSERT_EQ(std::strtod("9,5", nullptr), 9.5) << "the C runtime now reads a comma";
    EXPECT_EQ(ParseTimeDecimal("9.5"), 93000);
    EXPECT_EQ(ParseTimeDecimal("14.25"), 141500);
    EXPECT_EQ(ParseTimeDecimal("9,5"), 90000);
}

struct FieldsCase {
    const char* text;
    int yearField, monthField, dayField;
    int result;
};

TEST(ParseDateFields, MonthWordsAndTheThreeShapes) {
    const std::string longMonth = "Jan" + std::string(200, 'x') + "/5/2024";
    const std::string longDay = "99999999999-Jan-24";
    const FieldsCase cases[] = {
        // Fields 3, 1, 2 as the clock reads a web page's date.
        {"January/5/2024", 3, 1, 2, 20240105},
        {"JAN/31/2024", 3, 1, 2, 20240131},
        {"Feb/30/2024", 3, 1, 2, 3},
        {"Foo/5/2024", 3, 1, 2, 2},
        {"13/5/2024", 3, 1, 2, 2},
        {"January/5/1850", 3, 1, 2, 1},
        {"January/5/3000", 3, 1, 2, 1},
        {"1/5/2024", 3, 1, 2, 20240105},
        {"Sept/30/24", 3, 1, 2, 20240930},
        {"ju/4/2024", 3, 1, 2, 20240704},
        {"Ma/1/2024", 3, 1, 2, 20240501},
        {"/5/2024", 3, 1, 2, 20241205},
        {" Mar /5/2024", 3, 1, 2, 20240305},
        {"\tmar\t/5/2024", 3, 1, 2, 20240305},
        {"Mar/0/2024", 3, 1, 2, 3},
        {"Mar/32/2024", 3, 1, 2, 3},
        {"Feb/29/23", 3, 1, 2, 3},
        {"Feb/29/2000", 3, 1, 2, 20000229},
        {longMonth.c_str(), 3, 1, 2, 20240105},
        {"Mar/5", 3, 1, 2, kThisYear * 10000 + 305},
        // A date integer comes back whatever the fields.
        {"20240105", 3, 1, 2, 20240105},
        {"20240105", 9, 9, 9, 20240105},
        {"19000101", 3, 1, 2, 19000101},
        {"18991231", 3, 1, 2, 2},
        // day-Mon-year when the month is field 2.
        {"05-Jan-24", 1, 2, 3, 20240105},
        {"05-Jan-1999", 1, 2, 3, 19990105},
        {"5-January-2024", 1, 2, 3, 20240105},
        {"31-Feb-2024", 1, 2, 3, 3},
        {"05-Foo-24", 1, 2, 3, 2},
        {"05-3-24", 1, 2, 3, 20240305},
        {"05-Jan-1850", 1, 2, 3, 1},
        {longDay.c_str(), 1, 2, 3, 3},
        {"05-Jan", 1, 2, 3, 3},
        // Mon day, in the current year.
        {"Jan 5", -1, 2, 3, kThisYear * 10000 + 105},
        {"Sept 30", -1, 2, 3, kThisYear * 10000 + 930},
        {"Dec   25", -1, 2, 3, kThisYear * 10000 + 1225},
        {"Foo 5", -1, 2, 3, 2},
        {"5 Jan", -1, 2, 3, 2},
        {"Jan 32", -1, 2, 3, 3},
        {"Jan", -1, 2, 3, 3},
        {"", -1, 2, 3, 1},
        {"   ", -1, 2, 3, 1},
        // Fields that are not there.
        {"", 3, 1, 2, 3},
        {"Jan/5/2024", 0, 0, 0, 3},
        {"Jan/5/2024", 7, 1, 2, kThisYear * 10000 + 105},
        {"Jan/5/2024", 3, 1, 9, 3},
    };
    for (const FieldsCase& c : cases) {
        SCOPED_TRACE(std::string(c.text) + " fields " + std::to_string(c.yearField) + "," +
                     std::to_string(c.monthField) + "," + std::to_string(c.dayField));
        EXPECT_EQ(ParseDateFields(c.text, c.yearField, c.monthField, c.dayField, '/'),
                  Expected(c.result));
    }
    EXPECT_EQ(ParseDateFields(nullptr, 3, 1, 2, '/'), 3);
    EXPECT_EQ(ParseDateFields("Jan.5.2024", 3, 1, 2, '.'), 20240105);
}

// The parsers read back what the slash and colon styles write, for every day and second.
TEST(Parsers, ReadBackTheStylesTheyMatch) {
    CTxt text;
    for (int days = DaysFromCivil(1900, 1, 1); days <= DaysFromCivil(2155, 12, 31); ++days) {
        DateTime t = DateTimeFromDays(days);
        const int year = t.Year();
        const int date = t.DateAsInt(0);
        const struct {
            unsigned style;
            bool twoDigitYear, fields;
        } styles[] = {{1, false, false},
                      {6, false, false},
                      {12, false, false},
                      {4, true, false},
                      {29, false, true}};
        for (const auto& s : styles) {
            if (s.twoDigitYear && (year < 1970 || year > 2069)) continue;
            t.ToText(text, s.style);
            int parsed =
                s.fields ? ParseDateFields(text.Text(), 3, 1, 2, '/') : ParseDate(text.Text());
            if (parsed != date) {
                ADD_FAILURE() << text.Text() << " (style " << s.style << ") gave " << parsed;
                return;
            }
        }
    }
    for (int second = 0; second < 86400; ++second) {
        DateTime t = MakeDateTime(2024, 1, 5, second / 3600, second / 60 % 60, second % 60);
        for (unsigned style : {2u, 7u, 5u, 8u}) {
            t.ToText(text, style);
            int expected = style == 5 || style == 8 ? t.TimeAsInt() / 100 * 100 : t.TimeAsInt();
            if (ParseTime(text.Text()) != expected ||
                (style == 2 && ParseTimeDecimal(text.Text()) != expected)) {
                ADD_FAILURE() << text.Text() << " (style " << style << ") gave "
                              << ParseTime(text.Text());
                return;
            }
        }
    }
}

} // namespace
