// DateTime: validity, the integer forms, Set, and the conversions to and from the platform's
// broken-down time and the current local time. Arithmetic is in arithmetic.cpp, text styles
// in totext.cpp.
#include <nativesvc/datetime.h>

#include <nativesvc/log.h>
#include "datetime/setfields.h"
#include "platform/clock.h"

using nsvc::datetime::SetDateFields;

namespace {
constexpr BYTE kUnreadable = 255;

// Stores a broken-down time whose fields fit the value's bytes (valid or not); false, changing
// nothing, when one does not.
bool StoreSystemTime(DateTime& value, const SYSTEMTIME& st) {
    if (st.wYear < DateTime::kFirstYear || st.wYear > DateTime::kLastYear) return false;
    const WORD rest[] = {st.wMonth, st.wDay, st.wHour, st.wMinute, st.wSecond};
    for (WORD field : rest)
        if (field > 255) return false;
    SetDateFields(value, st.wYear, st.wMonth, st.wDay);
    value.m_hour = static_cast<BYTE>(st.wHour);
    value.m_minute = static_cast<BYTE>(st.wMinute);
    value.m_second = static_cast<BYTE>(st.wSecond);
    return true;
}
} // namespace

void DateTime::Clear() {
    *this = DateTime();
}

bool DateTime::IsEmpty() const {
    return (m_year | m_month | m_day | m_hour | m_minute | m_second) == 0;
}

bool DateTime::IsValid() const {
    return m_month >= 1 && m_month <= 12 && m_day >= 1 && m_day <= DaysInMonth(Year(), m_month) &&
           m_hour <= 23 && m_minute <= 59 && m_second <= 59;
}

int DateTime::TimeAsInt() const {
    return m_hour * 10000 + m_minute * 100 + m_second;
}

int DateTime::SecondsOfDay() const {
    return m_hour * 3600 + m_minute * 60 + m_second;
}

int DateTime::DateAsInt(int form) const {
    int shortForm = m_year * 10000 + m_month * 100 + m_day;
    int longForm = shortForm + kFirstYear * 10000;
    if (form == -1) return shortForm;
    if (form <= -2) return longForm;
    if (!IsValid()) return 0;
    return form == 1 ? shortForm : longForm;
}

uint64_t DateTime::AsInt64() const {
    return static_cast<uint64_t>(DateAsInt(0)) * 1000000u + static_cast<uint64_t>(TimeAsInt());
}

int DateTime::Set(int date, int time) {
    if (!IsValidTimeInt(time)) {
        LOGTRACE("DateTime", 0, "Invalid Time: %d", time);
        return -2;
    }
    m_hour = static_cast<BYTE>(time / 10000);
    m_minute = static_cast<BYTE>(time / 100 % 100);
    m_second = static_cast<BYTE>(time % 100);
    // The year must also fit the one-byte offset: a later year would wrap into the 1900s.
    if (!IsValidDateInt(date) || date / 10000 > kLastYear) {
        LOGTRACE("DateTime", 0, "Invalid Date: %d", date);
        return -1;
    }
    SetDateFields(*this, date / 10000, date / 100 % 100, date % 100);
    return 0;
}

int DateTime::SetDate(int date) {
    return Set(date, TimeAsInt());
}

int DateTime::FromSystemTime(const SYSTEMTIME& st) {
    return StoreSystemTime(*this, st) && IsValid() ? 0 : -1;
}

void DateTime::ToSystemTime(SYSTEMTIME& st) const {
    st.wYear = static_cast<WORD>(Year());
    st.wMonth = m_month;
    st.wDayOfWeek = static_cast<WORD>(Weekday(0));
    st.wDay = m_day;
    st.wHour = m_hour;
    st.wMinute = m_minute;
    st.wSecond = m_second;
    st.wMilliseconds = 0;
}

void DateTime::SetNow() {
    SYSTEMTIME st{};
    if (nsvc::platform::LocalTimeOf(nsvc::platform::UnixSeconds(), st) &&
        StoreSystemTime(*this, st))
        return;
    m_month = 0;
    m_day = 0;
    m_hour = m_minute = m_second = kUnreadable;
}
