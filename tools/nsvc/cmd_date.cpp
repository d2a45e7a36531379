// nsvc date: writes a date and time in one text style or all 31, reads a typed text with each
// of the four parsers, steps by days or seconds, and shows weekday, Julian day and the integer
// forms. Also the tour's stop for dates and times.
#include <cstdio>
#include <cstring>
#include <string>

#include "command.h"
#include <nativesvc/datetime.h>
#include <nativesvc/dateparse.h>

namespace nsvc::tool {
namespace {

int RunDate(int argc, char** argv);

const Command kDate{
    "date", "format, parse and step dates and times (31 text styles, four parsers)",
    "nsvc date DATE TIME [STYLE|--all]   format yyyymmdd hhmmss (style 0 unless given)\n"
    "       nsvc date now [STYLE|--all]         the current local time\n"
    "       nsvc date parse TEXT                read TEXT with every parser\n"
    "       nsvc date add DATE TIME days|seconds N\n"
    "       nsvc date info DATE [TIME]          weekday, Julian day, validity, integer forms",
    RunDate};

const char* const kWeekdays[] = {"Sunday",   "Monday", "Tuesday", "Wednesday",
                                 "Thursday", "Friday", "Saturday"};

std::string TextOf(const DateTime& t, unsigned style) {
    CTxt text;
    t.ToText(text, style);
    return text.Text();
}

/// The value of DATE and TIME arguments, through Set (which logs what it refuses).
/// \returns kExitOk, kExitUsage for arguments that are not integers, kExitFailed when Set
/// refuses them.
int ReadValue(const char* date, const char* time, DateTime& t) {
    int d = 0, h = 0;
    if (!ParseInt(date, d) || (time != nullptr && !ParseInt(time, h)))
        return BadUsage("DATE and TIME are integers yyyymmdd and hhmmss");
    int rc = t.Set(d, h);
    if (rc == -1) return Fail("bad date %d (19000101 to 21551231): Set result -1", d);
    if (rc == -2) return Fail("bad time %d (0 to 240000): Set result -2", h);
    return kExitOk;
}

int PrintStyles(const DateTime& t, int argc, char** argv) {
    if (argc > 1) return UsageError(kDate);
    if (argc == 1 && std::strcmp(argv[0], "--all") == 0) {
        for (unsigned style = 0; style <= 30; ++style)
            std::printf("%2u  %s\n", style, TextOf(t, style).c_str());
    } else {
        int style = 0;
        if (argc == 1 && (!ParseInt(argv[0], style) || style < 0 || style > 30))
            return BadUsage("STYLE is 0 to 30");
        std::printf("%s\n", TextOf(t, static_cast<unsigned>(style)).c_str());
    }
    if (!t.IsValid()) std::fprintf(stderr, "nsvc: note: not a valid date and time\n");
    return 0;
}

// The words for a parser's result: a date or time integer, or one of its error codes
// (negative for ParseDate, ParseTime and ParseTimeDecimal; 1 to 3 for ParseDateFields).
std::string Explained(int result, bool isDate, bool positiveErrors) {
    static const char* const kDate[] = {"bad year or not a date", "bad month", "bad day"};
    static const char* const kTime[] = {"hour above 23", "minute above 59", "second above 59"};
    int error = positiveErrors ? (result >= 1 && result <= 3 ? result : 0)
                               : (result <= -1 && result >= -3 ? -result : 0);
    std::string text = std::to_string(result);
    if (error != 0) return text + " (" + (isDate ? kDate : kTime)[error - 1] + ")";
    return text + (isDate ? " (yyyymmdd)" : " (hhmmss)");
}

int PrintParses(const char* text) {
    std::printf("ParseDate         %s\n", Explained(ParseDate(text), true, false).c_str());
    std::printf("ParseTime         %s\n", Explained(ParseTime(text), false, false).c_str());
    std::printf("ParseTimeDecimal  %s\n", Explained(ParseTimeDecimal(text), false, false).c_str());
    const struct {
        int year, month, day;
        const char* shape;
    } shapes[] = {{3, 1, 2, "Month/day/year"}, {1, 2, 3, "day-Mon-year"}, {-1, 2, 3, "Mon day"}};
    for (const auto& s : shapes)
        std::printf(
            "ParseDateFields   %s   (fields %d,%d,%d '/': %s)\n",
            Explained(ParseDateFields(text, s.year, s.month, s.day, '/'), true, true).c_str(),
            s.year, s.month, s.day, s.shape);
    return kExitOk;
}

int Step(int argc, char** argv) {
    DateTime t;
    int n = 0;
    bool days = argc == 4 && std::strcmp(argv[2], "days") == 0;
    bool seconds = argc == 4 && std::strcmp(argv[2], "seconds") == 0;
    if (!days && !seconds) return UsageError(kDate);
    if (!ParseInt(argv[3], n)) return BadUsage("N is an integer");
    if (int rc = ReadValue(argv[0], argv[1], t); rc != kExitOk) return rc;
    if (days)
        t.AddDays(n);
    else
        t.AddSeconds(n);
    std::printf("%s\n", TextOf(t, 0).c_str());
    return 0;
}

int PrintInfo(const DateTime& t) {
    std::printf("value        %s%s\n", TextOf(t, 0).c_str(), t.IsValid() ? "" : "  (not valid)");
    std::printf("weekday      %d (%s), Monday first %d\n", t.Weekday(0), kWeekdays[t.Weekday(0)],
                t.Weekday(1));
    std::printf("Julian day   %d\n", t.JulianDay());
    std::printf("date int     %d   short %d\n", t.DateAsInt(0), t.DateAsInt(1));
    std::printf("stamp        %llu\n", static_cast<unsigned long long>(t.AsInt64()));
    return 0;
}

int RunDate(int argc, char** argv) {
    if (argc < 1) return UsageError(kDate);
    const std::string verb = argv[0];
    DateTime t;
    if (verb == "now") {
        t.SetNow();
        return PrintStyles(t, argc - 1, argv + 1);
    }
    if (verb == "parse") return argc == 2 ? PrintParses(argv[1]) : UsageError(kDate);
    if (verb == "add") return Step(argc - 1, argv + 1);
    if (verb == "info") {
        if (argc < 2 || argc > 3) return UsageError(kDate);
        int rc = ReadValue(argv[1], argc == 3 ? argv[2] : nullptr, t);
        return rc == kExitOk ? PrintInfo(t) : rc;
    }
    if (argc < 2) return UsageError(kDate);
    int rc = ReadValue(argv[0], argv[1], t);
    return rc == kExitOk ? PrintStyles(t, argc - 2, argv + 2) : rc;
}

/// One line of the tour: what a call gave and whether it is what it should be.
bool Show(const char* what, const std::string& got, const char* expected) {
    bool ok = got == expected;
    std::printf("   %-34s %s%s\n", what, got.c_str(), ok ? "" : "   !! expected another text");
    return ok;
}

int TourDates() {
    DateTime t;
    t.Set(20240305, 140709);
    bool ok = Show("2024-03-05 14:07:09 in style 0", TextOf(t, 0), "20240305 14:07:09");
    ok &= Show("in style 7 (12-hour)", TextOf(t, 7), "02:07:09PM");
    ok &= Show("in style 18 (store dumps)", TextOf(t, 18), "3/5/2024,14:07:09");
    ok &= Show("in style 28 (web form)", TextOf(t, 28), "Mar+5%2C+2024");
    ok &= Show("weekday and Julian day",
               std::string(kWeekdays[t.Weekday(0)]) + " " + std::to_string(t.JulianDay()),
               "Tuesday 2460375");
    DateTime later = t;
    later.AddDays(36500);
    ok &= Show("36,500 days later", TextOf(later, 0), "21240210 14:07:09");
    ok &= Show("ParseDate(\"24-02-29\")", std::to_string(ParseDate("24-02-29")), "20240229");
    ok &= Show("ParseTime(\"2:30:15 PM\")", std::to_string(ParseTime("2:30:15 PM")), "143015");
    ok &= Show("ParseDateFields(\"05-Jan-24\", 1,2,3)",
               std::to_string(ParseDateFields("05-Jan-24", 1, 2, 3, '/')), "20240105");
    ok &= Show("ParseTimeDecimal(\"9.75\")", std::to_string(ParseTimeDecimal("9.75")), "94500");
    DateTime now;
    now.SetNow();
    std::printf("   %-34s %s\n", "now (local)", TextOf(now, 0).c_str());
    return ok && now.IsValid() ? 0 : 1;
}

} // namespace

NSVC_COMMAND(kDate);
NSVC_TOUR_STEP(30, "Dates and times: text styles, arithmetic, parsers", TourDates);

} // namespace nsvc::tool
