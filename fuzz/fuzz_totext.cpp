// Fuzz target: ToText of any six bytes in any style. The text must be what snprintf of the
// style's format gives, an unknown style must leave the text alone, and the parsers must read
// back the styles they match: style 1 with ParseDate, styles 2 and 7 with ParseTime, style 2
// with ParseTimeDecimal, style 12 with ParseDate and style 29 with ParseDateFields.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "../tests/support/datetime_reference.h"
#include <nativesvc/datetime.h>
#include <nativesvc/dateparse.h>

namespace {

void Require(bool ok) {
    if (!ok) std::abort();
}

void CheckReadBack(const DateTime& t, unsigned style, const char* text) {
    const bool validTime = t.m_hour <= 23 && t.m_minute <= 59 && t.m_second <= 59;
    const bool validDate = t.m_month >= 1 && t.m_month <= 12 && t.m_day >= 1 &&
                           t.m_day <= DaysInMonth(t.Year(), t.m_month);
    if (style == 1 && t.m_month <= 99 && t.m_day <= 99) Require(ParseDate(text) == t.DateAsInt(-2));
    if ((style == 2 || style == 7) && validTime) Require(ParseTime(text) == t.TimeAsInt());
    if (style == 2 && validTime) Require(ParseTimeDecimal(text) == t.TimeAsInt());
    if (style == 12 && validDate) Require(ParseDate(text) == t.DateAsInt(-2));
    if (style == 29 && validDate) Require(ParseDateFields(text, 3, 1, 2, '/') == t.DateAsInt(-2));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 7) return 0;
    DateTime t;
    std::memcpy(&t, data, 6);
    unsigned style = data[6];
    if (size >= 11) std::memcpy(&style, data + 7, sizeof style); // any unsigned value
    CTxt text("untouched");
    t.ToText(text, style);
    if (style > 30) {
        Require(std::strcmp(text.Text(), "untouched") == 0);
        return 0;
    }
    Require(nsvc::test::ReferenceText(t, style) == text.Text());
    CheckReadBack(t, style, text.Text());
    return 0;
}
