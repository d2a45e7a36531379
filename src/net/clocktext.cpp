// The clock keywords and written dates and times of DateTimeFromText, and US Eastern time
// from the computer's own clock.
#include <cstdlib>
#include <cstring>

#include <nativesvc/dateparse.h>
#include <nativesvc/clock.h>
#include "platform/clock.h"
#include <nativesvc/fields.h>

namespace {

constexpr int kTextSize = 1000;
constexpr int kWordSize = 100;
constexpr int kStandardOffset = -18000; // five hours behind UTC

bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}

// Copies at most kTextSize - 1 characters of text, without blanks and tabs at either end.
void CopyTrimmed(const char* text, char* out) {
    size_t n = std::strlen(text);
    if (n > kTextSize - 1) n = kTextSize - 1;
    size_t start = 0;
    while (start < n && IsBlank(text[start])) ++start;
    while (n > start && IsBlank(text[n - 1])) --n;
    std::memcpy(out, text + start, n - start);
    out[n - start] = '\0';
}

void ClearTime(DateTime& value) {
    value.m_hour = value.m_minute = value.m_second = 0;
}

bool Is(const char* text, const char* keyword) {
    return CompareText(text, keyword, 1) == 0;
}

// \returns true when the text was a keyword (and value is set).
bool SetFromKeyword(DateTime& value, const char* text) {
    if (Is(text, "TodayEST") || Is(text, "LIVE") || Is(text, "NowEST")) {
        GetNowEST(value);
        if (!Is(text, "NowEST")) ClearTime(value);
        return true;
    }
    if (Is(text, "Today") || Is(text, "Now")) {
        value.SetNow();
        if (Is(text, "Today")) ClearTime(value);
        return true;
    }
    return false;
}

// A time written alone (its first word holds a colon) is taken on today's local date.
int SetTimeToday(DateTime& value, const char* text) {
    char timeText[kWordSize];
    GetField(text, ' ', 1, 2, timeText, kWordSize);
    int t = ParseTime(timeText);
    if (t < 0) return -2;
    DateTime today;
    today.SetNow();
    return value.Set(today.DateAsInt(-2), t);
}

} // namespace

int DateTimeFromText(DateTime& value, const char* text) {
    char work[kTextSize];
    CopyTrimmed(text != nullptr ? text : "", work);
    if (work[0] == '\0') {
        value.Clear();
        return 0;
    }
    if (SetFromKeyword(value, work)) return 0;
    char word[kWordSize];
    GetField(work, ' ', 1, 1, word, kWordSize);
    if (std::strtol(word, nullptr, 10) == 0) return -3;
    if (FieldCount(word, ':') >= 2) return SetTimeToday(value, work);
    int d = ParseDate(word);
    if (d < 0) return -1;
    char timeText[kWordSize];
    GetField(work, ' ', 2, 3, timeText, kWordSize);
    int t = ParseTime(timeText);
    if (t < 0) return -2;
    return value.Set(d, t);
}

void GetNowEST(DateTime& value) {
    SYSTEMTIME utc{};
    nsvc::platform::UtcTimeNow(utc);
    value.FromSystemTime(utc);
    value.AddSeconds(GetESTOffset());
}

int GetESTOffset() {
    int shift = 0;
    if (!nsvc::platform::LocalDaylightShiftMinutes(shift)) return kStandardOffset;
    return (shift - 300) * 60;
}
