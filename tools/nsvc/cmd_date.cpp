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

// Formats, parses and steps dates for the command line, and checks the same library calls in a
// tour step. RunDate picks the work by the first operand, and an operand that is no known verb is
// taken as a DATE. Typed dates enter through ReadValue, which separates bad arguments from values
// that Set refuses; the results are printed with Say and stored in Values(). RunDate is declared
// ahead because kDate stores its address.
int RunDate(const Args& args);

const Command kDate{
    "date",
    "format, parse and step dates and times (31 text styles, four parsers)",
    "nsvc date DATE TIME [STYLE] [--all]   format yyyymmdd hhmmss (style 0 unless given)\n"
    "       nsvc date now [STYLE] [--all]         the current local time\n"
    "       nsvc date parse TEXT                  read TEXT with every parser\n"
    "       nsvc date add DATE TIME days|seconds N\n"
    "       nsvc date info DATE [TIME]            weekday, Julian day, validity, integer forms",
    RunDate,
    "--all writes the value in every style, 0 to 30. A value that is not a valid date and\n"
    "time (Set takes times such as 10:74:00) is written all the same, with a note on standard\n"
    "error.\n",
    "--all"};

// Indexed by Weekday(0), which counts from Sunday as 0, so the order must stay: 2 is Tuesday.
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
    // The time stays 0, midnight, when time is null, which is how "info DATE" works without a
    // TIME.
    int d = 0, h = 0;
    if (!ParseInt(date, d)) return BadUsage("DATE '%s' is not an integer yyyymmdd", date);
    if (time != nullptr && !ParseInt(time, h))
        return BadUsage("TIME '%s' is not an integer hhmmss", time);
    int rc = t.Set(d, h);
    // The result is recorded before the refusals return, so a failed Set is reported with its code
    // and words as well.
    SetResult(rc, rc == -1 ? "bad date" : rc == -2 ? "bad time" : "set");
    if (rc == -1) return Fail("bad date %d (19000101 to 21551231): Set result -1", d);
    if (rc == -2) return Fail("bad time %d (0 to 240000): Set result -2", h);
    return kExitOk;
}

// The value in style STYLE (0 unless given), or in every style with --all.
int PrintStyles(const DateTime& t, const Args& args, size_t at) {
    // The index at is where STYLE may stand: 1 after "now", 2 after DATE and TIME. Operands before
    // it have been dealt with by the caller.
    if (int rc = ExpectOperands(args, at, {}, {"STYLE"}); rc != kExitOk) return rc;
    int style = 0;
    // The count is tested first, so args[at] is read only when it exists. Negative styles are
    // refused here, before the cast to unsigned could turn them into huge numbers.
    if (args.Count() > at && (!ParseInt(args[at], style) || style < 0 || style > 30))
        return BadUsage("STYLE '%s' is not 0 to 30", args[at]);
    if (args.Has("--all") && args.Count() > at)
        return BadUsage("STYLE and --all exclude each other");
    nlohmann::json styles = nlohmann::json::object();
    // One loop serves both cases: style 18 runs from 18 to 18, and --all runs from 0 to 30, which
    // makes 31 lines.
    unsigned first = args.Has("--all") ? 0 : static_cast<unsigned>(style);
    unsigned last = args.Has("--all") ? 30 : first;
    for (unsigned s = first; s <= last; ++s) {
        std::string text = TextOf(t, s);
        if (args.Has("--all"))
            Say("%2u  %s\n", s, text.c_str());
        else
            Say("%s\n", text.c_str());
        styles[std::to_string(s)] = JsonText(text);
    }
    Values()["styles"] = styles;
    Values()["valid"] = t.IsValid();
    // An invalid value is still a successful run. The note goes to standard error so that standard
    // output holds just the formatted text.
    if (!t.IsValid()) std::fprintf(stderr, "nsvc date: note: not a valid date and time\n");
    return kExitOk;
}

// The words for a parser's result: a date or time integer, or one of its error codes
// (negative for ParseDate, ParseTime and ParseTimeDecimal; 1 to 3 for ParseDateFields).
std::string Words(int result, bool isDate, bool positiveErrors) {
    // The flag positiveErrors is needed because small positive numbers mean different things: 2
    // from ParseDateFields is a bad month, but 2 from ParseTime is two seconds past midnight.
    static const char* const kDateErrors[] = {"bad year or not a date", "bad month", "bad day"};
    static const char* const kTimeErrors[] = {"hour above 23", "minute above 59",
                                              "second above 59"};
    // Both conventions are brought to 1 to 3, with 0 for no error, and error - 1 then indexes the
    // table. ParseDate's -3 becomes 3 and reads "bad day"; 20240105 becomes 0 and reads
    // "yyyymmdd".
    int error = positiveErrors ? (result >= 1 && result <= 3 ? result : 0)
                               : (result <= -1 && result >= -3 ? -result : 0);
    if (error != 0) return (isDate ? kDateErrors : kTimeErrors)[error - 1];
    return isDate ? "yyyymmdd" : "hhmmss";
}

// One parser's line and its entry in "parsers".
void ShowParse(const char* parser, const char* fields, int result, bool isDate,
               bool positiveErrors) {
    std::string words = Words(result, isDate, positiveErrors);
    Say("%-17s %d (%s)%s\n", parser, result, words.c_str(), fields);
    nlohmann::json entry = {{"parser", parser}, {"result", result}, {"words", words}};
    // Only the ParseDateFields lines pass a shape text, so the other entries have no "fields" key.
    if (*fields != '\0') entry["fields"] = fields;
    Values()["parsers"].push_back(entry);
}

// Each parser gets the same text and its outcome is shown whether or not it could read it, so a
// text that none of them accepts still ends with kExitOk.
int PrintParses(const Args& args) {
    if (int rc = ExpectOperands(args, 1, {"TEXT"}); rc != kExitOk) return rc;
    const char* text = args[1];
    // The list starts as an empty array, to which ShowParse appends one entry for each call.
    Values()["parsers"] = nlohmann::json::array();
    ShowParse("ParseDate", "", ParseDate(text), true, false);
    ShowParse("ParseTime", "", ParseTime(text), false, false);
    ShowParse("ParseTimeDecimal", "", ParseTimeDecimal(text), false, false);
    // The numbers are positions in the text, passed as year, month, day. With 3,1,2 the text
    // 1/5/2024 has its month first, its day second and its year third.
    const struct {
        int year, month, day;
        const char* shape;
    } shapes[] = {{3, 1, 2, "   (fields 3,1,2 '/': Month/day/year)"},
                  {1, 2, 3, "   (fields 1,2,3 '/': day-Mon-year)"},
                  {-1, 2, 3, "   (fields -1,2,3 '/': Mon day)"}};
    for (const auto& s : shapes)
        ShowParse("ParseDateFields", s.shape, ParseDateFields(text, s.year, s.month, s.day, '/'),
                  true, true);
    return kExitOk;
}

int Step(const Args& args) {
    if (int rc = ExpectOperands(args, 1, {"DATE", "TIME", "days|seconds", "N"}); rc != kExitOk)
        return rc;
    // Unit and N are checked before ReadValue, so a mistyped unit is a usage error and Set is
    // never called for it.
    bool days = std::strcmp(args[3], "days") == 0;
    if (!days && std::strcmp(args[3], "seconds") != 0)
        return BadUsage("'%s' is neither days nor seconds", args[3]);
    int n = 0;
    if (!ParseInt(args[4], n)) return BadUsage("N '%s' is not an integer", args[4]);
    DateTime t;
    if (int rc = ReadValue(args[1], args[2], t); rc != kExitOk) return rc;
    if (days)
        t.AddDays(n);
    else
        t.AddSeconds(n);
    std::string text = TextOf(t, 0);
    Say("%s\n", text.c_str());
    Values()["value"] = JsonText(text);
    return kExitOk;
}

int PrintInfo(const Args& args) {
    if (int rc = ExpectOperands(args, 1, {"DATE"}, {"TIME"}); rc != kExitOk) return rc;
    DateTime t;
    // The verb counts as an operand, so three operands mean that TIME was given. ExpectOperands
    // has already limited the count to two or three.
    if (int rc = ReadValue(args[1], args.Count() == 3 ? args[2] : nullptr, t); rc != kExitOk)
        return rc;
    std::string text = TextOf(t, 0);
    Say("value        %s%s\n", text.c_str(), t.IsValid() ? "" : "  (not valid)");
    Say("weekday      %d (%s), Monday first %d\n", t.Weekday(0), kWeekdays[t.Weekday(0)],
        t.Weekday(1));
    Say("Julian day   %d\n", t.JulianDay());
    Say("date int     %d   short %d\n", t.DateAsInt(0), t.DateAsInt(1));
    Say("stamp        %llu\n", static_cast<unsigned long long>(t.AsInt64()));
    // This assigns the whole object, where the other subcommands add single keys, so anything put
    // into Values() earlier is replaced.
    Values() = {{"value", JsonText(text)},
                {"valid", t.IsValid()},
                {"weekday", t.Weekday(0)},
                {"weekdayName", kWeekdays[t.Weekday(0)]},
                {"weekdayMondayFirst", t.Weekday(1)},
                {"julianDay", t.JulianDay()},
                {"dateInt", t.DateAsInt(0)},
                {"dateIntShort", t.DateAsInt(1)},
                {"stamp", t.AsInt64()}};
    return kExitOk;
}

int RunDate(const Args& args) {
    if (args.Count() < 1) return BadUsage("missing DATE, now, parse, add or info");
    // The verbs are compared before anything is read as a date. A misspelt one therefore falls
    // through to ReadValue when a second operand follows, and is reported as a DATE that is not an
    // integer.
    const std::string verb = args[0];
    DateTime t;
    if (verb == "now") {
        t.SetNow();
        return PrintStyles(t, args, 1);
    }
    if (verb == "parse") return PrintParses(args);
    if (verb == "add") return Step(args);
    if (verb == "info") return PrintInfo(args);
    if (args.Count() < 2) return BadUsage("missing TIME");
    int rc = ReadValue(args[0], args[1], t);
    return rc == kExitOk ? PrintStyles(t, args, 2) : rc;
}

/// One line of the tour: what a call gave and whether it is what it should be.
bool Show(const char* what, const std::string& got, const char* expected) {
    bool ok = got == expected;
    Say("   %-34s %s%s\n", what, got.c_str(), ok ? "" : "   !! expected another text");
    return ok;
}

// Fixed inputs are compared with fixed texts, and &= lets each check run and print even after one
// has failed.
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
    // Stepping a copy leaves t alone. From 2024-03-05 to 2124-03-05 is 36,524 days, since 2100 has
    // no leap day, so 36,500 days end 24 days earlier, on 2124-02-10.
    DateTime later = t;
    later.AddDays(36500);
    ok &= Show("36,500 days later", TextOf(later, 0), "21240210 14:07:09");
    ok &= Show("ParseDate(\"24-02-29\")", std::to_string(ParseDate("24-02-29")), "20240229");
    ok &= Show("ParseTime(\"2:30:15 PM\")", std::to_string(ParseTime("2:30:15 PM")), "143015");
    ok &= Show("ParseDateFields(\"05-Jan-24\", 1,2,3)",
               std::to_string(ParseDateFields("05-Jan-24", 1, 2, 3, '/')), "20240105");
    // 9.75 hours is 9:45:00, and as an hhmmss integer it has no leading zero: 94500.
    ok &= Show("ParseTimeDecimal(\"9.75\")", std::to_string(ParseTimeDecimal("9.75")), "94500");
    DateTime now;
    now.SetNow();
    Say("   %-34s %s\n", "now (local)", TextOf(now, 0).c_str());
    // The current time has no fixed text to compare with, so only its validity counts towards the
    // result.
    return ok && now.IsValid() ? 0 : 1;
}

} // namespace

NSVC_COMMAND(kDate);
NSVC_TOUR_STEP(30, "Dates and times: text styles, arithmetic, parsers", TourDates);

} // namespace nsvc::tool
