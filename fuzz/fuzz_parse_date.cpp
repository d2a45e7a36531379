// Fuzz target: ParseDate of any text. The result is an error code (-1 to -3) or a date
// integer of 18000000..29999999, and a date that passes the calendar check is one Set takes.
#include <cstdint>
#include <cstdlib>
#include <string>

#include <nativesvc/datetime.h>
#include <nativesvc/dateparse.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size); // zero-terminated copy
    const int result = ParseDate(text.c_str());
    if (result < 0) {
        if (result < -3) std::abort();
        return 0;
    }
    if (result < 18000000 || result > 29999999) std::abort();
    const int year = result / 10000, month = result / 100 % 100, day = result % 100;
    if (year <= DateTime::kLastYear && month >= 1 && month <= 12 && day >= 1 &&
        day <= DaysInMonth(year, month) && year >= DateTime::kFirstYear) {
        DateTime t;
        if (t.Set(result, 0) != 0 || !t.IsValid() || t.DateAsInt(0) != result) std::abort();
    }
    return 0;
}
